#pragma once

#include <memory>
#include <optional>

#include "cli/CommandLine.h"
#include "cli/StoreCommands.h"
#include "download/CDownloader.h"
#include "platform/SettingsStore.h"

namespace corvane {

// The user's settings, as the app keeps them (in memory only when the tool
// was built without Qt).
std::unique_ptr<SettingsStore> UserSettings();

// The services a command talks to: all at --services URL, else those of the
// settings, with the bundled gateway brought up when they are on this
// machine and nothing answers there. Nothing when they must not be used (a
// gateway there serves demo prices for live ones, or the reverse): the
// command then stores nothing and fails.
std::optional<ServiceUrls> CommandServices(const CommandLine& line, CliContext& context);

}  // namespace corvane
