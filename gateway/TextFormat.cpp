/*
 * Turns numbers, YYYYMMDD dates and text into the forms the pages write. Each number goes through
 * GroupThousands, which puts a comma before each run of three digits counted from the right.
 * Thousands feeds it the magnitude of a count, WholeThousands rounds and clamps a double first,
 * and Fixed formats with snprintf and then groups only the part before the point. Dates are split
 * by arithmetic into year, month and day, with month and weekday names looked up in fixed tables.
 * The two escape functions map byte by byte and keep no state.
 */
#include "gateway/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "gateway/CivilDate.h"

namespace corvane::gateway {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A comma goes before index i when the digits from i to the end make a whole multiple of three.
// For "1234567" (size 7) that is i=1 and i=4, which gives "1,234,567". The input must hold digits
// only, with no sign.
std::string GroupThousands(const std::string& digits) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The month is date/100%100, and adding 11 then taking mod 12 maps months 1..12 to indexes 0..11.
// For example, 20131107 has month 11, and (11+11)%12 = 10 gives "Nov".
const char* MonthName(std::int32_t date) {
    return kMonthNames[(date / 100 % 100 + 11) % 12];
}

}  // namespace

std::string Thousands(long long value) {
    std::string text = value < 0 ? "-" : "";
    // Through unsigned, so that the most negative value has a magnitude too.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    text += GroupThousands(std::to_string(magnitude));
    return text;
}

std::string WholeThousands(double value) {
    // Not a number counts as none; +-9.2e18 stays within long long.
    const double pulled = std::isnan(value) ? 0 : std::clamp(std::round(value), -9.2e18, 9.2e18);
    return Thousands(static_cast<long long>(pulled));
}

std::string Fixed(double value, int decimals) {
    // 400 bytes fits the widest %f output: the largest double writes 309 digits before the point,
    // plus the point and at most nine decimals.
    char digits[400];
    // Only the magnitude is formatted and the sign is added afterwards, so GroupThousands never
    // sees a minus.
    std::snprintf(digits, sizeof digits, "%.*f", std::clamp(decimals, 0, 9),
                  value < 0 ? -value : value);
    const std::string text = digits;
    // "inf" and "nan" have no digits to group.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return text;
    // With zero decimals there is no point, so find gives npos and min turns it into the end: the
    // whole text is then the integer part.
    const std::size_t point = std::min(text.find('.'), text.size());
    // No "-0.00" for a value that rounds to nothing.
    const bool negative = value < 0 && text.find_first_not_of("0.") != std::string::npos;
    std::string fixed = negative ? "-" : "";
    fixed += GroupThousands(text.substr(0, point));
    fixed += text.substr(point);
    return fixed;
}

std::string Money(double value) {
    return Fixed(value, 2);
}

std::string MonthDay(std::int32_t date) {
    // date%100 is the day without a leading zero, so 20131107 gives "Nov 7".
    return std::string(MonthName(date)) + " " + std::to_string(date % 100);
}

std::string MonthYear(std::int32_t date) {
    return std::string(MonthName(date)) + " " + std::to_string(date / 10000);
}

std::string LongDate(std::int32_t date) {
    return MonthDay(date) + ", " + std::to_string(date / 10000);
}

std::string DayAndDate(std::int32_t date) {
    // The weekday indexes a table that starts on Sunday, so DayOfWeek must give 0..6 with 0 for
    // Sunday.
    return std::string(kDayNames[DayOfWeek(date)]) + ", " + LongDate(date);
}

// Covers the characters that have meaning in element text and inside either quote style of an
// attribute. The reserve only fits the case where nothing needs escaping.
std::string HtmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string PercentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte is read as unsigned, so bytes above 127 are valid for isalnum and index the hex
    // table by their two halves: 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '=') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace corvane::gateway
