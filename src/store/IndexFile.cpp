/*
 * Wraps a StoreFile and addresses records by position, with record i starting at headerSize + i *
 * recordSize. Counts are derived from the file size, so that a count read from a header can be
 * checked against the records actually present.
 */
#include "store/IndexFile.h"

#include <algorithm>

namespace corvane {

IndexFile::IndexFile(std::size_t headerSize, std::size_t recordSize)
    : headerSize_(headerSize), recordSize_(recordSize) {}

bool IndexFile::Open(const std::filesystem::path& path, StoreFile::Mode mode) {
    return file_.Open(path, mode);
}

std::uint32_t IndexFile::RecordsPresent() {
    const std::uint64_t size = file_.Size();
    // A file no longer than its header holds no records, and this check also keeps the unsigned
    // subtraction from wrapping. A trailing partial record is dropped by the division: with a
    // header of 53, records of 65 and a size of 200, the result is 147 / 65 = 2.
    if (size <= headerSize_) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((size - headerSize_) / recordSize_, UINT32_MAX));
}

std::uint32_t IndexFile::ClampCount(std::int64_t storedCount) {
    const std::uint32_t present = RecordsPresent();
    // A bad count is replaced by the number present rather than rejected. For example, a stored 10
    // with 4 records present gives 4, and so does -1.
    if (storedCount < 0 || storedCount > present) return present;
    return static_cast<std::uint32_t>(storedCount);
}

bool IndexFile::ReadHeader(std::span<std::uint8_t> header) {
    return file_.ReadAt(0, header);
}

bool IndexFile::ReadRecord(std::uint32_t index, std::span<std::uint8_t> record) {
    return file_.ReadAt(OffsetOf(index), record);
}

bool IndexFile::ReadRecords(std::uint32_t first, std::uint32_t count,
                            std::vector<std::uint8_t>& records) {
    // The buffer is sized first so that the read fills exactly `count` records.
    records.resize(static_cast<std::size_t>(count) * recordSize_);
    return file_.ReadAt(OffsetOf(first), records);
}

void IndexFile::Rewind() {
    // Seeking past the header means the first ReadNextRecord returns record 0.
    file_.Seek(headerSize_);
}

bool IndexFile::ReadNextRecord(std::span<std::uint8_t> record) {
    return file_.ReadNext(record);
}

std::uint64_t IndexFile::OffsetOf(std::uint32_t index) const {
    // The index is widened before the multiply so that large positions do not overflow 32 bits.
    return headerSize_ + static_cast<std::uint64_t>(index) * recordSize_;
}

}  // namespace corvane
