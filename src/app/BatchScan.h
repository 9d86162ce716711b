#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "download/BatchTable.h"
#include "platform/Prompt.h"
#include "platform/SettingsStore.h"

namespace corvane {

// What a scan shows while it walks the folders, and whether the user has
// stopped it.
class ScanDisplay {
public:
    virtual ~ScanDisplay() = default;
    // A new folder to scan from: the window's title.
    virtual void StartRoot(const std::string& title) = 0;
    // The folder being scanned and the data directories found so far.
    virtual void ShowFolder(const std::string& folder, int found) = 0;
    // Lets pending input through (Escape and Cancel stop the scan).
    virtual bool Cancelled() = 0;
};

enum class ScanEnd { Completed, Cancelled };

// Fills the table from slot 0 with the data directories found under the
// roots, in name order, parents before the directories nested in them, the
// first twenty only, each ticked. A scan stays on each root's own volume,
// never follows a symbolic link and skips the system's own folders (/usr,
// /proc, /var and the like), caches, folders named "Windows" and "Temp",
// and any folder it cannot read.
ScanEnd ScanFolders(const std::vector<std::filesystem::path>& roots, BatchTable& table,
                    ScanDisplay& display, Prompt& prompt);

// Ticks in the table the directories of `chosen` only (the paths the user
// ticked in the last batch) when there was such a choice.
void ApplyLastChoice(BatchTable& table, const std::optional<std::vector<std::string>>& chosen);

// The user's last batch: the directories ticked when OK was pressed, and the
// folder last chosen to scan, kept in the settings.
std::optional<std::vector<std::string>> LoadBatchChoice(const SettingsStore& settings);
void SaveBatchChoice(SettingsStore& settings, const BatchTable& table);
// Where a scan starts: the folder last chosen while it is there, else `home`.
std::filesystem::path BatchScanStart(const SettingsStore& settings,
                                     const std::filesystem::path& home);
void SaveBatchScanFolder(SettingsStore& settings, const std::filesystem::path& folder);

// A folder as the progress window shows it: its first level, "...", its
// own name ("/home/user/data/stocks" as "/home/.../stocks").
std::string AbbreviatedFolder(std::string folder);
// "Full path: " and the path in lines of at most 40 characters, broken
// after a space or a separator where one fits; five lines at most.
std::string FullPathInfo(const std::string& path);
// "Symbols: " and the symbols, cut back to a space within 80 characters
// and followed by "..." when longer.
std::string SymbolsInfo(const std::string& symbols);

}  // namespace corvane
