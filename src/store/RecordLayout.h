#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "store/PriceBar.h"

namespace corvane {

// Which fields the records of one price file hold, as its index entry
// declares them: a bit set whose fields are stored, four bytes each, in the
// order date, time, open, high, low, close, volume, open interest. MetaStock
// writes five fields (date, high, low, close, volume), six (and open), seven
// (and open interest) and, for intraday data, eight (and time). A price
// file's header is as long as one of its records.
class RecordLayout {
public:
    enum Field : std::uint8_t {
        kDate = 0x01,
        kHigh = 0x02,
        kLow = 0x04,
        kClose = 0x08,
        kVolume = 0x10,
        kOpen = 0x20,
        kOpenInterest = 0x40,
        kTime = 0x80,
    };

    // Seven fields: what Corvane writes for every new security.
    static constexpr RecordLayout Standard() { return RecordLayout(0x7F); }
    // The layout a field count alone declares (5 to 8): its first `count` bits.
    static std::optional<RecordLayout> FromCount(int count);
    // A bit set that holds the date and five to eight fields.
    static std::optional<RecordLayout> FromBits(std::uint8_t bits);

    std::uint8_t Bits() const { return bits_; }
    int FieldCount() const;
    std::size_t RecordSize() const { return 4 * static_cast<std::size_t>(FieldCount()); }
    bool Has(Field field) const { return (bits_ & field) != 0; }
    bool HasTime() const { return Has(kTime); }
    // "date, open, high, low, close, volume": the fields in record order.
    std::string Describe() const;

    // Fields the record lacks read as 0; date and time are cut to whole numbers.
    PriceBar Decode(std::span<const std::uint8_t> record) const;
    // Writes the fields the layout holds into `record` (RecordSize() bytes);
    // the others are dropped. False for a value MBF cannot hold.
    bool Encode(const PriceBar& bar, std::span<std::uint8_t> record) const;

    bool operator==(const RecordLayout&) const = default;

private:
    explicit constexpr RecordLayout(std::uint8_t bits) : bits_(bits) {}
    std::uint8_t bits_;
};

}  // namespace corvane
