/*
 * Lays price bars on a chart axis measured in bar positions. The range functions pass every result
 * through Clamped, so a view never leaves the whole history and is never narrower than
 * kFewestShownBars. ColumnsInRange merges bars into pixel columns when the bars outnumber the
 * pixels, and SpanOf gives the vertical extent of those columns. DateTicks picks a label step from
 * the space available and the calendar span. LogPriceTicks and VolumeAxisLabel serve the vertical
 * axes.
 */
#include "ui/ChartFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/CalendarDate.h"
#include "store/Coding.h"
#include "ui/DisplayDate.h"

namespace corvane {
namespace {

// The bars with any part in the range: bar i covers i - 0.5 to i + 0.5.
struct BarSpan {
    // first is the first bar with any part in the range, and last is one past the final such bar;
    // an empty span has both at 0.
    std::size_t first = 0;
    std::size_t last = 0;  // one past
};

// Example: range {2.3, 6.1} over 10 bars gives first floor(2.8)=2 and last ceil(5.6)+1=7, so bars
// 2 to 6. A range entirely past the bars gives an empty span.
BarSpan BarsIn(ChartRange range, std::size_t count) {
    const double first = std::max(0.0, std::floor(range.first + 0.5));
    const double last = std::min(static_cast<double>(count), std::ceil(range.last - 0.5) + 1);
    if (last <= first) return {};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

ChartColumn ColumnOf(const std::vector<PriceBar>& bars, std::size_t first, std::size_t end) {
    ChartColumn column;
    column.firstBar = first;
    // Requires first < end. Example: bars 4 to 7 (end 8) give position 5.5 and width 4.
    column.position = static_cast<double>(first) + static_cast<double>(end - first - 1) / 2;
    column.width = static_cast<double>(end - first);
    column.open = bars[first].open;
    column.close = bars[end - 1].close;
    column.high = bars[first].high;
    column.low = bars[first].low;
    column.volume = bars[first].volume;
    for (std::size_t i = first + 1; i < end; ++i) {
        column.high = std::max(column.high, bars[i].high);
        column.low = std::min(column.low, bars[i].low);
        column.volume = std::max(column.volume, bars[i].volume);
    }
    return column;
}

enum class TickUnit { Bars, Months, Years };

struct TickStep {
    TickUnit unit;
    int step;
};

int YearOf(const PriceBar& bar) {
    return ToLongDate(bar.date) / 10000;
}
int MonthOf(const PriceBar& bar) {
    // Counts months from year 0, so 2019-03 becomes 2019*12+2; MonthLabel turns that back into
    // "Mar 2019".
    return YearOf(bar) * 12 + ToLongDate(bar.date) / 100 % 100 - 1;
}

std::string MonthLabel(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::string(names[month % 12]) + " " + std::to_string(month / 12);
}

// The finest step whose labels, judged by the calendar span, still fit.
TickStep ChooseStep(const std::vector<PriceBar>& bars, bool monthly, BarSpan span, int labels) {
    // Requires a non-empty span. Months come from calendar days divided by 30.44. Example: 300
    // bars with 40 labels allowed gives 300/10=30, at most 40, so Bars step 10, unless the bars
    // are monthly.
    const double shown = static_cast<double>(span.last - span.first);
    const int days =
        DaysBetween(ToLongDate(bars[span.first].date), ToLongDate(bars[span.last - 1].date));
    const double months = std::max(0, days) / 30.44;
    for (int step : {1, 2, 5, 10})
        if (!monthly && shown / step <= labels) return {TickUnit::Bars, step};
    for (int step : {1, 2, 3, 6})
        if (months / step <= labels) return {TickUnit::Months, step};
    for (int step : {1, 2, 5, 10, 20, 50, 100})
        if (months / 12 / step <= labels) return {TickUnit::Years, step};
    return {TickUnit::Years, 200};
}

bool IsTick(const std::vector<PriceBar>& bars, std::size_t i, TickStep step) {
    switch (step.unit) {
        case TickUnit::Bars:
            // Ticks on bar steps use the absolute index, so they stay on the same bars while the
            // view pans.
            return i % static_cast<std::size_t>(step.step) == 0;
        case TickUnit::Months:
            // Bar 0 is never a tick, because there is no earlier bar to show a change. Since 12 is
            // divisible by 1, 2, 3 and 6, a step of 3 ticks January, April, July and October of
            // every year.
            return i > 0 && MonthOf(bars[i]) != MonthOf(bars[i - 1]) &&
                   MonthOf(bars[i]) % step.step == 0;
        case TickUnit::Years:
            return i > 0 && YearOf(bars[i]) != YearOf(bars[i - 1]) &&
                   YearOf(bars[i]) % step.step == 0;
    }
    return false;
}

std::string TickLabel(const PriceBar& bar, TickUnit unit) {
    switch (unit) {
        case TickUnit::Bars:
            return FormatDisplayDate(bar.date);
        case TickUnit::Months:
            return MonthLabel(MonthOf(bar));
        case TickUnit::Years:
            return std::to_string(YearOf(bar));
    }
    return {};
}

}  // namespace

ChartRange WholeRange(std::size_t count) {
    // Example: 3 bars give width 5 about centre 1, so {-1.5, 3.5}; 0 bars give {-3, 2}.
    const double width = std::max(static_cast<double>(count), kFewestShownBars);
    const double centre = (static_cast<double>(count) - 1) / 2;
    return {centre - width / 2, centre + width / 2};
}

ChartRange Clamped(ChartRange range, std::size_t count) {
    const ChartRange whole = WholeRange(count);
    if (range.Width() >= whole.Width()) return whole;
    // A narrow range is first widened about its centre and then slid. Example: 100 bars with range
    // {95, 105} slides to {89.5, 99.5}.
    if (range.Width() < kFewestShownBars) {
        const double centre = (range.first + range.last) / 2;
        range = {centre - kFewestShownBars / 2, centre + kFewestShownBars / 2};
    }
    if (range.first < whole.first) return {whole.first, whole.first + range.Width()};
    if (range.last > whole.last) return {whole.last - range.Width(), whole.last};
    return range;
}

ChartRange OpeningRange(const std::vector<PriceBar>& bars) {
    if (bars.empty()) return WholeRange(0);
    // Subtracting 10000 from the long date steps back one calendar year. The first bar strictly
    // after that date opens the view, and the min reaches further left when the last year holds
    // fewer than kFewestShownBars bars.
    const std::int32_t yearBefore = ToLongDate(bars.back().date) - 10000;
    const auto first = std::find_if(bars.begin(), bars.end(), [&](const PriceBar& bar) {
        return ToLongDate(bar.date) > yearBefore;
    });
    const double firstShown = static_cast<double>(first - bars.begin()) - 0.5;
    const double last = static_cast<double>(bars.size()) - 0.5;
    return Clamped({std::min(firstShown, last - kFewestShownBars), last}, bars.size());
}

ChartRange ZoomAround(ChartRange range, double anchor, double factor, std::size_t count) {
    const double width =
        std::clamp(range.Width() * factor, kFewestShownBars, WholeRange(count).Width());
    // The anchor keeps its fraction of the width. Example: range {0, 100}, anchor 75 and factor
    // 0.5 give width 50, share 0.75, and result {37.5, 87.5}.
    const double share = range.Width() > 0 ? (anchor - range.first) / range.Width() : 0.5;
    const double first = anchor - share * width;
    return Clamped({first, first + width}, count);
}

ChartRange Pan(ChartRange range, double bars, std::size_t count) {
    return Clamped({range.first + bars, range.last + bars}, count);
}

std::vector<ChartColumn> ColumnsInRange(const std::vector<PriceBar>& bars, ChartRange range,
                                        int pixels) {
    const BarSpan span = BarsIn(range, bars.size());
    const std::size_t shown = span.last - span.first;
    std::vector<ChartColumn> columns;
    if (shown == 0) return columns;
    // Bars per column is shown divided by pixels, rounded up: 1000 bars on 300 pixels gives 4.
    // Zero or negative pixels give one bar per column.
    const std::size_t perColumn =
        pixels > 0 && shown > static_cast<std::size_t>(pixels)
            ? (shown + static_cast<std::size_t>(pixels) - 1) / static_cast<std::size_t>(pixels)
            : 1;
    columns.reserve(shown / perColumn + 2);
    // The start is rounded down to a multiple of perColumn, so span.first 10 with 4 per column
    // starts at 8. The last column is cut at the end of the bars.
    for (std::size_t first = span.first - span.first % perColumn; first < span.last;
         first += perColumn)
        columns.push_back(ColumnOf(bars, first, std::min(first + perColumn, bars.size())));
    return columns;
}

ValueSpan SpanOf(const std::vector<ChartColumn>& columns) {
    if (columns.empty()) return {};
    // An empty list gives all zeros. Volume starts at 0 rather than at the first column's volume.
    ValueSpan span{columns.front().low, columns.front().high, 0};
    for (const ChartColumn& column : columns) {
        span.low = std::min<double>(span.low, column.low);
        span.high = std::max<double>(span.high, column.high);
        span.volume = std::max<double>(span.volume, column.volume);
    }
    return span;
}

std::vector<DateTick> DateTicks(const std::vector<PriceBar>& bars, char periodicity,
                                ChartRange range, int pixels, int labelPixels) {
    const BarSpan span = BarsIn(range, bars.size());
    std::vector<DateTick> ticks;
    if (span.last == span.first) return ticks;
    const bool monthly = periodicity == 'M' || periodicity == 'm';
    const TickStep step =
        ChooseStep(bars, monthly, span, std::max(1, pixels / std::max(1, labelPixels)));
    for (std::size_t i = span.first; i < span.last; ++i)
        if (IsTick(bars, i, step))
            ticks.push_back({static_cast<double>(i), TickLabel(bars[i], step.unit)});
    // When no bar in view qualifies, the first bar gets a label so the axis is never bare.
    if (ticks.empty())
        ticks.push_back({static_cast<double>(span.first),
                         TickLabel(bars[span.first], monthly ? TickUnit::Months : TickUnit::Bars)});
    return ticks;
}

std::vector<double> LogPriceTicks(double low, double high) {
    std::vector<double> ticks;
    // A non-positive low, a high not above low, or a NaN in either fails these tests and gives no
    // ticks.
    if (!(low > 0) || !(high > low)) return ticks;
    const int firstPower = static_cast<int>(std::floor(std::log10(low)));
    const int lastPower = static_cast<int>(std::ceil(std::log10(high)));
    // Example: low 3 and high 80 cover powers 0 to 2 and yield 5, 10, 20 and 50. More than four
    // powers apart, such as 0.01 to 10000, keeps only the powers of ten.
    const bool crowded = lastPower - firstPower > 4;
    for (int power = firstPower; power <= lastPower; ++power)
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double tick = mantissa * std::pow(10.0, power);
            if ((crowded && mantissa != 1.0) || tick < low || tick > high) continue;
            ticks.push_back(tick);
        }
    if (ticks.size() < 3) ticks.clear();
    return ticks;
}

std::string VolumeAxisLabel(double volume) {
    static const std::pair<double, const char*> units[] = {{1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
    for (const auto& [size, letter] : units) {
        // 999,999 shows as "1M", not "1e+03K".
        if (std::abs(volume) < size * 0.9995) continue;
        char text[32];
        // Three significant digits: 1,500,000 gives "1.5M" and 250,000 gives "250K".
        std::snprintf(text, sizeof text, "%.3g%s", volume / size, letter);
        return text;
    }
    char text[32];
    // Values below 999.5 are printed rounded to whole units, such as "750".
    std::snprintf(text, sizeof text, "%.0f", volume);
    return text;
}

}  // namespace corvane
