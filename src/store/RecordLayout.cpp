/*
 * Converts between a field bit set and price records whose fields are four-byte MBF words. kOrder
 * fixes the record order, and kNames labels it by position. FromCount and FromBits validate a
 * layout; Decode and Encode walk kOrder, taking or giving one word per field the layout holds.
 */
#include "store/RecordLayout.h"

#include <bit>

#include "store/Coding.h"

namespace corvane {
namespace {

// Record order, with each field's place in the values below.
constexpr RecordLayout::Field kOrder[] = {
    RecordLayout::kDate, RecordLayout::kTime,  RecordLayout::kOpen,   RecordLayout::kHigh,
    RecordLayout::kLow,  RecordLayout::kClose, RecordLayout::kVolume, RecordLayout::kOpenInterest};
constexpr const char* kNames[] = {"date", "time",  "open",   "high",
                                  "low",  "close", "volume", "open interest"};

// Count layouts take the bits in their numeric order: date, high, low,
// close, volume, open, open interest, time.
constexpr int kMinFields = 5;
constexpr int kMaxFields = 8;

}  // namespace

// Example: 5 gives 0xFF >> 3 = 0x1F (date, high, low, close, volume); 6 adds open (0x3F), 7 adds
// open interest (0x7F) and 8 adds time (0xFF).
std::optional<RecordLayout> RecordLayout::FromCount(int count) {
    if (count < kMinFields || count > kMaxFields) return std::nullopt;
    return RecordLayout(static_cast<std::uint8_t>(0xFFu >> (8 - count)));
}

// Example: 0x3E has five bits but no date, so it is refused.
std::optional<RecordLayout> RecordLayout::FromBits(std::uint8_t bits) {
    const int count = std::popcount(bits);
    if (!(bits & kDate) || count < kMinFields || count > kMaxFields) return std::nullopt;
    return RecordLayout(bits);
}

int RecordLayout::FieldCount() const {
    return std::popcount(bits_);
}

std::string RecordLayout::Describe() const {
    std::string text;
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
        if (!Has(kOrder[i])) continue;
        if (!text.empty()) text += ", ";
        text += kNames[i];
    }
    return text;
}

// The fast path maps words 0 to 6 of the 0x7F layout, stored as date, open, high, low, close,
// volume and open interest, straight into PriceBar's order; time stays 0. Other layouts fill
// `values` by kOrder position. A 0x1F record's five words land at date, high, low, close and
// volume, and open reads 0.
PriceBar RecordLayout::Decode(std::span<const std::uint8_t> record) const {
    auto field = [&](std::size_t i) { return MbfToIeee(DecodeU32(record, 4 * i)); };
    // Seven fields are nearly every file there is: read them without the walk.
    if (bits_ == Standard().bits_)
        return PriceBar{
            TruncateToInt(field(0)), field(1), field(2), field(3), field(4), field(5), field(6)};
    float values[std::size(kOrder)] = {};
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(kOrder); ++i)
        if (Has(kOrder[i])) values[i] = field(next++);
    PriceBar bar{
        TruncateToInt(values[0]), values[2], values[3], values[4], values[5], values[6], values[7]};
    bar.time = TruncateToInt(values[1]);
    return bar;
}

// Date and time pass through float; a CYYMMDD date such as 1240101 is below 2^24 and so is exact.
// When a value is refused, the fields before it are already in `record`.
bool RecordLayout::Encode(const PriceBar& bar, std::span<std::uint8_t> record) const {
    const float values[] = {static_cast<float>(bar.date),
                            static_cast<float>(bar.time),
                            bar.open,
                            bar.high,
                            bar.low,
                            bar.close,
                            bar.volume,
                            bar.openInterest};
    std::size_t offset = 0;
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
        if (!Has(kOrder[i])) continue;
        const auto word = IeeeToMbf(values[i]);
        if (!word) return false;
        EncodeU32(record, offset, *word);
        offset += 4;
    }
    return true;
}

}  // namespace corvane
