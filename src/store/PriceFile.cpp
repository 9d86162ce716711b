/*
 * Reads and writes price files: a header as long as one record, whose signed 16-bit field at
 * offset 2 holds the bar count plus one, then fixed-size records in the entry's RecordLayout.
 * Every reader here settles the bar count through CountedBars. PriceFile keeps one file open with
 * its count and a read cursor. It writes each record before the count that covers it, so a failed
 * write leaves only uncounted bytes, which DropUncountedTail cuts off.
 */
#include "store/PriceFile.h"

#include <algorithm>
#include <vector>

#include "platform/NativeFile.h"
#include "store/Coding.h"

namespace corvane {
namespace {

namespace p = layout::price;

}  // namespace

// The count field, read as signed, wins only when it is 0 or more and no larger than the whole
// records after the header. Example with 28-byte records and 313 bytes: (313 - 28) / 28 = 10
// present. A field of 8 gives 7 bars; a field of 20 or of 0 gives 10.
int CountedBars(std::span<const std::uint8_t> header, std::uint64_t size, std::size_t recordSize) {
    const auto present = static_cast<int>(std::min<std::uint64_t>(
        size < recordSize ? 0 : (size - recordSize) / recordSize, p::kMaxRecords + 1));
    if (header.size() < p::kCount + 2) return present;
    const int declared = static_cast<std::int16_t>(DecodeU16(header, p::kCount)) - 1;
    return (declared < 0 || declared > present) ? present : declared;
}

std::vector<std::uint8_t> EmptyPriceFile(RecordLayout layout) {
    std::vector<std::uint8_t> header(layout.RecordSize(), 0);
    EncodeU16(header, p::kCount, 1);
    return header;
}

// Checking the size first keeps bars.size() + 1 within the count field. Bar i lands at (i + 1)
// records, after the header.
std::optional<std::vector<std::uint8_t>> PriceFileHolding(RecordLayout layout,
                                                          std::span<const PriceBar> bars) {
    if (bars.size() > static_cast<std::size_t>(p::kMaxRecords)) return std::nullopt;
    const std::size_t recordSize = layout.RecordSize();
    std::vector<std::uint8_t> bytes = EmptyPriceFile(layout);
    bytes.resize(recordSize * (bars.size() + 1));
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (!layout.Encode(bars[i], std::span(bytes).subspan(recordSize * (i + 1), recordSize)))
            return std::nullopt;
    EncodeU16(bytes, p::kCount, static_cast<std::uint16_t>(bars.size() + 1));
    return bytes;
}

bool ReadPriceFile(const std::filesystem::path& path, RecordLayout layout,
                   std::vector<PriceBar>& bars) {
    // One buffer per thread: a conversion reads thousands of files in a row.
    thread_local std::vector<std::uint8_t> bytes;
    const std::size_t recordSize = layout.RecordSize();
    NativeFile file;
    const auto size = file.Open(path, NativeFile::Mode::Read) ? file.Size() : std::nullopt;
    // Bytes past the largest count a header can state are never bars.
    const std::uint64_t largest = recordSize * (p::kMaxRecords + 2);
    // A longer file is read only up to `largest`, and CountedBars takes that capped length as the
    // file size.
    bytes.resize(static_cast<std::size_t>(std::min(size.value_or(0), largest)));
    bars.clear();
    if (!size || !file.ReadAt(0, bytes)) return false;
    const auto count = static_cast<std::size_t>(CountedBars(bytes, bytes.size(), recordSize));
    bars.resize(count);
    const std::span all(bytes);
    for (std::size_t i = 0; i < count; ++i)
        bars[i] = layout.Decode(all.subspan((i + 1) * recordSize, recordSize));
    return true;
}

// A file shorter than the four header bytes gets an empty span and is counted from whole records
// alone. The Seek puts ReadNextBar's sequential reads at bar 0, and remaining_ stops them at the
// counted bars.
bool PriceFile::Open(const std::filesystem::path& path, StoreFile::Mode mode, RecordLayout layout) {
    Close();
    if (!file_.Open(path, mode)) return false;
    layout_ = layout;
    std::array<std::uint8_t, p::kCount + 2> header{};
    const bool headerRead = file_.ReadAt(0, header);
    barCount_ = CountedBars(
        headerRead ? std::span<const std::uint8_t>(header) : std::span<const std::uint8_t>(),
        file_.Size(), layout_.RecordSize());
    remaining_ = barCount_;
    file_.Seek(layout_.RecordSize());
    return true;
}

bool PriceFile::Create(const std::filesystem::path& path, RecordLayout layout) {
    Close();
    if (!file_.Open(path, StoreFile::Mode::CreateNew)) return false;
    layout_ = layout;
    if (!file_.WriteAt(0, EmptyPriceFile(layout))) {
        Close();
        return false;
    }
    barCount_ = remaining_ = 0;
    return true;
}

void PriceFile::Close() {
    file_.Close();
    barCount_ = remaining_ = 0;
}

// Example: with 10 bars the record goes at OffsetOf(10) and the count field becomes 12; if that
// second write fails, barCount_ stays 10. remaining_ is untouched, so ReadNextBar never hands out
// appended bars.
bool PriceFile::Append(const PriceBar& bar) {
    if (!IsOpen() || barCount_ >= p::kMaxRecords) return false;
    std::array<std::uint8_t, kLargestRecord> buffer{};
    const std::span record = std::span(buffer).first(layout_.RecordSize());
    if (!layout_.Encode(bar, record)) return false;
    // The record goes first: if the count cannot be written after it, the
    // file still reads as it did.
    if (!file_.WriteAt(OffsetOf(barCount_), record)) return false;
    std::array<std::uint8_t, 2> count{};
    EncodeU16(count, 0, static_cast<std::uint16_t>(barCount_ + 2));
    if (!file_.WriteAt(p::kCount, count)) return false;
    ++barCount_;
    return true;
}

// A refused bar does not advance `added`, so the next bar is encoded into its slot and the block
// stays contiguous. Example: at 32765 bars with three new ones, the first becomes bar 32766 and
// the others hit the capacity check. The count field becomes 32767 and the result is false.
bool PriceFile::AppendMany(std::span<const PriceBar> bars) {
    if (!IsOpen()) return false;
    const std::size_t recordSize = layout_.RecordSize();
    std::vector<std::uint8_t> records(bars.size() * recordSize);
    int added = 0;
    bool allAdded = true;
    for (const PriceBar& bar : bars) {
        const auto record =
            std::span(records).subspan(static_cast<std::size_t>(added) * recordSize, recordSize);
        if (barCount_ + added >= p::kMaxRecords || !layout_.Encode(bar, record)) {
            allAdded = false;
            continue;
        }
        ++added;
    }
    // Nothing is written: true for an empty span, false when every bar was refused.
    if (added == 0) return allAdded;
    records.resize(static_cast<std::size_t>(added) * recordSize);
    std::array<std::uint8_t, 2> count{};
    EncodeU16(count, 0, static_cast<std::uint16_t>(barCount_ + added + 1));
    if (!file_.WriteAt(OffsetOf(barCount_), records) || !file_.WriteAt(p::kCount, count))
        return false;
    barCount_ += added;
    return allAdded;
}

bool PriceFile::OverwriteLast(const PriceBar& bar) {
    if (!IsOpen() || barCount_ == 0) return false;
    std::array<std::uint8_t, kLargestRecord> buffer{};
    const std::span record = std::span(buffer).first(layout_.RecordSize());
    return layout_.Encode(bar, record) && file_.WriteAt(OffsetOf(barCount_ - 1), record);
}

// A closed file counts as done. Example: 10 bars of 28 bytes end at 308; a 336-byte file is cut to
// 308, and a shorter one is left.
bool PriceFile::DropUncountedTail() {
    const std::uint64_t end = OffsetOf(barCount_);
    return !IsOpen() || file_.Size() <= end || file_.Truncate(end);
}

std::optional<std::int32_t> PriceFile::FirstBarDate() {
    return DateOfBar(0);
}

std::optional<std::int32_t> PriceFile::LastBarDate() {
    return DateOfBar(barCount_ - 1);
}

// Only the first four bytes are read, because every layout that FromCount, FromBits or Standard
// makes holds the date as its first field. LastBarDate on a file with no bars asks for index -1
// and gets nothing here.
std::optional<std::int32_t> PriceFile::DateOfBar(int index) {
    if (!IsOpen() || index < 0 || index >= barCount_) return std::nullopt;
    std::array<std::uint8_t, 4> date{};
    if (!file_.ReadAt(OffsetOf(index), date)) return std::nullopt;
    return TruncateToInt(MbfToIeee(DecodeU32(date, 0)));
}

std::uint64_t PriceFile::OffsetOf(int index) const {
    return static_cast<std::uint64_t>(index + 1) * layout_.RecordSize();
}

}  // namespace corvane
