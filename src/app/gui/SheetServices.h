#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/AppSettings.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

namespace corvane {

// What the settings sheet and its pages reach: the settings record they edit
// and the store they write, and the parts of the main window they act on.
struct SheetServices {
    AppSettings& settings;
    SettingsStore& store;
    Prompt& prompt;
    const Clock& clock;
    std::filesystem::path shippedDirectory;  // Media/complete.wav
    std::function<bool()> applyStartWithWindows;
    std::function<void()> armTaskTimers;
    std::function<void(std::size_t slot)> disarmTaskTimer;
    std::function<void(const std::string& path)> playSound;
    // The Data Source page: the client its Test asks through, and what makes
    // a changed source take effect (the services and the bundled gateway).
    HttpClient* http = nullptr;
    std::function<void()> dataSourceChanged;
};

}  // namespace corvane
