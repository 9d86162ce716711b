/*
 * Builds the tool's command table and runs one command line through RunCommand. The store commands
 * from StoreCommandTable are joined by download, batch, breadth, index and scheduler, each entry
 * giving its range of positional words, options with values, flags and handler. The RunCli on the
 * real clock passes a gateway starter that brings up the bundled gateway at most once per run and
 * keeps the state it reached. The RunCli taking a clock passes none, so no gateway is started.
 */
#include "cli/CliApp.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "cli/AnalyticsCommands.h"
#include "cli/CommandRunner.h"
#include "cli/DownloadCommands.h"
#include "cli/SchedulerCommands.h"
#include "download/GatewayStartup.h"
#include "platform/BundledGateway.h"
#include "platform/CurlHttpClient.h"
#include "platform/ProgramPaths.h"
#include "platform/StreamPrompt.h"
#include "platform/UserPaths.h"

namespace corvane {
namespace {

const CommandTable& Commands() {
    // kAny as the upper bound of positional words means there is no limit.
    constexpr std::size_t kAny = SIZE_MAX;
    // The table is built once, at the first call, and shared by every later call.
    static const CommandTable commands = [] {
        CommandTable all = StoreCommandTable();
        all.insert({
            {"download",
             {1,
              kAny,
              {"--from", "--to", "--period", "--services", "--wait"},
              {"--overwrite"},
              DownloadCommand}},
            {"batch", {1, kAny, {"--services", "--wait"}, {}, BatchCommand}},
            {"breadth", {1, kAny, {"--from", "--to"}, {}, BreadthCommand}},
            {"index", {1, kAny, {"--type", "--services"}, {}, IndexCommand}},
            {"scheduler", {1, 1, {"--wait", "--services"}, {}, SchedulerCommand}},
        });
        return all;
    }();
    return commands;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const SystemClock clock;
    // Declared before the command runs, so the tool uses the gateway for the
    // whole command and lets go of it when it ends.
    BundledGateway gateway;
    std::optional<GatewayOutcome::State> outcome;
    // Later calls return the state from the first attempt, even a failed one, so the warning is
    // printed at most once per command.
    auto startGateway = [&](const SettingsStore& settings) {
        if (outcome) return *outcome;
        CurlHttpClient probe(false, 5);
        const GatewayOutcome found =
            EnsureBundledGateway(settings, probe, ProgramDirectory() / "corvane-gateway",
                                 ShippedDirectory(), UserDataDir(), gateway);
        if (found.state != GatewayOutcome::State::Serving) {
            // Gateway warnings go to err.
            StreamPrompt prompt(err);
            (void)prompt.Show(found.message, "Corvane", PromptIcon::Warning, PromptButtons::Ok);
        }
        outcome = found.state;
        return *outcome;
    };
    return RunCommand(args, out, err, clock, Commands(), startGateway);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Clock& clock) {
    return RunCommand(args, out, err, clock, Commands(), {});
}

}  // namespace corvane
