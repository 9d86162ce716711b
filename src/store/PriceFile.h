#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "store/Coding.h"
#include "store/Layout.h"
#include "store/PriceBar.h"
#include "store/RecordLayout.h"
#include "store/StoreFile.h"

namespace corvane {

// The bars a price file of `size` bytes holds by its header (`header`, at
// least the count field, or empty when it could not be read), in records of
// `recordSize` bytes after a header as long: the count field, trusted only
// as far as whole records are present.
int CountedBars(std::span<const std::uint8_t> header, std::uint64_t size, std::size_t recordSize);

// Every bar of the price file at `path`, whose records are in `layout`, read
// in one read. False, with no bars, when the file cannot be opened or read.
[[nodiscard]] bool ReadPriceFile(const std::filesystem::path& path, RecordLayout layout,
                                 std::vector<PriceBar>& bars);

// The empty price file of a new security: a header that counts no bars.
std::vector<std::uint8_t> EmptyPriceFile(RecordLayout layout);
// A whole price file holding `bars`; none when they are more than a file
// holds or one cannot be encoded.
std::optional<std::vector<std::uint8_t>> PriceFileHolding(RecordLayout layout,
                                                          std::span<const PriceBar> bars);

// One open price file: header, bar count and bar access.
class PriceFile {
public:
    // Opens an existing file whose records are in `layout`. The bar count
    // comes from the header, trusted only as far as whole records are present.
    [[nodiscard]] bool Open(const std::filesystem::path& path, StoreFile::Mode mode,
                            RecordLayout layout);
    // Creates a file that does not exist yet and writes the empty header.
    [[nodiscard]] bool Create(const std::filesystem::path& path, RecordLayout layout);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    [[nodiscard]] bool Sync() { return file_.Sync(); }
    [[nodiscard]] bool CopyPermissionsFrom(const std::filesystem::path& other) {
        return file_.CopyPermissionsFrom(other);
    }

    RecordLayout Layout() const { return layout_; }
    int BarCount() const { return barCount_; }
    int RemainingBars() const { return remaining_; }
    // Reads the next bar in file order; false, bar untouched, when none is left.
    [[nodiscard]] bool ReadNextBar(PriceBar& bar) {
        if (remaining_ <= 0) return false;
        --remaining_;
        std::array<std::uint8_t, kLargestRecord> record;
        const std::span bytes = std::span(record).first(layout_.RecordSize());
        if (!file_.ReadNext(bytes)) return false;
        bar = layout_.Decode(bytes);
        return true;
    }

    // Refused (false, file unchanged) for an unencodable value or a full file.
    [[nodiscard]] bool Append(const PriceBar& bar);
    // Appends in one write, then updates the count once. Bars MBF cannot hold
    // and bars past the file's capacity are left out; false when any was.
    [[nodiscard]] bool AppendMany(std::span<const PriceBar> bars);
    // Refused (false, file unchanged) for an unencodable value or a file with no bars.
    [[nodiscard]] bool OverwriteLast(const PriceBar& bar);
    // Cuts off bytes past the counted bars: records an append wrote before a
    // crash stopped it from counting them.
    [[nodiscard]] bool DropUncountedTail();
    std::optional<std::int32_t> FirstBarDate();
    std::optional<std::int32_t> LastBarDate();

private:
    static constexpr std::size_t kLargestRecord = 32;

    std::optional<std::int32_t> DateOfBar(int index);
    std::uint64_t OffsetOf(int index) const;

    StoreFile file_;
    RecordLayout layout_ = RecordLayout::Standard();
    int barCount_ = 0;
    int remaining_ = 0;
};

}  // namespace corvane
