#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandRunner.h"
#include "platform/Clock.h"

namespace corvane {

// Runs one corvane-cli command (args without the program name). Output goes
// to out; messages, as "Caption: text", and usage errors go to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same on the given clock, for tests that fix the time.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const Clock& clock);

}  // namespace corvane
