/*
 * Runs the downloader for the download and batch commands. Both read the dates and period, take
 * the number of requests in flight from the user's settings, and resolve the services through
 * CommandServices. They then hand Run either one directory with a space-led symbol list or a
 * filled BatchTable. Run builds a CDownloader over curl with no event pump or progress, runs it,
 * and prints the report file it leaves. The exit status is failure when the download result is not
 * Ok or the report cannot be printed.
 */
#include "cli/DownloadCommands.h"

#include <fstream>
#include <memory>

#include "cli/CliApp.h"
#include "cli/CliSettings.h"
#include "download/CDownloader.h"
#include "download/ServiceSettings.h"
#include "platform/CalendarDate.h"
#include "platform/CurlHttpClient.h"
#include "platform/Progress.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

// YYYYMMDD or YYYY-MM-DD.
std::optional<std::int32_t> ParseDate(std::string text) {
    // Dashes are dropped wherever they stand, so any eight digits remain to be checked. Eight
    // digits cannot overflow stoi.
    std::erase(text, '-');
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int32_t date = std::stoi(text);
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

std::optional<Periodicity> ParsePeriod(const std::string& text) {
    if (text == "daily") return Periodicity::Daily;
    if (text == "weekly") return Periodicity::Weekly;
    if (text == "monthly") return Periodicity::Monthly;
    return std::nullopt;
}

// Every symbol of a directory, each preceded by one space.
std::string AllSymbols(const std::string& directory, Prompt& prompt) {
    std::string symbols;
    StoreReader reader(prompt);
    // A directory that cannot be opened gives an empty list.
    if (reader.Open(directory) != Result::Ok) return symbols;
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        symbols += " " + reader.GetSymbol();
    }
    reader.Close();
    return symbols;
}

struct RunOptions {
    std::int32_t from = 0;
    std::int32_t to = 0;
    Periodicity period = Periodicity::Daily;
    ServiceUrls services;
    int requestsInFlight = kDefaultRequestsInFlight;
};

std::optional<RunOptions> ReadRunOptions(const CommandLine& line, CliContext& context) {
    RunOptions options;
    const std::int32_t today = context.clock.Now().YyyyMmDd();
    // --to is read first because the default for --from is derived from it.
    const auto to = ParseDate(line.Value("--to").value_or(std::to_string(today)));
    if (!to) return std::nullopt;
    // Subtracting 20000 from a YYYYMMDD value lowers the year by two and keeps the month and day.
    const auto from = ParseDate(line.Value("--from").value_or(std::to_string(*to - 20000)));
    const auto period = ParsePeriod(line.Value("--period").value_or("daily"));
    if (!from || !period) return std::nullopt;
    options.from = *from;
    options.to = *to;
    options.period = *period;
    // The number of requests in flight comes from the user's settings, not from the command line.
    options.requestsInFlight = LoadRequestsInFlight(*UserSettings());
    return options;
}

// False, after saying so, when the report cannot be read or printed whole.
bool PrintReport(CliContext& context, const std::filesystem::path& path) {
    std::ifstream report(path);
    std::string text;
    while (std::getline(report, text)) context.out << text << '\n';
    // The flush reports whether every line reached out, and bad() catches a read error part way
    // through.
    if (report.bad() || !context.out.flush()) {
        context.err << "corvane-cli: the report " << path.string() << " could not be printed\n";
        return false;
    }
    return true;
}

int Run(CliContext& context, const RunOptions& options, const std::string& directory,
        const std::string& symbols, const BatchTable* batch, bool overwrite) {
    CurlHttpClient http;
    NullEventPump events;
    NullProgress progress;
    // The same path is given to the downloader to write and is read back after the run.
    const std::filesystem::path reportPath = DefaultReportPath();
    CDownloader downloader(http, context.prompt, context.clock, events, options.services,
                           reportPath);
    downloader.SetDirectory(directory);
    downloader.SetOverwrite(overwrite);
    downloader.SetBatch(batch);
    downloader.SetWriterWait(context.wait);
    downloader.SetRequestsInFlight(options.requestsInFlight);
    // Up to date and stopped runs alike leave a report worth printing.
    const Result result =
        downloader.RunDownload(symbols, options.from, options.to, options.period, progress);
    // No report file means nothing to print, which does not count as a failure.
    const bool printed = !std::filesystem::exists(reportPath) || PrintReport(context, reportPath);
    return result == Result::Ok && printed ? kExitOk : kExitFailure;
}

}  // namespace

int DownloadCommand(const CommandLine& line, CliContext& context) {
    auto options = ReadRunOptions(line, context);
    if (!options) {
        context.err << "corvane-cli: bad --from, --to or --period\n";
        return kExitUsage;
    }
    const auto services = CommandServices(line, context);
    if (!services) return kExitFailure;
    options->services = *services;
    const auto& words = line.Positional();
    std::string symbols;
    // Symbols after DIR are joined, each led by a space, the form AllSymbols also gives. With
    // none, the directory's whole list is used.
    for (std::size_t i = 1; i < words.size(); ++i) symbols += " " + words[i];
    if (symbols.empty()) symbols = AllSymbols(words[0], context.prompt);
    return Run(context, *options, words[0], symbols, nullptr, line.Has("--overwrite"));
}

int BatchCommand(const CommandLine& line, CliContext& context) {
    auto options = ReadRunOptions(line, context);
    const auto& words = line.Positional();
    // A batch table holds kSlots directories, so more are refused before any download.
    if (!options || words.size() > BatchTable::kSlots) {
        context.err << "corvane-cli: at most " << BatchTable::kSlots << " directories\n";
        return kExitUsage;
    }
    const auto services = CommandServices(line, context);
    if (!services) return kExitFailure;
    options->services = *services;
    BatchTable batch;
    bool allThere = true;
    for (const std::string& directory : words) {
        // Told and left out; the other directories still download.
        if (!StoreReader::IsDataDirectory(directory)) {
            context.prompt.Show(NotDataDirectoryText(directory), kAppCaption, PromptIcon::Warning,
                                PromptButtons::Ok);
            allThere = false;
            continue;
        }
        // filled counts only accepted directories, so the slots stay packed from index 0.
        BatchEntry& slot = batch.slots[batch.filled++];
        std::filesystem::path path(directory);
        // A trailing separator leaves no filename, so "data/" becomes "data" and its name is data,
        // not empty.
        if (path.has_filename() == false) path = path.parent_path();
        slot.selected = true;
        slot.path = path.string();
        slot.name = path.filename().string();
        slot.symbols = AllSymbols(directory, context.prompt);
        // Each symbol in the list is led by one space, and symbols cannot hold spaces, so counting
        // spaces counts symbols.
        slot.count = static_cast<int>(std::count(slot.symbols.begin(), slot.symbols.end(), ' '));
    }
    if (batch.filled == 0) return kExitFailure;
    // The batch carries every directory and its symbols; the first path is passed as the
    // directory, with an empty symbol list.
    const int status = Run(context, *options, batch.slots[0].path, "", &batch, false);
    // A directory left out fails the command even when all the others download.
    return allThere ? status : kExitFailure;
}

}  // namespace corvane
