#pragma once

#include <vector>

#include "import/ImportBatch.h"
#include "store/PriceBar.h"

namespace corvane {

struct MergedBars {
    std::vector<PriceBar> bars;  // in date order
    int added = 0;
    int replaced = 0;
};

// The stored bars with the imported ones merged in by date: an imported bar
// replaces every stored bar of its date, the others go in date order.
// `imported` is sorted by date with one bar a date.
MergedBars MergeBars(std::vector<PriceBar> stored, const std::vector<ImportedBar>& imported);

}  // namespace corvane
