#pragma once

#include <chrono>
#include <functional>
#include <ostream>

#include "cli/CommandLine.h"
#include "download/GatewayStartup.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

namespace corvane {

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    Prompt& prompt;
    const Clock& clock;
    // How long a writer waits for another program to let go of a directory.
    std::chrono::milliseconds wait{0};
    // Brings up the bundled quote gateway when the settings' services need
    // it, and tells what keeps it from serving. Empty where nothing is to be
    // started (tests name their gateway).
    std::function<GatewayOutcome::State(const SettingsStore&)> startServices;
    bool servicesFailed = false;
};

// The data-directory commands. Each returns the process exit status.
int CreateCommand(const CommandLine& line, CliContext& context);
int ListCommand(const CommandLine& line, CliContext& context);
int BarsCommand(const CommandLine& line, CliContext& context);
int AddCommand(const CommandLine& line, CliContext& context);
int DeleteCommand(const CommandLine& line, CliContext& context);
int RenameCommand(const CommandLine& line, CliContext& context);
int CheckCommand(const CommandLine& line, CliContext& context);

}  // namespace corvane
