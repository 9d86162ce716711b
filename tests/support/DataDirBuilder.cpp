/*
 * Builds and reads back small test data directories through StoreWriter and StoreReader, using a
 * RecordingPrompt and a FixedClock. MakeDataDir writes each security with synthetic bars dated by
 * DayAfterFirst. ReadEntries, ReadSymbols and ReadBars open the directory afresh on each call and
 * return empty results when it cannot be opened.
 */
#include "support/DataDirBuilder.h"

#include <chrono>
#include <stdexcept>

#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"

namespace corvane::test {

namespace {

// Turns any non-Ok result into an exception, so MakeDataDir stops at the first failing step
// without reaching writer.Close.
void Check(Result result, const std::string& what) {
    if (result != Result::Ok) throw std::runtime_error("fixture: " + what);
}

}  // namespace

// Counts calendar days, weekends included, from 2005-01-03 and returns the date as CYYMMDD: 0
// gives 1050103, and 30 gives 2005-02-02 as 1050202.
std::int32_t DayAfterFirst(int days) {
    using namespace std::chrono;
    const year_month_day date{sys_days{2005y / January / 3} + std::chrono::days{days}};
    return (static_cast<int>(date.year()) - 1900) * 10000 +
           static_cast<int>(unsigned(date.month())) * 100 + static_cast<int>(unsigned(date.day()));
}

void MakeDataDir(const std::filesystem::path& directory,
                 const std::vector<StoredSecurity>& securities) {
    RecordingPrompt prompt;
    FixedClock clock;
    StoreWriter writer(prompt, clock);
    Check(writer.CreateDirectory(directory), "create " + directory.string());
    Check(writer.Open(directory), "open " + directory.string());
    for (const StoredSecurity& security : securities) {
        Check(writer.AddSecurity(security.symbol, security.name, security.periodicity),
              "add " + security.symbol);
        Check(writer.OpenPriceFileForWrite(security.symbol, true), "price file " + security.symbol);
        std::vector<PriceBar> bars;
        // Bar i closes at 10+i, with high and low one either side and volume 1000+i. AppendBars
        // still runs when there are no bars.
        for (int i = 0; i < security.bars; ++i) {
            const float close = 10.0f + static_cast<float>(i);
            bars.push_back(
                PriceBar{DayAfterFirst(i), close, close + 1, close - 1, close, 1000.0f + i, 0});
        }
        Check(writer.AppendBars(bars), "bars " + security.symbol);
        Check(writer.ClosePriceFile(), "close " + security.symbol);
        // 1050103 is DayAfterFirst(0), the first bar's date. With no bars, the entry keeps
        // whatever dates AddSecurity gave it.
        if (security.bars > 0)
            Check(writer.UpdateSecurityInfo(security.symbol, 1050103,
                                            DayAfterFirst(security.bars - 1), security.periodicity),
                  "dates " + security.symbol);
    }
    writer.Close();
}

std::vector<SecurityRecord> ReadEntries(const std::filesystem::path& directory) {
    RecordingPrompt prompt;
    StoreReader reader(prompt);
    std::vector<SecurityRecord> entries;
    if (reader.Open(directory) != Result::Ok) return entries;
    // Each NextSecurity call advances the reader, so entries come back in the store's order.
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        entries.push_back(reader.CurrentSecurity());
    }
    reader.Close();
    return entries;
}

std::vector<std::string> ReadSymbols(const std::filesystem::path& directory) {
    std::vector<std::string> symbols;
    for (const SecurityRecord& entry : ReadEntries(directory)) symbols.push_back(entry.symbol);
    return symbols;
}

std::vector<PriceBar> ReadBars(const std::filesystem::path& directory, const std::string& symbol) {
    RecordingPrompt prompt;
    StoreReader reader(prompt);
    std::vector<PriceBar> bars;
    if (reader.Open(directory) != Result::Ok) return bars;
    // An unknown symbol yields an empty vector rather than an error.
    if (reader.OpenPriceFileBySymbol(symbol) == Result::Ok) {
        while (reader.GetRemainingBars() > 0) {
            reader.ReadNextBar();
            bars.push_back(reader.CurrentBar());
        }
    }
    reader.Close();
    return bars;
}

}  // namespace corvane::test
