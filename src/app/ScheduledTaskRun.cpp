/*
 * Carries out one scheduled task. It checks that the task's directory is a data directory, reads
 * its symbols and hands them with a two-year daily range to the downloader. A failed check goes to
 * TellNoRun instead, which writes a one-line report and warns the user. The outcome says whether a
 * download ran, and its result.
 */
#include "app/ScheduledTaskRun.h"

#include <optional>
#include <string>

#include "app/ScheduleRule.h"
#include "download/DownloadReport.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

// The symbols of the directory separated by single spaces, in store order;
// nothing when the directory cannot be read.
std::optional<std::string> DirectorySymbols(const std::filesystem::path& directory,
                                            Prompt& prompt) {
    StoreReader reader(prompt);
    if (reader.Open(directory) != Result::Ok) return std::nullopt;
    std::string symbols;
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        // Symbols are joined with single spaces and no leading space, the form passed on to the
        // downloader.
        symbols += (symbols.empty() ? "" : " ") + reader.GetSymbol();
    }
    reader.Close();
    return symbols;
}

std::string OneLine(std::string text) {
    // Line breaks in the title or path become spaces, so the message stays one report line.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Said once to the user and written to report.txt, whose reader shows it
// beside the line's empty symbol.
Result TellNoRun(const ScheduleTask& task, const std::string& why, const LocalDateTime& now,
                 Prompt& prompt, const std::filesystem::path& reportPath) {
    const std::string text = OneLine("Scheduled task \"" + task.title + "\": directory " +
                                     task.path + " " + why + "; nothing was downloaded.");
    DownloadReport report;
    // The line is added only when the report was created; Close runs either way.
    const bool written = report.Create(reportPath, now) && report.AddLine("", 0, text);
    report.Close();
    (void)prompt.Show(
        written ? text : text + " The report file " + reportPath.string() + " cannot be written.",
        kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    // Every path here ends as Failed, with ran left false by the caller.
    return Result::Failed;
}

}  // namespace

TaskRunOutcome RunScheduledTask(CDownloader& downloader, const ScheduleTask& task,
                                const LocalDateTime& now, Progress& window, Prompt& prompt,
                                const std::filesystem::path& reportPath) {
    // Checked before opening, so a missing directory gets its own message rather than the read
    // failure.
    if (!StoreReader::IsDataDirectory(task.path))
        return {false, TellNoRun(task, "is missing or is not a MetaStock data directory", now,
                                 prompt, reportPath)};
    const std::optional<std::string> symbols = DirectorySymbols(task.path, prompt);
    if (!symbols)
        return {false, TellNoRun(task, "cannot be read (another program may be changing it)", now,
                                 prompt, reportPath)};
    // An empty string means the directory was read but held no securities.
    if (symbols->empty())
        return {false, TellNoRun(task, "holds no securities", now, prompt, reportPath)};
    const DateRange range = ScheduledRange(now);
    return {true, downloader.RunScheduledDownload(task.path, *symbols, range.start, range.end,
                                                  Periodicity::Daily, window)};
}

}  // namespace corvane
