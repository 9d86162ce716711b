/*
 * Trims leading and trailing spaces from a symbol list and upper-cases the rest; an empty or
 * all-space list gives "".
 */
#include "download/SymbolList.h"

#include "store/DirectoryFiles.h"

namespace corvane {

std::string NormaliseSymbolList(const std::string& symbols) {
    const std::size_t first = symbols.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return UpperCase(symbols.substr(first, symbols.find_last_not_of(' ') - first + 1));
}

}  // namespace corvane
