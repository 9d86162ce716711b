/*
 * Reads a symbol database text file into lines and answers lookups over it by text search. Find
 * locates the first line containing a marker. Names reads a count from a key=value line and
 * collects the values of that many following lines. Section collects comma-separated entries up to
 * a blank line. The file also reads custom symbol lists, finds them by file-name ending, and
 * downloads a fresh database, writing it beside the target and renaming it over the target only
 * when the download was complete.
 */
#include "app/SymbolDatabase.h"

#include <charconv>
#include <fstream>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// The text after the first '='; a line without one gives an empty value.
std::string ValueOf(const std::string& line) {
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

int CountOf(const std::string& line) {
    const std::string value = ValueOf(line);
    int count = 0;
    // A value that does not start with digits leaves count at 0, and a negative one is clamped to
    // 0, so a bad count reads as no entries.
    std::from_chars(value.data(), value.data() + value.size(), count);
    return count < 0 ? 0 : count;
}

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

ListEntry EntryOf(const std::string& line) {
    const std::size_t first = line.find(',');
    // "AAPL,Apple Inc,x" gives "AAPL" and "Apple Inc"; fields after the second are dropped. A line
    // without a comma is used for both.
    if (first == std::string::npos) return {line, line};
    const std::size_t second = line.find(',', first + 1);
    return {line.substr(0, first),
            line.substr(first + 1,
                        second == std::string::npos ? std::string::npos : second - first - 1)};
}

}  // namespace

std::optional<SymbolDatabase> SymbolDatabase::Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no database at all, unlike an empty one.
    if (!in) return {};
    SymbolDatabase database;
    for (std::string line; std::getline(in, line);) database.lines_.push_back(WithoutLineEnd(line));
    return database;
}

std::size_t SymbolDatabase::Find(const std::string& marker, std::size_t from) const {
    // The marker may appear anywhere in a line. Not found returns lines_.size(), which callers
    // treat as the end.
    for (std::size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(marker) != std::string::npos) return i;
    return lines_.size();
}

std::vector<std::string> SymbolDatabase::Names(const std::string& marker, std::size_t from) const {
    std::vector<std::string> names;
    const std::size_t at = Find(marker, from);
    if (at == lines_.size()) return names;
    const int count = CountOf(lines_[at]);
    // Stops at the count or at the end of the file, so fewer names can come back.
    for (std::size_t i = at + 1;
         i < lines_.size() && names.size() < static_cast<std::size_t>(count); ++i)
        names.push_back(ValueOf(lines_[i]));
    return names;
}

std::vector<std::string> SymbolDatabase::GroupNames(const std::string& header) const {
    const std::size_t at = Find(header);
    // A missing header makes at equal lines_.size(), so this returns empty. Otherwise the first
    // "Number" line after the header gives the count.
    if (at + 1 >= lines_.size()) return {};
    return Names("Number", at + 1);
}

std::vector<std::string> SymbolDatabase::Industries(int sector) const {
    if (sector < 1 || sector > kSectorCount) return {};
    return GroupNames("[Sector" + std::to_string(sector) + "]");
}

std::vector<ListEntry> SymbolDatabase::Section(const std::string& header) const {
    // A missing header starts the loop past the end, giving no entries. A section ends at its
    // first empty line.
    std::vector<ListEntry> entries;
    for (std::size_t i = Find(header) + 1; i < lines_.size() && !lines_[i].empty(); ++i)
        entries.push_back(EntryOf(lines_[i]));
    return entries;
}

std::vector<ListEntry> SymbolDatabase::SectorEntries(int sector) const {
    std::vector<ListEntry> entries;
    if (sector < 1 || sector > kSectorCount) return entries;
    // The industries of sector n run from entry n-1 of the table up to, but not including, entry
    // n. So the last sector reads the entry after its own.
    for (int industry = kSectorFirstIndustry[sector - 1]; industry < kSectorFirstIndustry[sector];
         ++industry) {
        const std::vector<ListEntry> part = Section("[Industry" + std::to_string(industry) + "]");
        entries.insert(entries.end(), part.begin(), part.end());
    }
    return entries;
}

std::vector<ListEntry> ReadCustomList(const fs::path& path) {
    std::vector<ListEntry> entries;
    // A missing file gives an empty list, since no line is read. Blank lines are skipped.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        line = WithoutLineEnd(line);
        if (!line.empty()) entries.push_back(EntryOf(line));
    }
    return entries;
}

std::vector<fs::path> FindCustomLists(const std::vector<fs::path>& folders) {
    std::vector<fs::path> lists;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            // The name test is case-sensitive and only looks at the end of the name. An entry
            // whose type cannot be read is not listed. Folders are not searched below their top
            // level, and an unreadable folder adds nothing.
            if (name.size() >= 3 && name.compare(name.size() - 3, 3, "sym") == 0 &&
                it->is_regular_file(typeError))
                lists.push_back(it->path());
        }
    }
    return lists;
}

bool UpdateSymbolDatabase(HttpClient& http, const std::string& makerUrl, const fs::path& target,
                          Progress& progress, Prompt& prompt) {
    const HttpResult answer = http.Get(makerUrl + "/forum/symboldatabaseex2.txt");
    // Only a failed download returns false. An incomplete answer, a write failure or a cancel each
    // show a message and return true.
    if (!answer.ok) {
        (void)prompt.Show(answer.error, kNetworkErrorCaption, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    const std::vector<std::string>& lines = answer.lines;
    // The second line counts the lines after it: fewer means a cut answer.
    if (lines.size() < 2 || lines[1].find('=') == std::string::npos ||
        lines.size() - 2 < static_cast<std::size_t>(CountOf(lines[1]))) {
        (void)prompt.Show(
            "The symbol database from the server is not complete; the current one is kept.",
            kNetworkErrorCaption, PromptIcon::Error, PromptButtons::Ok);
        return true;
    }
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // Writing goes to a file beside the target, so a failed or cancelled update never changes the
    // current database.
    const fs::path partial = target.string() + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    auto writeFailed = [&] {
        out.close();
        fs::remove(partial, error);
        (void)prompt.Show("The symbol database " + target.string() + " cannot be written.",
                          kNetworkErrorCaption, PromptIcon::Error, PromptButtons::Ok);
        return true;
    };
    if (!out) return writeFailed();
    // Every line is written back with CRLF endings, whatever the answer used.
    out << lines[0] << "\r\n" << lines[1] << "\r\n";
    progress.SetRange(CountOf(lines[1]));
    for (std::size_t i = 2; i < lines.size(); ++i) {
        out << lines[i] << "\r\n";
        // The first data line shows as 1, matching the count set as the range.
        progress.SetPosition(static_cast<int>(i - 1));
        if (progress.IsCancelled()) {
            out.close();
            fs::remove(partial, error);
            (void)prompt.Show("Update is cancelled", kAppCaption, PromptIcon::None,
                              PromptButtons::Ok);
            return true;
        }
    }
    out.close();
    // Checked after close, so a failure while flushing is also caught.
    if (!out) return writeFailed();
    // The rename puts the new file in place only after all of it was written.
    fs::rename(partial, target, error);
    if (error) return writeFailed();
    return true;
}

}  // namespace corvane
