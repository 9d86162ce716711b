#pragma once

#include <string>
#include <vector>

#include "store/PriceBar.h"
#include "store/Result.h"
#include "store/StoreWriter.h"

namespace corvane {

// Stores a calculated daily series through a writer open on its directory:
// its bars replace those it had, or it is added holding them. Either way in
// one change, so that a crash leaves the old series or the new one, never
// an entry without bars.
Result StoreSeries(StoreWriter& writer, const std::string& symbol, const std::string& name,
                   const std::vector<PriceBar>& bars);

}  // namespace corvane
