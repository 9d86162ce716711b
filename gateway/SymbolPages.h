#pragma once

#include <string>
#include <vector>

#include "gateway/Answer.h"
#include "gateway/DailyHistory.h"

namespace corvane::gateway {

// The chart (/q/ta) and statistics (/q/ks) pages the app opens in a browser,
// drawn from a symbol's bars as the gateway serves them. Plain HTML with an
// inline SVG: no script, no outside resource.

// The months of bars the chart draws, the months the average volume spans and
// the weeks of the 52-week range, each ending with the last bar.
inline constexpr int kChartMonths = 6;
inline constexpr int kAverageVolumeMonths = 3;
inline constexpr int kRangeWeeks = 52;

struct PageSubject {
    std::string symbol;                 // as asked; escaped wherever it is written
    const std::vector<DailyBar>& bars;  // oldest first, at least one
    int shiftDays = 0;                  // how far the demo replay moved the dates
    bool demo = false;                  // the bars are the demo replay
};

// Daily candles of the last kChartMonths months above their volume.
Answer ChartPage(const PageSubject& subject);
// Last close and its change, 52-week range, average volume, dates held.
Answer StatisticsPage(const PageSubject& subject);
// 404: the gateway has no bars of `symbol` (or no symbol was given).
Answer UnknownSymbolPage(const std::string& symbol);

}  // namespace corvane::gateway
