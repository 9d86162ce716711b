/*
 * Runs the breadth and index commands of the command-line tool. Both read the securities of the
 * store directory named by the first positional word through Rows, narrowed to the symbols named
 * after it. They then hand the rows to the analytics calculations with null progress and event
 * pumps, since nothing is shown. Options are checked first, and a bad one ends the command with
 * the usage exit code before the store is read. Output goes to context.out, and the exit code
 * tells whether a result was written.
 */
#include "cli/AnalyticsCommands.h"

#include "analytics/GroupIndex.h"
#include "analytics/MarketBreadth.h"
#include "cli/CliApp.h"
#include "cli/CliSettings.h"
#include "download/CDownloader.h"
#include "download/ServiceSettings.h"
#include "platform/CalendarDate.h"
#include "platform/CurlHttpClient.h"
#include "platform/Progress.h"
#include "store/DirectoryFiles.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"

namespace corvane {
namespace {

// Dashes are dropped wherever they are, so both accepted forms become eight digits; an absent
// option arrives as "" and fails the length check. Eight digits always fit std::int32_t, so stoi
// cannot overflow here.
std::optional<std::int32_t> ParseCliDate(std::string text) {
    std::erase(text, '-');
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int32_t date = std::stoi(text);
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

// The rows the dialogs would read from the security list: the named
// securities, or all of them, in store order.
std::vector<SelectionRow> Rows(const CommandLine& line, CliContext& context) {
    // words[0] exists because both commands' table entries require at least one positional word.
    const auto& words = line.Positional();
    std::vector<SelectionRow> all;
    StoreReader reader(context.prompt);
    // A directory that cannot be opened leaves `all` empty, so every named symbol is then reported
    // as not found.
    if (reader.Open(words[0]) == Result::Ok) {
        while (reader.GetRemainingSecurities() > 0) {
            reader.NextSecurity();
            all.push_back({reader.GetSymbol(), StoreDateToCalendar(reader.GetFirstDate()),
                           StoreDateToCalendar(reader.GetLastDate())});
        }
        reader.Close();
    }
    if (words.size() == 1) return all;
    std::vector<SelectionRow> rows;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Symbols match without regard to case, taking the first match; named rows come in
        // command-line order, and a symbol named twice gives two rows.
        const auto found = std::find_if(all.begin(), all.end(), [&](const SelectionRow& row) {
            return EqualsNoCase(row.symbol, words[i]);
        });
        if (found != all.end()) {
            rows.push_back(*found);
        } else {
            // A missing symbol is reported and skipped; the command goes on with the rest.
            context.prompt.Show(kCanNotFindSecurity + words[i], kStoreCaption, PromptIcon::None,
                                PromptButtons::Ok);
        }
    }
    return rows;
}

// Only these three exact lowercase words are accepted.
std::optional<IndexType> ParseIndexType(const std::string& text) {
    if (text == "equal") return IndexType::Equal;
    if (text == "cap") return IndexType::Capitalization;
    if (text == "volume") return IndexType::Volume;
    return std::nullopt;
}

}  // namespace

int BreadthCommand(const CommandLine& line, CliContext& context) {
    const auto from = ParseCliDate(line.Value("--from").value_or(""));
    const auto to = ParseCliDate(line.Value("--to").value_or(""));
    if (!from || !to) {
        context.err << "corvane-cli: breadth needs --from and --to as YYYYMMDD or YYYY-MM-DD\n";
        return kExitUsage;
    }
    const std::vector<SelectionRow> rows = Rows(line, context);
    const Availability availability = AnalyseAvailability(rows, *from, *to);
    const AvailabilityCounts& counts = availability.counts;
    // The availability counts are printed before the calculation runs, so they appear even when it
    // fails.
    context.out << "selected\t" << counts.totalSelected << "\nmissing first date\t"
                << counts.missingFirst << "\nmissing last date\t" << counts.missingLast
                << "\ntotal missing\t" << counts.totalMissing << "\npercentage missing\t"
                << counts.percentage << "%\n";
    NullProgress progress;
    NullEventPump events;
    const BreadthOutcome outcome = CalculateBreadth(
        {line.Positional()[0], availability.selectedList, availability.missingList, *from, *to},
        context.prompt, context.clock, events, progress);
    // Any outcome other than Written exits with failure; the calculation reports its own messages
    // through the prompt.
    if (outcome != BreadthOutcome::Written) return kExitFailure;
    context.out << kCalculationsCompleted << '\n';
    return kExitOk;
}

int IndexCommand(const CommandLine& line, CliContext& context) {
    const auto type = ParseIndexType(line.Value("--type").value_or(""));
    if (!type) {
        context.err << "corvane-cli: index needs --type equal, cap or volume\n";
        return kExitUsage;
    }
    // Only the capitalisation weights are asked of a service.
    std::string quoteUrl;
    if (*type == IndexType::Capitalization) {
        // No service URLs, for example because the gateway serves the wrong source, ends the
        // command before the store is read.
        const auto services = CommandServices(line, context);
        if (!services) return kExitFailure;
        quoteUrl = services->quote;
    }
    CurlHttpClient http;
    FetchSession session{http, context.prompt};
    NullProgress progress;
    NullEventPump events;
    const IndexRequest request{line.Positional()[0], ReadIndexSelection(Rows(line, context)), *type,
                               quoteUrl};
    const IndexOutcome outcome = CalculateIndex(request, session, context.clock, events, progress);
    if (outcome != IndexOutcome::Written) return kExitFailure;
    // On success the new index's symbol is printed.
    context.out << IndexSymbol(*type) << '\n';
    return kExitOk;
}

}  // namespace corvane
