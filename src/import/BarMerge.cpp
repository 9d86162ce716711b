/*
 * Merges imported bars into a stored series in one pass, counting each imported bar as added or as
 * replacing the stored bars of its date.
 */
#include "import/BarMerge.h"

#include <algorithm>

namespace corvane {

MergedBars MergeBars(std::vector<PriceBar> stored, const std::vector<ImportedBar>& imported) {
    auto earlier = [](const PriceBar& a, const PriceBar& b) { return a.date < b.date; };
    // Another program may have left its bars out of order; none is dropped.
    if (!std::is_sorted(stored.begin(), stored.end(), earlier))
        std::stable_sort(stored.begin(), stored.end(), earlier);
    MergedBars merged;
    merged.bars.reserve(stored.size() + imported.size());
    auto next = stored.begin();
    for (const ImportedBar& row : imported) {
        while (next != stored.end() && next->date < row.bar.date) merged.bars.push_back(*next++);
        bool replacing = false;
        // Stored dates 1,2,2,4 with imported 2,3 give 1,2,3,4 holding the imported bars, with
        // replaced 2 and added 1.
        while (next != stored.end() && next->date == row.bar.date) {
            ++merged.replaced;
            ++next;
            replacing = true;
        }
        merged.added += replacing ? 0 : 1;
        merged.bars.push_back(row.bar);
    }
    // Stored bars after the last imported date follow unchanged.
    merged.bars.insert(merged.bars.end(), next, stored.end());
    return merged;
}

}  // namespace corvane
