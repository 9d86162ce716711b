/*
 * Walks folder trees for data directories, fills a fixed table with them, and keeps the user's
 * batch choice and scan folder in the settings. ScanFolders resets the table and hands each root
 * to a FolderScan. FolderScan records the root itself, then descends depth first through sorted
 * child folders, recording each data directory with its security count and symbols while slots
 * remain. A cancel seen at any folder ends the whole walk. The remaining functions save and load
 * the ticked paths as newline-separated text and shape paths and symbol lists for display.
 */
#include "app/BatchScan.h"

#include <algorithm>
#include <optional>

#include "platform/FileSystemIdentity.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Display limits: characters per line and line count for FullPathInfo, and the length past which
// SymbolsInfo cuts.
constexpr std::size_t kPathLine = 40;
constexpr std::size_t kPathLines = 5;
constexpr std::size_t kSymbolsText = 80;

// The system's own trees: no data directory lives there, and walking them
// costs time or never ends.
bool IsSystemFolder(const fs::path& folder) {
    // Compared as whole paths, so "/usr" matches but "/home/usr" does not; folders below a listed
    // one are never reached because the listed one is not entered.
    static const char* const kSystem[] = {
        "/proc", "/sys",   "/dev",   "/run",    "/usr", "/var",  "/snap", "/boot",      "/etc",
        "/lib",  "/lib32", "/lib64", "/libx32", "/bin", "/sbin", "/tmp",  "/lost+found"};
    for (const char* system : kSystem)
        if (folder == system) return true;
    return false;
}

// Only the last path component is compared, case-sensitively, so a folder with one of these names
// is skipped wherever it lies.
bool IsSkippedName(const std::string& name) {
    return name == "Windows" || name == "Temp" || name == ".cache" || name == ".Trash" ||
           name == "node_modules";
}

// The walk's state for one ScanFolders call: the shared table, display and prompt, and the volume
// of the current root. ScanRoot must set volume_ before VisitFolder compares against it.
class FolderScan {
public:
    FolderScan(BatchTable& table, ScanDisplay& display, Prompt& prompt)
        : table_(table), display_(display), prompt_(prompt) {}

    // False when the user stopped the scan.
    bool ScanRoot(const fs::path& root) {
        display_.StartRoot("Scanning " + root.string() + " ...");
        // Each root sets its own volume, so several roots on different file systems can each be
        // scanned.
        volume_ = FileSystemOf(root);
        // Once every slot is filled, recording stops, but the walk still runs to its end.
        if (table_.filled < BatchTable::kSlots && StoreReader::IsDataDirectory(root)) Record(root);
        return ScanFolder(root);
    }

private:
    bool ScanFolder(const fs::path& folder) {
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        // A folder that cannot be read is passed by; the rest of the scan goes on.
        if (error) return true;
        // Progress is shown before the cancel check, so the folder on screen is the one where a
        // cancelled scan stopped.
        display_.ShowFolder(AbbreviatedFolder(folder.string()), table_.filled);
        if (display_.Cancelled()) {
            prompt_.Show("Scan is cancelled by user.", kAppCaption, PromptIcon::None,
                         PromptButtons::Ok);
            // False passes up through every VisitFolder and ScanRoot, so all remaining folders and
            // roots are dropped.
            return false;
        }
        // In name order, as file managers list them: the first twenty found
        // do not depend on the order the disk keeps.
        std::vector<fs::path> folders;
        // An iteration error ends the listing with what was gathered so far. Symbolic links,
        // non-directories and entries whose type cannot be read are left out.
        for (fs::directory_iterator end; entries != end; entries.increment(error)) {
            if (error) break;
            if (entries->is_symlink(error) || error || !entries->is_directory(error)) continue;
            folders.push_back(entries->path());
        }
        std::sort(folders.begin(), folders.end());
        // Each child is recorded and fully walked before its next sibling, which is why parents
        // come before the directories nested in them.
        for (const fs::path& child : folders)
            if (!VisitFolder(child)) return false;
        return true;
    }

    bool VisitFolder(const fs::path& folder) {
        if (IsSkippedName(folder.filename().string()) || IsSystemFolder(folder)) return true;
        // A child on a different file system from the root is passed by, along with everything
        // below it.
        if (FileSystemOf(folder) != volume_) return true;  // another volume mounted here
        if (table_.filled < BatchTable::kSlots && StoreReader::IsDataDirectory(folder))
            Record(folder);
        return ScanFolder(folder);
    }

    void Record(const fs::path& folder) {
        // The slot is taken before the store is opened, so a directory that cannot be opened still
        // fills a slot, with count 0 and no symbols. Callers check that a slot is free first.
        BatchEntry& entry = table_.slots[static_cast<std::size_t>(table_.filled++)];
        entry = BatchEntry{true, folder.filename().string(), folder.string(), 0, ""};
        StoreReader reader(prompt_);
        if (reader.Open(folder) != Result::Ok) return;
        // The count is read before the loop uses the securities up. Each symbol is prefixed with a
        // space, so the string starts with one; SymbolsInfo strips it.
        entry.count = reader.GetRemainingSecurities();
        while (reader.GetRemainingSecurities() > 0) {
            reader.NextSecurity();
            entry.symbols += " " + reader.GetSymbol();
        }
        reader.Close();
    }

    BatchTable& table_;
    ScanDisplay& display_;
    Prompt& prompt_;
    std::optional<std::uint64_t> volume_;
};

}  // namespace

ScanEnd ScanFolders(const std::vector<fs::path>& roots, BatchTable& table, ScanDisplay& display,
                    Prompt& prompt) {
    // The table is reset before any root, so earlier results never mix with this scan's.
    table = BatchTable{};
    FolderScan scan(table, display, prompt);
    for (const fs::path& root : roots)
        if (!scan.ScanRoot(root)) return ScanEnd::Cancelled;
    return ScanEnd::Completed;
}

// Nothing saved leaves every tick as the scan set it. An empty saved list unticks all. Paths must
// match exactly.
void ApplyLastChoice(BatchTable& table, const std::optional<std::vector<std::string>>& chosen) {
    if (!chosen) return;
    for (int i = 0; i < table.filled; ++i) {
        BatchEntry& entry = table.slots[static_cast<std::size_t>(i)];
        entry.selected = std::find(chosen->begin(), chosen->end(), entry.path) != chosen->end();
    }
}

namespace {

constexpr const char* kBatchSection = "Batch";
// Absent until a first batch: then every directory found is ticked.
constexpr const char* kNoChoice = "\x01";

}  // namespace

std::optional<std::vector<std::string>> LoadBatchChoice(const SettingsStore& settings) {
    const std::string text = settings.ReadString(kBatchSection, "Chosen", kNoChoice);
    if (text == kNoChoice) return std::nullopt;
    std::vector<std::string> paths;
    for (std::size_t begin = 0; begin < text.size();) {
        // When no newline is left, find gives npos and min clamps it to the end, so a last path
        // without a newline is still taken. Example: "a\nb" gives {"a", "b"}, and empty pieces
        // from "\n\n" are dropped.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        if (end > begin) paths.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return paths;
}

// Only ticked paths are written, each ended by a newline. With nothing ticked an empty string is
// stored, which loads as an empty list rather than as no choice.
void SaveBatchChoice(SettingsStore& settings, const BatchTable& table) {
    std::string text;
    for (int i = 0; i < table.filled; ++i) {
        const BatchEntry& entry = table.slots[static_cast<std::size_t>(i)];
        if (entry.selected) text += entry.path + "\n";
    }
    settings.WriteString(kBatchSection, "Chosen", text);
}

fs::path BatchScanStart(const SettingsStore& settings, const fs::path& home) {
    const fs::path chosen = settings.ReadString(kBatchSection, "ScanFolder", "");
    std::error_code error;
    // A saved folder that is no longer a directory, or cannot be checked, falls back to `home`.
    return !chosen.empty() && fs::is_directory(chosen, error) ? chosen : home;
}

void SaveBatchScanFolder(SettingsStore& settings, const fs::path& folder) {
    settings.WriteString(kBatchSection, "ScanFolder", folder.string());
}

std::string AbbreviatedFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::size_t first = folder.find('/', 3);
    const std::size_t last = folder.rfind('/');
    // For "/home/user/data/stocks", first is 5 and last is 15, giving "/home/" + "..." +
    // "/stocks". A path with one separator past index 3, such as "/home/user", comes back
    // unchanged.
    if (first == std::string::npos || first >= last) return folder;
    return folder.substr(0, first + 1) + "..." + folder.substr(last);
}

std::string FullPathInfo(const std::string& path) {
    std::string rest = "Full path: " + path;
    std::string text;
    for (std::size_t lines = 0; !rest.empty() && lines < kPathLines; ++lines) {
        std::size_t take = rest.size();
        if (take > kPathLine) {
            // Looks for the last space or '/' among the first 40 characters. The break character
            // ends its line, and with none the line is cut hard at 40. Text beyond five lines is
            // dropped.
            const std::size_t breakAt = rest.find_last_of(" /", kPathLine - 1);
            take = breakAt == std::string::npos ? kPathLine : breakAt + 1;
        }
        if (!text.empty()) text += '\n';
        text += rest.substr(0, take);
        rest.erase(0, take);
    }
    return text;
}

std::string SymbolsInfo(const std::string& symbols) {
    const std::size_t first = symbols.find_first_not_of(' ');
    // With only spaces or nothing, the text is "Symbols: " alone.
    std::string text = "Symbols: " + (first == std::string::npos ? "" : symbols.substr(first));
    if (text.size() <= kSymbolsText) return text;
    text.resize(kSymbolsText);
    // Cutting back to the last space drops the partly cut symbol, so a long result ends at a whole
    // symbol. With the "..." added it can reach 83 characters.
    const std::size_t space = text.rfind(' ');
    if (space != std::string::npos) text.resize(space);
    return text + "...";
}

}  // namespace corvane
