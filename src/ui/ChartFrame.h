#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/PriceBar.h"

namespace corvane {

// The part of a history the chart shows, in bar positions: bar i sits at i,
// so trading days stand side by side whatever the calendar between them.
struct ChartRange {
    double first = -0.5;
    double last = 0.5;

    double Width() const { return last - first; }
    bool operator==(const ChartRange&) const = default;
};

// Fewer bars than this are never shown: the candles would be wider than useful.
inline constexpr double kFewestShownBars = 5;

// Every bar, with half a bar's margin at either end.
ChartRange WholeRange(std::size_t count);
// The range slid back inside the whole range, no wider than it and no
// narrower than the fewest bars shown.
ChartRange Clamped(ChartRange range, std::size_t count);
// The last year of the history, or all of it when it is shorter.
ChartRange OpeningRange(const std::vector<PriceBar>& bars);
// `factor` below 1 zooms in, above 1 out; the position `anchor` stays under
// the pointer. The result stays within the whole range.
ChartRange ZoomAround(ChartRange range, double anchor, double factor, std::size_t count);
// Moves the range by `bars` (negative to the left), within the whole range.
ChartRange Pan(ChartRange range, double bars, std::size_t count);

// What one column of the chart draws: one bar, or when the bars outnumber
// the pixel columns, every bar of the column as one, from the first open to
// the last close through their highest high and lowest low.
struct ChartColumn {
    double position = 0;  // centre, in bar positions
    double width = 1;     // in bar positions
    std::size_t firstBar = 0;
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;  // the largest volume of its bars, so spikes still show
};

// The columns of the bars in `range` for a plot `pixels` wide. Columns start
// at multiples of their bar count so they keep their bars while the view pans.
std::vector<ChartColumn> ColumnsInRange(const std::vector<PriceBar>& bars, ChartRange range,
                                        int pixels);

// The lowest low and the highest high (and volume) of the columns shown.
struct ValueSpan {
    double low = 0;
    double high = 0;
    double volume = 0;
};
ValueSpan SpanOf(const std::vector<ChartColumn>& columns);

// A label of the date axis at a bar position.
struct DateTick {
    double position = 0;
    std::string label;
};

// Labels for the bars in `range`, at most about one per `labelPixels` of
// the plot's `pixels`: single dates when zoomed in (never for monthly bars,
// whose dates are months), the first bar of months ("Mar 2019") or of years
// ("2019") as the range widens.
std::vector<DateTick> DateTicks(const std::vector<PriceBar>& bars, char periodicity,
                                ChartRange range, int pixels, int labelPixels);

// Prices for a logarithmic axis from `low` to `high`: 1, 2 and 5 times the
// powers of ten, or the powers alone when those would crowd; empty when
// fewer than three fall in the range, where even steps serve better.
std::vector<double> LogPriceTicks(double low, double high);

// A volume axis label short enough for a narrow axis: "750", "250K", "1.5M", "2B".
std::string VolumeAxisLabel(double volume);

}  // namespace corvane
