#pragma once

#include <string>

namespace corvane {

// The symbol list as a run takes it: trimmed of spaces and upper-cased.
std::string NormaliseSymbolList(const std::string& symbols);

}  // namespace corvane
