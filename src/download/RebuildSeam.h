#pragma once

#include <vector>

#include "store/PriceBar.h"

namespace corvane {

// What a rebuild keeps of the stored history that its answer does not cover:
// the stored bars before the answer's first day and after its last, and the
// days inside its range that it lacks where most stored days there are its
// days too, each rescaled to the answer's adjustment by the ratio of the new and the stored
// close on the nearest day both hold (the day before, inside the range). The
// service may no longer have those days, and a rebuild must not cost them.
struct RebuildSeam {
    std::vector<PriceBar> before;  // go in front of the new bars
    std::vector<PriceBar> within;  // go between them, by date
    std::vector<PriceBar> after;   // go after them
    bool unscaled = false;         // kept bars that no common day could scale

    std::size_t Kept() const { return before.size() + within.size() + after.size(); }
};

// Both lists in ascending date order (CYYMMDD dates).
RebuildSeam KeepStoredHistory(const std::vector<PriceBar>& stored,
                              const std::vector<PriceBar>& fresh);
// The rebuilt history: the kept bars and the new ones in date order.
std::vector<PriceBar> RebuiltHistory(const RebuildSeam& seam, const std::vector<PriceBar>& fresh);

}  // namespace corvane
