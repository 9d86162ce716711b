/*
 * Tests the low-level codings in store/Coding.h. These are the conversion between IEEE floats and
 * four-byte MBF words, the short and long integer date forms, and float truncation that cannot
 * overflow. They also include fixed-width text fields and Latin-1 case folding. The MBF tests pin
 * known encodings, round-trip random normal floats, and check which floats the encoder refuses and
 * which words decode to zero.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "store/Coding.h"
#include "store/DirectoryFiles.h"

namespace corvane {
namespace {

// Packs four bytes into a word, b0 lowest and b3 highest. b3 is widened before the shift by 24, so
// a byte of 0x80 or more cannot shift into the sign bit of an int.
std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return b0 | (b1 << 8) | (b2 << 16) | (static_cast<std::uint32_t>(b3) << 24);
}

TEST(MbfTest, KnownEncodingsAndBack) {
    struct Case {
        float value;
        std::uint32_t word;
    };
    // Each case is checked in both directions, so encoder and decoder are tied to the same words.
    const Case cases[] = {
        {1.0f, Word(0x00, 0x00, 0x00, 0x81)},
        {1.5f, Word(0x00, 0x00, 0x40, 0x81)},
        {10.0f, Word(0x00, 0x00, 0x20, 0x84)},
        {-2.5f, Word(0x00, 0x00, 0xA0, 0x82)},
        {0.0f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IeeeToMbf(c.value), c.word) << c.value;
        EXPECT_EQ(MbfToIeee(c.word), c.value) << c.value;
    }
}

TEST(MbfTest, EveryNormalFloatRoundTrips) {
    // A fixed seed keeps the 200000 sampled bit patterns the same on every run, so a failure can
    // be reproduced.
    std::mt19937 random(42);
    std::uniform_int_distribution<std::uint32_t> bits;
    // The fixed values include the short date 1050315 and the extreme magnitudes 1e-30 and 1e30.
    for (float value : {0.75f, 1.5f, -0.75f, -1.5f, 1050315.0f, 1e-30f, 1e30f}) {
        EXPECT_EQ(MbfToIeee(IeeeToMbf(value).value()), value);
    }
    for (int i = 0; i < 200000; ++i) {
        const float value = std::bit_cast<float>(bits(random));
        // Zeros, subnormals, infinities and NaNs are skipped, as are magnitudes of 2^127 and
        // above, which the refusal test shows IeeeToMbf rejects.
        if (!std::isnormal(value) || std::fabs(value) >= 0x1p127f) continue;
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(MbfToIeee(IeeeToMbf(value).value()), value) << value;
    }
}

TEST(MbfTest, ValuesMbfCannotHoldAreRefused) {
    for (float value :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN(), 0x1p127f, -0x1.8p127f,
          std::numeric_limits<float>::max()}) {
        EXPECT_FALSE(IeeeToMbf(value).has_value()) << value;
    }
    // The largest float below 2^127 is still accepted, so refusal starts exactly at 2^127.
    EXPECT_TRUE(IeeeToMbf(0x1.fffffep126f).has_value());
}

TEST(MbfTest, ZeroesAndSubnormalsEncodeAsTheZeroWord) {
    // Negative zero loses its sign and encodes like 0.0.
    EXPECT_EQ(IeeeToMbf(-0.0f), 0u);
    EXPECT_EQ(IeeeToMbf(std::numeric_limits<float>::denorm_min()), 0u);
}

TEST(MbfTest, ExponentBytesZeroAndOneDecodeAsZero) {
    // Words whose highest byte is 0 or 1 decode to zero, whatever the other three bytes hold.
    for (std::uint32_t word : {Word(1, 0, 0, 0), Word(0xFF, 0xFF, 0xFF, 0x00),
                               Word(0, 0, 0x80, 0x01), Word(0x12, 0x34, 0x56, 0x01)}) {
        EXPECT_EQ(MbfToIeee(word), 0.0f) << std::hex << word;
    }
}

TEST(MbfTest, AnyWordDecodesToAFiniteNumber) {
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
        // For each value of the highest byte, the other three bytes are all ones; none of these
        // words may decode to an infinity or a NaN.
        const float value = MbfToIeee((exponent << 24) | 0xFFFFFF);
        EXPECT_TRUE(std::isfinite(value)) << exponent;
    }
}

TEST(DateFormTest, ShortAndLongForms) {
    struct Case {
        std::int32_t input;
        float shortForm;
        std::int32_t longForm;
    };
    // The two forms differ by 19000000: 20050315 − 19000000 = 1050315 and 991231 + 19000000 =
    // 19991231. An input already in the wanted form passes through unchanged.
    const Case cases[] = {
        {20050315, 1050315.0f, 20050315},
        {19991231, 991231.0f, 19991231},
        {1050315, 1050315.0f, 20050315},
        {991231, 991231.0f, 19991231},
        // The thresholds differ: ToShortDate converts 10,000,000 itself, ToLongDate does not.
        {10000000, -9000000.0f, 29000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToShortDate(c.input), c.shortForm) << c.input;
        EXPECT_EQ(ToLongDate(c.input), c.longForm) << c.input;
    }
}

TEST(DateFormTest, TruncationNeverOverflows) {
    // The fraction is dropped toward zero. NaN and values outside the int32 range give 0, where a
    // plain float-to-int cast would be undefined.
    EXPECT_EQ(TruncateToInt(1050315.9f), 1050315);
    EXPECT_EQ(TruncateToInt(-3.7f), -3);
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateToInt(1e30f), 0);
    EXPECT_EQ(TruncateToInt(-1e30f), 0);
}

TEST(TextFieldTest, CutToWidthTerminatedWhenShorter) {
    std::uint8_t field[6];
    std::fill(std::begin(field), std::end(field), 0xAA);
    // The field starts at offset 1 and is 4 bytes wide. "AB" fills two bytes and zeroes the other
    // two, and the 0xAA bytes on each side show nothing outside the field is touched.
    EncodeText(field, 1, 4, "AB");
    EXPECT_EQ(std::vector<std::uint8_t>(field, field + 6),
              (std::vector<std::uint8_t>{0xAA, 'A', 'B', 0, 0, 0xAA}));
    // Text longer than the width is cut to four bytes with no terminator, and DecodeText stops at
    // the width, giving "ABCD".
    EncodeText(field, 1, 4, "ABCDEFG");
    EXPECT_EQ(std::vector<std::uint8_t>(field, field + 6),
              (std::vector<std::uint8_t>{0xAA, 'A', 'B', 'C', 'D', 0xAA}));
    EXPECT_EQ(DecodeText(field, 1, 4), "ABCD");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// UpperCase folds ASCII and Latin-1 lower-case letters byte by byte; digits, spaces and the bytes
// named below pass through.
TEST(TextCaseTest, Latin1LettersFoldOtherBytesStay) {
    // Division sign, y with diaeresis and sharp s have no single-byte capital.
    EXPECT_EQ(UpperCase("nestl\xE9 a\xE0\xFE \xF7\xFF\xDF 1"),
              "NESTL\xC9 A\xC0\xDE \xF7\xFF\xDF 1");
    EXPECT_TRUE(EqualsNoCase("Soci\xE9t\xE9", "SOCI\xC9T\xC9"));
    // 0xF7 and 0xD7 differ only in the 0x20 bit that separates letter pairs, but neither is a
    // letter, so they must not compare equal.
    EXPECT_FALSE(EqualsNoCase("\xF7", "\xD7"));
}

}  // namespace
}  // namespace corvane
