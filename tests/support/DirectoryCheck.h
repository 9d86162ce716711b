#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// An independent judge of a data directory, reading the bytes itself: every
// inconsistency it finds, one line each; empty for a sound directory. It
// checks that MASTER and EMASTER list the same securities in the same order
// with the same file numbers, that header counts match the file sizes, that
// every entry's price file is there with as many bars as its header says, in
// records of its entry's layout (on which MASTER and EMASTER agree), and that
// the entry's dates equal its first and last bar, that no two entries share a
// file number, that no price file is left without an entry, and that no
// unfinished change (a CORVANE.INTENT that is not empty, *.corvane-new) is
// left behind.
std::vector<std::string> CheckDirectory(const std::filesystem::path& directory);

// Record layouts are read as readers that go by MASTER read them: a low
// entry's fields are the first N bits of the set (date, high, low, close,
// volume, open, open interest, time) for MASTER's field count N, an extended
// entry's the bit set of its XMASTER record; fields stand in a record in the
// order date, time, open, high, low, close, volume, open interest.

// The raw bar records of every security, by symbol.
using BarRecords = std::map<std::string, std::vector<std::vector<std::uint8_t>>>;
BarRecords ReadAllBars(const std::filesystem::path& directory);

// The directory as a program that knows nothing of Corvane's intent record
// reads it at any moment: every entry in index order (a symbol may appear
// twice) with the raw records its price file's header counts. `problems`
// gets what would stop such a program: an index or price file that counts
// more records than it holds, an entry whose price file is missing.
std::vector<std::pair<std::string, std::vector<std::vector<std::uint8_t>>>> ReadAsOthersDo(
    const std::filesystem::path& directory, std::vector<std::string>& problems);

// One bar as this reader decodes it: the fields its entry's layout holds, 0
// for the others; the date as YYYYMMDD, the time as HHMMSS.
struct DecodedBar {
    std::int64_t date = 0;
    std::int64_t time = 0;
    float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
    bool operator==(const DecodedBar&) const = default;
};
// Every bar the header of each security's price file counts, by symbol.
std::map<std::string, std::vector<DecodedBar>> DecodeAllBars(
    const std::filesystem::path& directory);

}  // namespace corvane::test
