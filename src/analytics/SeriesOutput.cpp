#include "analytics/SeriesOutput.h"

namespace corvane {

Result StoreSeries(StoreWriter& writer, const std::string& symbol, const std::string& name,
                   const std::vector<PriceBar>& bars) {
    if (!writer.Holds(symbol)) return writer.AddSecurityWithBars(symbol, name, 'D', bars);
    // Rebuilt beside the old file and put in its place whole; closing also
    // sets the entry's dates from the bars.
    const bool stored = writer.OpenPriceFileForWrite(symbol, true) == Result::Ok &&
                        writer.AppendBars(bars) == Result::Ok &&
                        writer.ClosePriceFile() == Result::Ok;
    return stored ? Result::Ok : Result::Failed;
}

}  // namespace corvane
