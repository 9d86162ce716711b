#pragma once

#include "cli/StoreCommands.h"

namespace corvane {

// Imports text files (or every file of a folder) into a data directory:
// one line per security on standard output (SYMBOL, bars added, bars
// replaced), one per refused row or security on standard error.
int ImportCommand(const CommandLine& line, CliContext& context);

}  // namespace corvane
