#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gateway/CivilDate.h"
#include "gateway/DailyHistory.h"

namespace corvane::gateway::test {

// Monday-to-Friday bars from `first` to `last`, prices in whole cents (so
// that two decimals print them exactly) rising and falling over the weeks,
// up and down days mixed.
inline std::vector<DailyBar> WeekdayBars(std::int32_t first, std::int32_t last) {
    std::vector<DailyBar> bars;
    int i = 0;
    for (std::int32_t date = first; date <= last; date = AddDays(date, 1)) {
        if (DayOfWeek(date) == 0 || DayOfWeek(date) == 6) continue;
        const int close = 10000 + (i * 37) % 900 + (i / 20) * 15;
        const int open = close + ((i * 7) % 5 - 2) * 45;
        DailyBar bar;
        bar.date = date;
        bar.open = open / 100.0;
        bar.close = close / 100.0;
        bar.high = (std::max(open, close) + 60 + i % 4 * 10) / 100.0;
        bar.low = (std::min(open, close) - 55 - i % 3 * 10) / 100.0;
        bar.volume = 1000000 + (i * 7919) % 500000;
        bar.adjClose = bar.close;
        bars.push_back(bar);
        ++i;
    }
    return bars;
}

// The gateway's file layout, newest row first as the files it ships; prices
// written so that they read back as the same doubles.
inline void WriteBarFile(const std::filesystem::path& file, const std::vector<DailyBar>& bars) {
    std::ofstream out(file, std::ios::binary);
    out << "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        char row[200];
        std::snprintf(row, sizeof row, "%04d-%02d-%02d,%.10g,%.10g,%.10g,%.10g,%.0f,%.10g\n",
                      it->date / 10000, it->date / 100 % 100, it->date % 100, it->open, it->high,
                      it->low, it->close, it->volume, it->adjClose);
        out << row;
    }
}

}  // namespace corvane::gateway::test
