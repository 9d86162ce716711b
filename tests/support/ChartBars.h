#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CalendarDate.h"
#include "store/Coding.h"
#include "store/PriceBar.h"
#include "store/StoreWriter.h"
#include "support/FixedClock.h"
#include "support/RecordingPrompt.h"

namespace corvane::test {

// `count` weekday bars from `first` (YYYYMMDD), stored as CYYMMDD, whose
// prices wander up and down (every bar its own high and low) and whose
// volume grows with the bar, or stays 0.
inline std::vector<PriceBar> WanderingBars(int count, std::int32_t first, bool volume = true) {
    std::vector<PriceBar> bars;
    for (std::int32_t date = first; static_cast<int>(bars.size()) < count;
         date = AddDays(date, 1)) {
        if (DayOfWeek(date) == 0 || DayOfWeek(date) == 6) continue;
        const int i = static_cast<int>(bars.size());
        const float close = 50.0f + static_cast<float>((i * 37) % 101) * 0.25f;
        const float open = close + static_cast<float>((i * 7) % 5 - 2) * 0.5f;
        bars.push_back({TruncateToInt(ToShortDate(date)), open,
                        std::max(open, close) + 1.0f + static_cast<float>(i % 3),
                        std::min(open, close) - 1.0f - static_cast<float>(i % 4), close,
                        volume ? 1000.0f + static_cast<float>(i) : 0.0f, 0});
    }
    return bars;
}

// Adds one security holding `bars` to a data directory, creating it first
// when it is not one yet; false when the store refused.
inline bool AddChartSecurity(const std::filesystem::path& directory, const std::string& symbol,
                             char periodicity, const std::vector<PriceBar>& bars) {
    RecordingPrompt prompt;
    FixedClock clock;
    StoreWriter writer(prompt, clock);
    if (!std::filesystem::exists(directory / "EMASTER") &&
        writer.CreateDirectory(directory) != Result::Ok)
        return false;
    if (writer.Open(directory) != Result::Ok) return false;
    const bool added =
        bars.empty()
            ? writer.AddSecurity(symbol, symbol + " Inc", periodicity) == Result::Ok
            : writer.AddSecurityWithBars(symbol, symbol + " Inc", periodicity, bars) == Result::Ok;
    writer.Close();
    return added;
}

}  // namespace corvane::test
