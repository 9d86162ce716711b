#pragma once

#include <filesystem>

namespace corvane {

// The folder of the running executable, found through the executable's own
// link, so that an installed program and one run from its build tree alike
// find what ships beside them. Empty when it cannot be told.
std::filesystem::path ProgramDirectory();

// The read-only files shipped with the program (help, sounds, the symbol
// database, the gateway's demo history): share/corvane beside the program's
// bin folder, in an install prefix as in the build tree.
std::filesystem::path ShippedDirectory();

}  // namespace corvane
