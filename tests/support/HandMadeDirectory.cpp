/*
 * Writes index and price files byte by byte, independently of the store, so tests control every
 * byte of a directory. WriteHandMadeDirectory numbers low entries from 1 into MASTER, EMASTER and
 * F<n>.DAT, and extended entries from 256 into XMASTER and F<n>.MWD. PriceFile builds each price
 * file from the entry's bars. DistinctBars makes bars whose fields all differ, and AsStored zeroes
 * what a layout drops, so expected bars can be compared with decoded ones.
 */
#include "support/HandMadeDirectory.h"

#include <bit>
#include <chrono>
#include <cstring>

#include "support/TempDir.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(Bytes& b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutText(Bytes& b, std::size_t at, std::size_t width, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}
// Microsoft Binary Format: the IEEE single's mantissa and sign, its exponent plus 2.
void PutMbf(Bytes& b, std::size_t at, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Zero of either sign becomes the all-zero word, which reads back as 0. Example: 1.0f is
    // 0x3F800000; its exponent 0x7F plus 2 is 0x81, giving 0x81000000.
    if ((bits & 0x7FFFFFFF) == 0) return PutU32(b, at, 0);
    const std::uint32_t exponent = ((bits >> 23) & 0xFF) + 2;
    PutU32(b, at, (exponent << 24) | ((bits >> 31) << 23) | (bits & 0x7FFFFF));
}
void PutIeee(Bytes& b, std::size_t at, float value) {
    PutU32(b, at, std::bit_cast<std::uint32_t>(value));
}
// YYYYMMDD to CYYMMDD: 20050103 becomes 1050103, the form written into price files, MASTER and
// EMASTER.
std::int64_t Short(std::int64_t date) {
    return date - 19'000'000;
}

// Record 0 stays zero except the count at offset 2, which includes itself, so three bars give 4.
// Each bar fills only the fields its set holds, in kOrder positions, e.g. 28 bytes a record for
// seven fields.
Bytes PriceFile(const HandMadeEntry& entry) {
    constexpr unsigned kOrder[] = {0x01, 0x80, 0x20, 0x02, 0x04, 0x08, 0x10, 0x40};
    const std::size_t size = 4 * static_cast<std::size_t>(std::popcount(entry.fields));
    Bytes file((entry.bars.size() + 1) * size, 0);
    PutU16(file, 2, static_cast<unsigned>(entry.bars.size() + 1));
    for (std::size_t k = 0; k < entry.bars.size(); ++k) {
        const DecodedBar& bar = entry.bars[k];
        const float values[] = {static_cast<float>(Short(bar.date)),
                                static_cast<float>(bar.time),
                                bar.open,
                                bar.high,
                                bar.low,
                                bar.close,
                                bar.volume,
                                bar.openInterest};
        std::size_t at = (k + 1) * size;
        for (int i = 0; i < 8; ++i)
            if (entry.fields & kOrder[i]) {
                PutMbf(file, at, values[i]);
                at += 4;
            }
    }
    return file;
}

// An entry without bars is still dated 20050103 first and last, so its index dates are valid.
std::int64_t FirstDate(const HandMadeEntry& entry) {
    return entry.bars.empty() ? 20050103 : entry.bars.front().date;
}
std::int64_t LastDate(const HandMadeEntry& entry) {
    return entry.bars.empty() ? 20050103 : entry.bars.back().date;
}

}  // namespace

void WriteHandMadeDirectory(const std::filesystem::path& directory,
                            const std::vector<HandMadeEntry>& low,
                            const std::vector<HandMadeEntry>& extended) {
    std::filesystem::create_directories(directory);
    // Record 0 of each index is its header, holding the entry count at offsets 0 and 2.
    Bytes master(53 * (low.size() + 1), 0), emaster(192 * (low.size() + 1), 0);
    PutU16(master, 0, static_cast<unsigned>(low.size()));
    PutU16(master, 2, static_cast<unsigned>(low.size()));
    PutU16(emaster, 0, static_cast<unsigned>(low.size()));
    PutU16(emaster, 2, static_cast<unsigned>(low.size()));
    for (std::size_t i = 0; i < low.size(); ++i) {
        const HandMadeEntry& entry = low[i];
        const auto number = static_cast<unsigned>(i + 1);
        const int fields = std::popcount(entry.fields);
        const std::size_t m = 53 * (i + 1), e = 192 * (i + 1);
        master[m] = static_cast<std::uint8_t>(number);
        master[m + 1] = 0x65;
        // MASTER gets the record length and field count, EMASTER the count and the bit set, so
        // DirectoryCheck's layout checks agree.
        master[m + 3] = static_cast<std::uint8_t>(4 * fields);
        master[m + 4] = static_cast<std::uint8_t>(fields);
        PutText(master, m + 7, 16, entry.name);
        // MASTER dates are shortened MBF singles and EMASTER's are shortened IEEE singles.
        PutMbf(master, m + 25, static_cast<float>(Short(FirstDate(entry))));
        PutMbf(master, m + 29, static_cast<float>(Short(LastDate(entry))));
        master[m + 33] = static_cast<std::uint8_t>(entry.periodicity);
        PutText(master, m + 36, 14, entry.symbol);
        master[m + 50] = 0x20;
        master[m + 51] = 0x20;
        PutU16(emaster, e + 2, number);
        emaster[e + 6] = static_cast<std::uint8_t>(fields);
        emaster[e + 7] = entry.fields;
        emaster[e + 9] = 0x20;
        PutText(emaster, e + 11, 14, entry.symbol);
        PutText(emaster, e + 32, 16, entry.name);
        emaster[e + 60] = static_cast<std::uint8_t>(entry.periodicity);
        PutIeee(emaster, e + 64, static_cast<float>(Short(FirstDate(entry))));
        PutIeee(emaster, e + 72, static_cast<float>(Short(LastDate(entry))));
        WriteBytes(directory / ("F" + std::to_string(number) + ".DAT"), PriceFile(entry));
    }
    WriteBytes(directory / "MASTER", master);
    WriteBytes(directory / "EMASTER", emaster);
    if (extended.empty()) return;
    Bytes xmaster(150 * (extended.size() + 1), 0);
    const std::uint8_t magic[] = {0x5D, 0xFE, 0x58, 0x4D, 0x8B, 0x02};
    std::memcpy(xmaster.data(), magic, sizeof magic);
    // The count goes in at both 10 and 14. Offset 18 gets 256 plus the count, one past the last
    // file number written.
    PutU32(xmaster, 10, static_cast<std::uint32_t>(extended.size()));
    PutU32(xmaster, 14, static_cast<std::uint32_t>(extended.size()));
    PutU32(xmaster, 18, static_cast<std::uint32_t>(256 + extended.size()));
    for (std::size_t i = 0; i < extended.size(); ++i) {
        const HandMadeEntry& entry = extended[i];
        const auto number = static_cast<unsigned>(256 + i);
        const std::size_t x = 150 * (i + 1);
        xmaster[x] = 0x01;
        PutText(xmaster, x + 1, 14, entry.symbol);
        PutText(xmaster, x + 16, 29, entry.name);
        xmaster[x + 62] = static_cast<std::uint8_t>(entry.periodicity);
        PutU16(xmaster, x + 65, number);
        xmaster[x + 70] = entry.fields;
        // The long first date fills all three slots, so the choice between 104 and 108 cannot
        // change it.
        for (const std::size_t at : {80u, 104u, 108u})
            PutU32(xmaster, x + at, static_cast<std::uint32_t>(FirstDate(entry)));
        PutU32(xmaster, x + 116, static_cast<std::uint32_t>(LastDate(entry)));
        WriteBytes(directory / ("F" + std::to_string(number) + ".MWD"), PriceFile(entry));
    }
    WriteBytes(directory / "XMASTER", xmaster);
}

// Steps a calendar day at a time from firstDate. Untimed, each bar takes the next calendar day;
// timed, three bars share each day.
std::vector<DecodedBar> DistinctBars(int count, std::int64_t firstDate, bool timed) {
    using namespace std::chrono;
    sys_days day = year_month_day{year{static_cast<int>(firstDate / 10000)},
                                  month{static_cast<unsigned>(firstDate / 100 % 100)},
                                  std::chrono::day{static_cast<unsigned>(firstDate % 100)}};
    const std::int64_t times[] = {93000, 120000, 160000};
    std::vector<DecodedBar> bars;
    for (int k = 0; k < count; ++k) {
        // Timed, k = 0, 1 and 2 share the first day and k = 3 starts the next. Example for k = 2:
        // open 12.25, high 14.25, low 11.25, close 12.75, volume 1020, open interest 502.
        if (k > 0 && (!timed || k % 3 == 0)) day += days{1};
        const year_month_day date{day};
        const float open = 10.25f + static_cast<float>(k);
        bars.push_back({static_cast<int>(date.year()) * 10000LL +
                            static_cast<unsigned>(date.month()) * 100 +
                            static_cast<unsigned>(date.day()),
                        timed ? times[k % 3] : 0, open, open + 2, open - 1, open + 0.5f,
                        1000.0f + 10.0f * static_cast<float>(k), 500.0f + static_cast<float>(k)});
    }
    return bars;
}

// The date is always kept; any other field whose bit is missing reads 0, as DecodeRecord returns
// it.
std::vector<DecodedBar> AsStored(std::vector<DecodedBar> bars, std::uint8_t fields) {
    for (DecodedBar& bar : bars) {
        if (!(fields & 0x80)) bar.time = 0;
        if (!(fields & 0x20)) bar.open = 0;
        if (!(fields & 0x02)) bar.high = 0;
        if (!(fields & 0x04)) bar.low = 0;
        if (!(fields & 0x08)) bar.close = 0;
        if (!(fields & 0x10)) bar.volume = 0;
        if (!(fields & 0x40)) bar.openInterest = 0;
    }
    return bars;
}

}  // namespace corvane::test
