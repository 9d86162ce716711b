/*
 * Turns the selected security rows into what the breadth and index dialogs show and calculate
 * from. It converts store dates to calendar dates and splits and checks symbol lists. It also
 * moves the period's bounds off weekends, counts the rows missing either bound and picks the
 * dialog's comment and buttons. Finally it builds the start-date histogram the percentage slider
 * cuts on and chooses the default last date. The functions share no state and work only on their
 * arguments.
 */
#include "analytics/SelectionAnalysis.h"

#include <algorithm>
#include <cstdlib>

#include "platform/CalendarDate.h"

namespace corvane {
// One row per security, in the same order.
std::vector<SelectionRow> SelectionRowsOf(const std::vector<SecurityRecord>& securities) {
    std::vector<SelectionRow> rows;
    rows.reserve(securities.size());
    for (const SecurityRecord& security : securities)
        rows.push_back({security.symbol, StoreDateToCalendar(security.firstDate),
                        StoreDateToCalendar(security.lastDate)});
    return rows;
}

std::int32_t AnyStoreDateToCalendar(std::int32_t storeDate) {
    const std::int32_t monthDay = storeDate % 10000;
    // The text length decides: 7-character 1240315 becomes (2000 + 24) * 10000 + 315 = 20240315,
    // and 6-character 990315 becomes 19990315.
    const std::size_t length = std::to_string(storeDate).size();
    if (length == 8) return storeDate;
    if (length == 7) return (2000 + storeDate / 10000 % 100) * 10000 + monthDay;
    return (1900 + storeDate / 10000 % 100) * 10000 + monthDay;
}

std::vector<std::string> SplitSymbolList(const std::string& list) {
    std::vector<std::string> symbols;
    if (list.empty()) return symbols;
    // Splits at every single space, so leading or doubled spaces give empty symbols: " A  B"
    // yields "", "A", "" and "B", which callers skip. For the last piece space is npos and substr
    // takes the rest.
    for (std::size_t begin = 0;;) {
        const std::size_t space = list.find(' ', begin);
        symbols.push_back(list.substr(begin, space - begin));
        if (space == std::string::npos) return symbols;
        begin = space + 1;
    }
}

bool IsCalculatedSeries(const std::string& symbol) {
    return !symbol.empty() && symbol[0] == '#';
}

std::optional<std::string> NothingToCalculate(const std::string& list) {
    const std::vector<std::string> symbols = SplitSymbolList(list);
    if (std::any_of(symbols.begin(), symbols.end(), [](const std::string& symbol) {
            return !symbol.empty() && !IsCalculatedSeries(symbol);
        }))
        return std::nullopt;
    // An empty list gets the missing-data reason; otherwise every symbol is empty or a calculated
    // series.
    if (symbols.empty())
        return "Every selected security misses data for the period: there is nothing to "
               "calculate.";
    return "Every selected symbol starts with \"#\" and is a calculated series, which takes no "
           "part: there is nothing to calculate. Select the securities to calculate from.";
}

std::int32_t AdjustedLastDate(std::int32_t date) {
    const int weekday = DayOfWeek(date);
    // Weekday 6 steps back one day and 0 two days, to the Friday before; other days are kept.
    return weekday == 6 ? AddDays(date, -1) : weekday == 0 ? AddDays(date, -2) : date;
}

std::int32_t AdjustedFirstDate(std::int32_t date) {
    const int weekday = DayOfWeek(date);
    // Weekday 6 steps forward two days and 0 one day, to the Monday after.
    return weekday == 6 ? AddDays(date, 2) : weekday == 0 ? AddDays(date, 1) : date;
}

Availability AnalyseAvailability(const std::vector<SelectionRow>& rows, std::int32_t firstDate,
                                 std::int32_t lastDate) {
    // percentage is the truncated share of rows missing an end: 3 of 8 rows gives 300 / 8 = 37.
    Availability result;
    const std::int32_t adjustedFirst = AdjustedFirstDate(firstDate);
    const std::int32_t adjustedLast = AdjustedLastDate(lastDate);
    AvailabilityCounts& counts = result.counts;
    for (const SelectionRow& row : rows) {
        // Rows are judged against the adjusted bounds, so a Saturday last date does not mark a row
        // ending on Friday as missing.
        const bool missesLast = row.lastDate < adjustedLast;
        const bool missesFirst = row.firstDate > adjustedFirst;
        counts.missingLast += missesLast ? 1 : 0;
        counts.missingFirst += missesFirst ? 1 : 0;
        // A row missing both ends counts in missingFirst and in missingLast, but once in
        // totalMissing and the missing list.
        if (missesFirst || missesLast) {
            ++counts.totalMissing;
            result.missingList += " " + row.symbol;
        }
        result.selectedList += " " + row.symbol;
        ++counts.totalSelected;
        // The first row seeds both best dates; after it the latest first date and the earliest
        // last date are kept.
        if (counts.totalSelected == 1 || row.firstDate > result.bestFirstDate)
            result.bestFirstDate = row.firstDate;
        if (counts.totalSelected == 1 || row.lastDate < result.bestLastDate)
            result.bestLastDate = row.lastDate;
    }
    // No rows: no share missing, rather than a division by zero.
    if (counts.totalSelected > 0)
        counts.percentage = counts.totalMissing * 100 / counts.totalSelected;
    return result;
}

BreadthDialogState DialogStateAfter(AnalysisTrigger trigger, const AvailabilityCounts& counts,
                                    std::int32_t firstDate, std::int32_t lastDate) {
    BreadthDialogState state;
    // A period without day slots cannot be calculated, however it was reached.
    const bool edited = trigger != AnalysisTrigger::Opening && trigger != AnalysisTrigger::Update;
    if (edited && firstDate >= lastDate) {
        state.comments = "Invalid calculation period range.";
        state.updateEnabled = state.focusOnUpdate = true;
        return state;
    }
    if (counts.AnyMissing()) {
        // With 10 rows, 3 missing the first date and 2 the last, 5 < 10 enables Calculate; a row
        // missing both dates adds 2 to the sum.
        state.calculateEnabled = counts.missingFirst + counts.missingLast < counts.totalSelected;
        switch (trigger) {
            case AnalysisTrigger::Opening:
                state.comments =
                    "Missing data for the first or the last date. Update is recommended.";
                state.updateEnabled = state.focusOnUpdate = true;
                break;
            case AnalysisTrigger::Update:
                state.comments = "Securities with missing days will be ignored.";
                break;
            default:
                state.comments =
                    "Missing data for the first or the last date. Securities with missing data "
                    "will be ignored.";
                state.updateEnabled = state.focusOnUpdate = true;
                break;
        }
        return state;
    }
    if (trigger == AnalysisTrigger::Opening) {
        state.comments = "There are no missing data. Ready to calculate market breadth.";
        state.calculateEnabled = true;
        return state;
    }
    state.comments = "There are no missing days data for any security.";
    state.calculateEnabled = true;
    return state;
}

FirstDateHistogram::FirstDateHistogram(const std::vector<SelectionRow>& rows,
                                       std::int32_t firstDate, std::int32_t lastDate) {
    // A reversed period still gets one slot; slot 0 holds the rows starting on the last date.
    const int dayCount = std::max(0, DaysBetween(firstDate, lastDate));
    counters_.assign(static_cast<std::size_t>(dayCount) + 1, 0);
    for (const SelectionRow& row : rows) {
        // Rows starting before the period, with an invalid date, or after the last date (d below
        // 0) count nowhere.
        if (row.firstDate < firstDate || !IsValidDate(row.firstDate)) continue;
        const int d = DaysBetween(row.firstDate, lastDate);
        if (d >= 0 && d <= dayCount) ++counters_[static_cast<std::size_t>(d)];
    }
}

std::optional<int> FirstDateHistogram::Cut(int percent, int totalSelected) const {
    if (totalSelected <= 0) return std::nullopt;
    int sum = 0;
    // The running share grows from the latest starts: with 10 selected and counters 0, 2, 3,
    // percent 10 is first exceeded at index 1 (20%). A percent no share exceeds, such as 100,
    // gives none.
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        sum += counters_[i];
        const float share = static_cast<float>(sum) / static_cast<float>(totalSelected) * 100.0f;
        if (static_cast<float>(percent) < share) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::int32_t LatestDataDate(const std::vector<SelectionRow>& rows, std::int32_t today) {
    std::int32_t latest = 0;
    for (const SelectionRow& row : rows)
        if (row.lastDate <= today) latest = std::max(latest, row.lastDate);
    // Rows ending after today are ignored; with no rows latest stays 0, so the adjusted today is
    // returned, as it is when the latest data is over seven days old.
    return latest >= AddDays(today, -7) ? latest : AdjustedLastDate(today);
}

}  // namespace corvane
