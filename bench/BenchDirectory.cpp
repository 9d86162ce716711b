/*
 * Builds benchmark fixtures and timing helpers: weekday bars with saw-tooth prices, a data
 * directory written byte by byte in the store's master, emaster, xmaster and price-file layouts, a
 * whole-folder read used as a timing baseline, and scratch folders that clean up after themselves.
 * WriteDataDirectory builds one price-file image and writes it under every security's number, so
 * all entries share the same bars and dates. Seconds and MedianSeconds time a callable with
 * steady_clock. ScratchDir empties its folder when constructed and removes it when destroyed.
 */
#include "bench/BenchDirectory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/CalendarDate.h"
#include "store/Coding.h"
#include "store/DirectoryFiles.h"
#include "store/IndexRecords.h"
#include "store/Layout.h"
#include "store/PriceFile.h"

namespace corvane::bench {
namespace {

namespace m = layout::master;
namespace e = layout::emaster;
namespace x = layout::xmaster;
namespace p = layout::price;

// Truncates any existing file, so a rewritten fixture never keeps tail bytes from a longer earlier
// one.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string Symbol(const std::string& prefix, int i) {
    return prefix + std::to_string(i);
}

std::vector<PriceBar> WeekdayBars(int count, std::int32_t first) {
    std::vector<PriceBar> bars;
    // Steps one calendar day at a time and skips days 0 and 6, stopping once `count` bars exist; a
    // count of zero or less gives an empty vector.
    for (std::int32_t d = first; static_cast<int>(bars.size()) < count; d = AddDays(d, 1)) {
        if (DayOfWeek(d) == 0 || DayOfWeek(d) == 6) continue;
        // The close cycles through 97 values: bar 0 closes at 10.0, bar 96 at 34.0, and bar 97 is
        // back at 10.0. Volume grows by one per bar from 100,000.
        const float close = 10.0f + static_cast<float>(bars.size() % 97) * 0.25f;
        bars.push_back({TruncateToInt(ToShortDate(d)), close, close + 1, close - 1, close,
                        1e5f + static_cast<float>(bars.size()), 0});
    }
    return bars;
}

void WriteDataDirectory(const std::filesystem::path& directory, const std::string& prefix,
                        int count, const std::vector<PriceBar>& bars, std::int32_t emptyDate) {
    std::filesystem::create_directories(directory);
    // Entries beyond the low cap go to XMASTER; with a cap of 255, 500 securities give 255 low and
    // 245 extended.
    const int low = std::min(count, m::kMaxLowEntries);
    const int extended = count - low;
    std::vector<std::uint8_t> master(m::kHeaderSize), emaster(e::kHeaderSize),
        xmaster(x::kHeaderSize);
    // The count and the highest number are both `low`, because low entries are numbered 1 to `low`
    // with no gaps.
    EncodeU16(master, m::kCount, static_cast<std::uint16_t>(low));
    EncodeU16(master, m::kHighestNumber, static_cast<std::uint16_t>(low));
    EncodeU16(emaster, e::kCount, static_cast<std::uint16_t>(low));
    EncodeU16(emaster, e::kHighestNumber, static_cast<std::uint16_t>(low));
    std::copy(x::kMagic.begin(), x::kMagic.end(), xmaster.begin());
    EncodeU32(xmaster, x::kCountCopy, static_cast<std::uint32_t>(extended));
    EncodeU32(xmaster, x::kCount, static_cast<std::uint32_t>(extended));
    EncodeU32(xmaster, x::kNextNumber, x::kFirstNumber + static_cast<std::uint32_t>(extended));

    const RecordLayout layout = RecordLayout::Standard();
    // Record 0 holds the header, so the bars fill records 1 to n and the stored count is n+1; for
    // example, 2,608 bars give 2,609 records.
    std::vector<std::uint8_t> prices((bars.size() + 1) * layout.RecordSize());
    EncodeU16(prices, p::kCount, static_cast<std::uint16_t>(bars.size() + 1));
    for (std::size_t k = 0; k < bars.size(); ++k)
        (void)layout.Encode(
            bars[k], std::span(prices).subspan((k + 1) * layout.RecordSize(), layout.RecordSize()));
    // Bars carry short dates and are turned back into YYYYMMDD. With no bars, both the first and
    // last dates are `emptyDate`.
    const std::int32_t first = bars.empty() ? emptyDate : ToLongDate(bars.front().date);
    const std::int32_t last = bars.empty() ? emptyDate : ToLongDate(bars.back().date);
    for (int i = 0; i < count; ++i) {
        const bool isLow = i < low;
        // Low entries are numbered from 1 and extended ones from 256. The number, together with
        // the extended flag, chooses the price file's name.
        const auto number = static_cast<std::uint16_t>(isLow ? i + 1 : 256 + (i - low));
        NewEntry entry{Symbol(prefix, i), Symbol(prefix, i), 'D', number, first, last};
        if (isLow) {
            // Only low entries have their dates changed to truncated short dates; XMASTER records
            // keep the YYYYMMDD dates from `entry`.
            entry.firstDate = TruncateToInt(ToShortDate(first));
            entry.lastDate = TruncateToInt(ToShortDate(last));
            const auto m1 = BuildMasterRecord(entry);
            const auto e1 = BuildEmasterRecord(entry);
            master.insert(master.end(), m1.begin(), m1.end());
            emaster.insert(emaster.end(), e1.begin(), e1.end());
        } else {
            const auto x1 = BuildXmasterRecord(entry);
            xmaster.insert(xmaster.end(), x1.begin(), x1.end());
        }
        WriteFile(directory / PriceFileName(number, !isLow), prices);
    }
    // The master files are written after the loop because their records are appended inside it.
    // MASTER and EMASTER are always written, even with headers alone; XMASTER only when extended
    // entries exist.
    WriteFile(directory / "MASTER", master);
    WriteFile(directory / "EMASTER", emaster);
    if (extended > 0) WriteFile(directory / "XMASTER", xmaster);
}

// Reads only the top level of `directory` and skips files that fail to open. The 1 MiB buffer is
// static, so repeated calls reuse it.
std::uint64_t ReadEveryFile(const std::filesystem::path& directory) {
    static std::vector<char> buffer(1 << 20);
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        if (file == nullptr) continue;
        std::size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += got;
        std::fclose(file);
    }
    return total;
}

// Uses steady_clock, so changes to the wall clock do not affect the timing.
double Seconds(const std::function<void()>& work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

double MedianSeconds(int runs, const std::function<void()>& work) {
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const auto began = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    // After sorting, index size/2 is taken: with 5 runs that is the third smallest, and with 4
    // runs it is index 2, the upper of the two middle values.
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

ScratchDir::ScratchDir(const std::string& name)
    : ScratchDir(std::filesystem::temp_directory_path(), name) {}

ScratchDir::ScratchDir(const std::filesystem::path& base, const std::string& name)
    : path_(base / ("corvane-bench-" + name)) {
    // Removes anything left by an earlier run first, so the fixture starts empty. Both calls throw
    // filesystem_error on failure.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // The error_code overload is used so that the destructor never throws.
    std::filesystem::remove_all(path_, error);
}

ConversionOptions EveryFieldOneFile() {
    ConversionOptions options = ConversionOptions::Defaults();
    // These flags must be set before BuildHeaderLine, so that the header line includes their
    // columns.
    options.symbol = options.periodicity = options.openInterest = true;
    options.singleFile = true;
    options.BuildHeaderLine();
    return options;
}

}  // namespace corvane::bench
