#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/PriceBar.h"

namespace corvane {

// One security's bars as the chart draws them, or why they could not be read.
struct ChartSeries {
    std::vector<PriceBar> bars;
    char periodicity = 'D';
    bool intraday = false;
    int decimals = 2;  // currency pairs ('$' symbols) show five places
    bool hasVolume = false;
    std::string error;  // the reader's message; empty when the bars were read
};

// Reads every bar of `symbol` in one read of its price file. The reader's
// messages are kept in `error` instead of being shown: the pane says them.
ChartSeries ReadChartSeries(const std::filesystem::path& directory, const std::string& symbol);

// The crosshair's line for one bar: its date in the screen's form (and time
// for intraday bars), open, high, low, close and, when the series has any,
// volume.
std::string ReadoutText(const ChartSeries& series, std::size_t index);

}  // namespace corvane
