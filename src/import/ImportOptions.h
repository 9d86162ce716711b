#pragma once

#include <optional>
#include <string>

#include "import/ImportDate.h"

namespace corvane {

// How the rows of text files are read; what is left unset is found in the
// files themselves.
struct ImportOptions {
    std::string columns;             // "FIELD=COLUMN,...", over what the header says
    bool onlyMappedColumns = false;  // the header names no field, only the map does
    std::optional<DateLayout> dateLayout;
    std::optional<std::string> separator;  // as ParseSeparator gives it
    int skipLines = 0;                     // at the top of every file, before the header
    std::string symbol;               // for files without a symbol column; else the file's name
    std::optional<char> periodicity;  // D, W or M where no column says; D by default
    bool adjusted = false;            // prices scaled by Adj Close / Close
    bool dryRun = false;              // read and report, write nothing
};

}  // namespace corvane
