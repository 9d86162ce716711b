#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "ui/TransferText.h"

namespace corvane {

// What Add New Security adds: daily securities of one directory, each with
// its name (the symbol itself where none is given).
struct AddRequest {
    std::filesystem::path directory;
    std::vector<std::string> symbols;
    std::vector<std::string> names;
    bool askBeforeOverwrite = true;
};

// Refuses a symbol longer than an entry holds, and asks before names longer
// than the entries they go to are shortened (then shortens them). False,
// after telling the user, when nothing may be added.
bool FitNames(Prompt& prompt, AddRequest& request);

// Creates the directory's index files where missing. False, after telling
// the user why, when the directory cannot be opened for adding.
bool OpenForAdding(Prompt& prompt, const Clock& clock, const std::filesystem::path& directory);

enum class AddOutcome { Finished, Cancelled };

// Adds the securities one by one. An existing symbol is overwritten after
// asking (when the request asks); No skips it, Cancel ends the adding
// (Cancelled). A security that cannot be added is told and the next one
// taken; a directory that can no longer be opened ends the adding. `list`,
// when given, shows the directory: it loses the rows of replaced securities
// and gains the new ones. `afterEach` runs after each symbol with its index;
// false stops the adding.
AddOutcome AddSecurities(Prompt& prompt, const Clock& clock, const AddRequest& request,
                         PasteListener* list,
                         const std::function<bool(std::size_t index)>& afterEach);

}  // namespace corvane
