#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DirectoryCheck.h"

namespace corvane::test {

// Field sets as MetaStock declares them.
inline constexpr std::uint8_t kFiveFields = 0x1F;   // date, high, low, close, volume
inline constexpr std::uint8_t kSixFields = 0x3F;    // and open
inline constexpr std::uint8_t kSevenFields = 0x7F;  // and open interest
inline constexpr std::uint8_t kEightFields = 0xFF;  // and time (intraday)

struct HandMadeEntry {
    std::string symbol;
    std::string name;
    std::uint8_t fields = kSevenFields;
    std::vector<DecodedBar> bars;  // fields the layout lacks are not written
    char periodicity = 'D';
};

// A data directory written byte by byte as MetaStock writes one, without the
// store's code: the low entries in MASTER (field count and record length)
// and EMASTER (count and bit set), F1.DAT on; the extended ones in XMASTER
// (bit set), F256.MWD on; each entry dated by its first and last bar.
void WriteHandMadeDirectory(const std::filesystem::path& directory,
                            const std::vector<HandMadeEntry>& low,
                            const std::vector<HandMadeEntry>& extended = {});

// `count` daily bars from `firstDate` (YYYYMMDD, a weekday run), each field
// its own value, so a field read from the wrong place shows; with a time,
// three bars a day at 09:30, 12:00 and 16:00.
std::vector<DecodedBar> DistinctBars(int count, std::int64_t firstDate, bool timed = false);

// The bars as a layout holds them: fields it lacks read 0.
std::vector<DecodedBar> AsStored(std::vector<DecodedBar> bars, std::uint8_t fields);

}  // namespace corvane::test
