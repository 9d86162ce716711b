/*
 * Writes and reads report.txt, the per-run record of one date line followed by
 * "SYMBOL,RESULT[,NOTE]" lines. DownloadReport owns one FILE handle. Create must succeed before
 * AddLine writes anything, every line is flushed at once, and Close or the destructor releases the
 * handle. ReadReport parses the same layout back into ReportContents.
 */
#include "download/DownloadReport.h"

#include <charconv>
#include <fstream>

#include "platform/UserPaths.h"

namespace corvane {

DownloadReport::~DownloadReport() {
    Close();
}

bool DownloadReport::Create(const std::filesystem::path& path, const LocalDateTime& runDate) {
    // Any earlier file is closed first, so reusing one object never leaves two handles open.
    Close();
    std::error_code error;
    // A folder that cannot be made is not reported here; it shows up as fopen failing below.
    std::filesystem::create_directories(path.parent_path(), error);
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) return false;
    // A report without its date line would read its first security as the date.
    const bool written =
        std::fprintf(file_, "%d/%d/%d\n", runDate.month, runDate.day, runDate.year) >= 0 &&
        std::fflush(file_) == 0;
    if (!written) Close();
    return written;
}

bool DownloadReport::AddLine(const std::string& symbol, int result, const std::string& note) {
    if (file_ == nullptr) return false;
    // For example, "IBM,3" without a note, or "IBM,-2,provider unreachable" with one.
    const bool printed = std::fprintf(file_, "%s,%d%s%s\n", symbol.c_str(), result,
                                      note.empty() ? "" : ",", note.c_str()) >= 0;
    return std::fflush(file_) == 0 && printed;
}

void DownloadReport::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

std::optional<ReportContents> ReadReport(const std::filesystem::path& path) {
    // The file is opened in binary mode, so CR characters stay in the text; stripped removes them
    // along with any LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    ReportContents report;
    std::string line;
    auto stripped = [](std::string text) {
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        return text;
    };
    // The first line is taken as the run date whatever it holds. Blank lines after it are skipped.
    if (std::getline(in, line)) report.runDate = stripped(line);
    while (std::getline(in, line)) {
        line = stripped(line);
        if (line.empty()) continue;
        const std::size_t comma = line.find(',');
        ReportEntry entry;
        entry.symbol = line.substr(0, comma);
        if (comma != std::string::npos) {
            const std::string rest = line.substr(comma + 1);
            const std::size_t noteComma = rest.find(',');
            // from_chars reads the leading integer and stops at the note's comma, so "-2,provider
            // unreachable" gives -2. A non-numeric result leaves the default 0.
            std::from_chars(rest.data(), rest.data() + rest.size(), entry.result);
            if (noteComma != std::string::npos) entry.note = rest.substr(noteComma + 1);
        }
        report.entries.push_back(entry);
    }
    return report;
}

std::filesystem::path DefaultReportPath() {
    return UserDataDir() / "report.txt";
}

}  // namespace corvane
