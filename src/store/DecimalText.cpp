#include "store/DecimalText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t PowerOfTen(int exponent) {
    std::uint64_t power = 1;
    while (exponent-- > 0) power *= 10;
    return power;
}

// The last `count` digits of `value`, zeros in front, ending at `end`.
void WriteDigitsBefore(char* end, std::uint64_t value, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count == 1) end[-1] = static_cast<char>('0' + value % 10);
}

// The mantissa and power of a finite float below 2^64 in fixed notation.
// Each count of decimals is its own function, so that dividing by its power
// of ten is a multiplication.
template <int Decimals>
char* WriteFixedDigits(char* out, std::uint64_t mantissa, int power) {
    constexpr std::uint64_t kScale = PowerOfTen(Decimals);
    if (power >= 0) {
        out = WriteUnsigned(out, mantissa << power);
        if constexpr (Decimals > 0) {
            *out++ = '.';
            std::memset(out, '0', Decimals);
        }
        return out + Decimals;
    }
    // The value times 10^Decimals is mantissa * 10^Decimals / 2^shift,
    // below 2^54 before the shift; rounded half to even as printf does.
    const std::uint64_t scaled = mantissa * kScale;
    const int shift = -power;
    std::uint64_t rounded = 0;
    if (shift < 64) {
        rounded = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
    }
    if constexpr (Decimals == 0) {
        return WriteUnsigned(out, rounded);
    } else {
        // The rounded digits in one pass, at least one before the point,
        // which then goes in ahead of the last Decimals of them.
        const int digits = std::max(DecimalDigits(rounded), Decimals + 1);
        WriteDigitsBefore(out + digits, rounded, digits);
        char* const point = out + digits - Decimals;
        std::memmove(point + 1, point, Decimals);
        *point = '.';
        return out + digits + 1;
    }
}

}  // namespace

int DecimalDigits(unsigned long long value) {
    static constexpr std::uint64_t kPowers[20] = {
        PowerOfTen(0),  PowerOfTen(1),  PowerOfTen(2),  PowerOfTen(3),  PowerOfTen(4),
        PowerOfTen(5),  PowerOfTen(6),  PowerOfTen(7),  PowerOfTen(8),  PowerOfTen(9),
        PowerOfTen(10), PowerOfTen(11), PowerOfTen(12), PowerOfTen(13), PowerOfTen(14),
        PowerOfTen(15), PowerOfTen(16), PowerOfTen(17), PowerOfTen(18), PowerOfTen(19)};
    // log10(2) is about 1233/4096: the bits give the digits or one more, and
    // the table tells which. An odd value has the digits of its even
    // neighbour, and 0 counts as one digit.
    const std::uint64_t odd = value | 1;
    const int guess = static_cast<int>((std::bit_width(odd) * 1233) >> 12);
    return guess + (odd >= kPowers[guess] ? 1 : 0);
}

char* WriteUnsigned(char* out, unsigned long long value) {
    const int digits = DecimalDigits(value);
    WriteDigitsBefore(out + digits, value, digits);
    return out + digits;
}

char* WriteFixed(char* out, float value, int decimals) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    std::uint64_t mantissa = bits & 0x7FFFFF;
    if (bits >> 31) *out++ = '-';
    if (exponent == 0xFF) {
        std::memcpy(out, mantissa != 0 ? "nan" : "inf", 3);
        return out + 3;
    }
    // value = mantissa * 2^power exactly.
    int power = -149;
    if (exponent != 0) {
        mantissa |= 0x800000;
        power = static_cast<int>(exponent) - 150;
    }
    decimals = std::clamp(decimals, 0, 9);
    if (power > 39) {
        // Past 2^63 the digits need more than 64 bits; such prices are absurd
        // but still get printf's digits.
        const auto [end, error] =
            std::to_chars(out, out + kMaxFixedChars - 1, std::fabs(static_cast<double>(value)),
                          std::chars_format::fixed, decimals);
        return error == std::errc() ? end : out;
    }
    switch (decimals) {
        case 0:
            return WriteFixedDigits<0>(out, mantissa, power);
        case 1:
            return WriteFixedDigits<1>(out, mantissa, power);
        case 2:
            return WriteFixedDigits<2>(out, mantissa, power);
        case 3:
            return WriteFixedDigits<3>(out, mantissa, power);
        case 4:
            return WriteFixedDigits<4>(out, mantissa, power);
        case 5:
            return WriteFixedDigits<5>(out, mantissa, power);
        case 6:
            return WriteFixedDigits<6>(out, mantissa, power);
        case 7:
            return WriteFixedDigits<7>(out, mantissa, power);
        case 8:
            return WriteFixedDigits<8>(out, mantissa, power);
        default:
            return WriteFixedDigits<9>(out, mantissa, power);
    }
}

std::string FixedText(float value, int decimals) {
    char text[kMaxFixedChars];
    return std::string(text, WriteFixed(text, value, decimals));
}

}  // namespace corvane
