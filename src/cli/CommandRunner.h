#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/StoreCommands.h"
#include "platform/Clock.h"

namespace corvane {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliCommand {
    std::size_t minWords;
    std::size_t maxWords;
    std::set<std::string> valueOptions;
    std::set<std::string> flagOptions;
    std::function<int(const CommandLine&, CliContext&)> run;
};
using CommandTable = std::map<std::string, CliCommand>;

// The commands that read and change a directory and need neither the user's
// settings nor the network: the tool runs them without loading either.
const CommandTable& StoreCommandTable();

// Checks the arguments against the command's entry in `commands` and runs it.
// Output goes to out; messages, as "Caption: text", and usage errors to err.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Clock& clock, const CommandTable& commands,
               std::function<GatewayOutcome::State(const SettingsStore&)> startServices);

}  // namespace corvane
