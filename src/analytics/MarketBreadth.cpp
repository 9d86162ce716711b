/*
 * Computes daily market breadth over a period from the stored bars of the selected securities and
 * stores it as five calculated series. CalculateBreadth checks the period, the list and that the
 * directory opens for update. It then reads each security through one reader and hands its bars to
 * ReadSecurity. ReadSecurity adds them into a single BreadthDays shared by all securities, whose
 * slots are the day indices of its DayCalendar. A LookbackWindow, cleared for each security,
 * supplies the earlier highs and lows for the new-high and new-low counts. WriteSeries finally
 * turns each count array into bars and stores them through StoreSeries.
 */
#include "analytics/MarketBreadth.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "analytics/DayCalendar.h"
#include "analytics/LookbackWindow.h"
#include "analytics/SelectionAnalysis.h"
#include "analytics/SeriesOutput.h"
#include "download/SymbolList.h"
#include "platform/CalendarDate.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {
namespace {

// Compared with the list's length in characters, not its count of symbols: a list longer than 200
// characters gets a progress bar and a cancel check.
constexpr std::size_t kProgressThreshold = 200;

struct Series {
    const char* symbol;
    const char* name;
};
// The order is the index WriteSeries switches on: 0 advances, 1 declines, 2 unchanged, 3 highs and
// any other index lows; CalculateBreadth writes indices 0 to 4.
constexpr Series kSeries[] = {{"#ADV", "ADVANCED ISSUES"},
                              {"#DECL", "DECLINED ISSUES"},
                              {"#UNCH", "UNCHANGED ISSUES"},
                              {"#HIGHS", "NEW HIGHS"},
                              {"#LOWS", "NEW LOWS"}};

// Per-day results, sized by the period: memory grows with the days only.
struct BreadthDays {
    // One slot per day of the period; the new-high and new-low counts start at -1, meaning no
    // security has been judged for that slot yet.
    explicit BreadthDays(int days)
        : calendar(days),
          advances(days),
          declines(days),
          unchanged(days),
          upVolume(days),
          downVolume(days),
          unchangedVolume(days),
          newHighs(days, -1),
          newLows(days, -1) {}

    DayCalendar calendar;
    std::vector<int> advances, declines, unchanged;
    std::vector<float> upVolume, downVolume, unchangedVolume;
    std::vector<int> newHighs, newLows;
};

// Takes one security's bars into the day arrays; returns the slot reached.
// Each slot the security passes holds the high and low of the bar that
// passed it; `window` keeps their extremes over the last LOOKBACK_DAYS slots.
// Runs for every bar of every security: the arrays are reached through plain
// pointers.
int ReadSecurity(std::span<const PriceBar> bars, BreadthDays& days, LookbackWindow& window,
                 std::int32_t firstDate, std::int32_t lastDate) {
    int* const advances = days.advances.data();
    int* const declines = days.declines.data();
    int* const unchanged = days.unchanged.data();
    float* const upVolume = days.upVolume.data();
    float* const downVolume = days.downVolume.data();
    float* const unchangedVolume = days.unchangedVolume.data();
    int* const newHighs = days.newHighs.data();
    int* const newLows = days.newLows.data();
    const int dayCount = days.calendar.DayCount();
    // The close a bar is compared with: the first-date bar sets it without being counted, then
    // each placed bar's close; with no first-date bar it stays 0, so a first positive close counts
    // as an advance.
    float referenceClose = 0;
    int w = 0;
    std::int32_t previousDay = 0;
    window.Clear();
    for (const PriceBar& bar : bars) {
        const std::int32_t day = StoreDateToCalendar(bar.date);
        if (day < firstDate || day > lastDate) continue;
        if (day == firstDate) {
            referenceClose = bar.close;
            continue;
        }
        // Bars out of order or repeated would bend the calendar: they are skipped.
        if (day <= previousDay) continue;
        DayCalendar::Alignment alignment;
        // Walks the calendar until the bar's date fits a slot; each slot the security has no bar
        // for counts it as unchanged and gives the window the high and low of the bar after the
        // gap. Running past the period returns w equal to the day count.
        while (true) {
            if (w >= dayCount) return w;
            alignment = days.calendar.Align(w, bar.date);
            if (alignment != DayCalendar::Alignment::MissingDay) break;
            unchanged[w] += 1;
            window.Add(w, bar.high, bar.low);
            ++w;
        }
        // Any alignment but Placed skips the bar without moving w or previousDay.
        if (alignment != DayCalendar::Alignment::Placed) continue;
        previousDay = day;
        const float volume = std::max(0.0f, bar.volume);
        // Example: a reference of 10.0 and a close of 10.5 add 1 to advances[w] and the volume to
        // upVolume[w]; an equal close goes to the unchanged arrays.
        if (bar.close > referenceClose) {
            advances[w] += 1;
            upVolume[w] += volume;
        } else if (bar.close < referenceClose) {
            declines[w] += 1;
            downVolume[w] += volume;
        } else {
            unchanged[w] += 1;
            unchangedVolume[w] += volume;
        }
        // Highs and lows are judged only from slot LOOKBACK_DAYS on, so the first 250 slots keep
        // their -1 counts.
        if (w >= LOOKBACK_DAYS) {
            // A highest high of 0 or below, or a lowest low of NO_LOW or
            // above, counts as none found. -1 in a count means no security
            // could be judged there yet; the first judged one starts it.
            const float highest = window.Highest(w);
            const float lowest = window.Lowest(w);
            // Example: a count of -1, a highest high of 11 and a bar high of 12 give max(-1, 0) +
            // 1 = 1; a bar high of 10 gives 0.
            if (highest > 0) newHighs[w] = std::max(newHighs[w], 0) + (bar.high > highest ? 1 : 0);
            if (lowest < NO_LOW) newLows[w] = std::max(newLows[w], 0) + (bar.low < lowest ? 1 : 0);
        }
        window.Add(w, bar.high, bar.low);
        ++w;
        referenceClose = bar.close;
    }
    return w;
}

// Example: 3 gives 3.0, 0 gives 0.0, and exactly 1 is written as -1.0.
float CountValue(int count) {
    return count == 1 ? -1.0f : static_cast<float>(count);
}
// -1, no security judged that day, is written as 0.
float ExtremeValue(int count) {
    return count == -1 ? 0.0f : static_cast<float>(count);
}

// Through a writer open on the directory.
bool WriteSeries(StoreWriter& writer, int series, const BreadthDays& days, int slots,
                 Prompt& prompt) {
    const char* symbol = kSeries[series].symbol;
    std::vector<PriceBar> bars;
    // Only the first `slots` days are written, the ones the arrays were filled up to.
    for (int v = 0; v < slots; ++v) {
        // A day on which one security moved and no other did is left out.
        const std::pair moved{days.advances[v], days.declines[v]};
        // Only advances and declines are tested: 1 advance, 0 declines and 40 unchanged still
        // leaves the day out of all five series.
        if (moved == std::pair{0, 1} || moved == std::pair{1, 0}) continue;
        float value = 0, volume = 0;
        switch (series) {
            case 0:
                value = CountValue(days.advances[v]), volume = days.upVolume[v];
                break;
            case 1:
                value = CountValue(days.declines[v]), volume = days.downVolume[v];
                break;
            case 2:
                value = CountValue(days.unchanged[v]), volume = days.unchangedVolume[v];
                break;
            case 3:
                value = ExtremeValue(days.newHighs[v]);
                break;
            default:
                value = ExtremeValue(days.newLows[v]);
                break;
        }
        // Open, high, low and close all hold the value; the highs and lows series carry volume 0.
        bars.push_back({days.calendar.DateAt(v), value, value, value, value, volume, 0});
    }
    // False makes CalculateBreadth stop before the remaining series.
    const bool stored = StoreSeries(writer, symbol, kSeries[series].name, bars) == Result::Ok;
    if (!stored)
        prompt.Show(NotStoredText(symbol, writer.LastFailure()), kAppCaption, PromptIcon::Warning,
                    PromptButtons::Ok);
    return stored;
}

}  // namespace

// Padding puts every symbol between two spaces, so a search for " B " cannot match inside a longer
// symbol. Erasing the leading space and the symbol keeps the trailing space as separator: " A B C
// " without B becomes " A C ". Only the first occurrence of each missing symbol goes.
std::string RemoveMissing(const std::string& selectedList, const std::string& missingList) {
    std::string selected = " ";
    selected += NormaliseSymbolList(selectedList);
    selected += ' ';
    for (const std::string& symbol : SplitSymbolList(NormaliseSymbolList(missingList))) {
        const std::size_t at = selected.find(" " + symbol + " ");
        if (at != std::string::npos) selected.erase(at, symbol.size() + 1);
    }
    return NormaliseSymbolList(selected);
}

BreadthOutcome CalculateBreadth(const BreadthRequest& request, Prompt& prompt, const Clock& clock,
                                EventPump& pump, Progress& progress) {
    if (request.firstDate >= request.lastDate) {
        prompt.Show("Invalid calculation period range.", kAppCaption, PromptIcon::Warning,
                    PromptButtons::Ok);
        return BreadthOutcome::InvalidPeriod;
    }
    // An empty selection returns silently; a list that RemoveMissing empties, or one holding only
    // calculated series, gets the explanation.
    if (NormaliseSymbolList(request.selectedList).empty()) return BreadthOutcome::NothingToDo;
    const std::string list = RemoveMissing(request.selectedList, request.missingList);
    if (const auto why = NothingToCalculate(list)) {
        prompt.Show(*why, kAppCaption, PromptIcon::Information, PromptButtons::Ok);
        return BreadthOutcome::NothingToDo;
    }

    // Opening for update and closing at once checks that the directory can be written before any
    // reading; the writer opens again for the output.
    StoreWriter writer(prompt, clock);
    if (writer.Open(request.directory) != Result::Ok) {
        prompt.Show(writer.OpenFailureMessage(), kAppCaption, PromptIcon::Warning,
                    PromptButtons::Ok);
        return BreadthOutcome::DirectoryInUse;
    }
    writer.Close();

    const bool showProgress = list.size() > kProgressThreshold;
    progress.SetText("Calculating market breadth data ...");
    // The range is the list's length in characters; the position adds each symbol's length plus
    // its separating space.
    if (showProgress) progress.SetRange(static_cast<int>(list.size()));
    if (!StoreReader::IsDataDirectory(request.directory)) return BreadthOutcome::NotADataDirectory;

    std::optional<BreadthDays> days;
    int reached = 0;
    int position = 0;
    // One reader for the run: the entries are read once and every price file
    // in one read.
    StoreReader reader(prompt);
    const bool opened = reader.Open(request.directory) == Result::Ok;
    // If the reader does not open, the loop still runs for progress and cancel but reads nothing.
    if (opened) reader.LoadEntryTable();
    std::vector<PriceBar> bars;
    LookbackWindow window(LOOKBACK_DAYS);
    for (const std::string& symbol : SplitSymbolList(list)) {
        if (opened && !symbol.empty() && !IsCalculatedSeries(symbol) &&
            reader.ReadBarsBySymbol(symbol, bars) == Result::Ok) {
            // The arrays are made when the first security is read; reached keeps the slot count of
            // the latest security read.
            if (!days) days.emplace(DaysBetween(request.firstDate, request.lastDate));
            reached = ReadSecurity(bars, *days, window, request.firstDate, request.lastDate);
        }
        if (showProgress) {
            position += static_cast<int>(symbol.size()) + 1;
            progress.SetPosition(position);
            pump.PumpMessages();
            if (progress.IsCancelled()) {
                prompt.Show("Calculation is cancelled", kAppCaption, PromptIcon::None,
                            PromptButtons::Ok);
                // Cancelling stops the reading but not the writing: the series are stored from the
                // securities read so far.
                break;
            }
        }
    }
    reader.Close();
    // One writer for the five series; each is still rebuilt beside its old
    // bars and replaces them whole.
    if (writer.Open(request.directory) != Result::Ok) {
        prompt.Show(writer.OpenFailureMessage(), kAppCaption, PromptIcon::Warning,
                    PromptButtons::Ok);
        return BreadthOutcome::NotStored;
    }
    // With no security read, this empty BreadthDays and 0 slots make every series store without
    // bars.
    const BreadthDays empty(0);
    // The first series that fails ends the run with NotStored; the ones before it stay written.
    for (int series = 0; series < 5; ++series)
        if (!WriteSeries(writer, series, days ? *days : empty, days ? reached : 0, prompt))
            return BreadthOutcome::NotStored;
    writer.Close();
    return BreadthOutcome::Written;
}

}  // namespace corvane
