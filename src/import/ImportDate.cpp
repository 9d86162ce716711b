/*
 * Turns date texts into YYYYMMDD numbers under one of eleven layouts, and picks a layout for a
 * file's dates when none is given. Split hands each layout to one of three small parsers. These
 * parsers are built from Digits, Take and MonthName, which move one shared cursor and must end
 * exactly at the text's end. ParseDate checks the parts against the calendar with std::chrono.
 * DetectDateLayout runs ParseDate for each layout of kDetected over the distinct texts and refuses
 * when the best layouts tie but disagree.
 */
#include "import/ImportDate.h"

#include <array>
#include <cctype>
#include <chrono>
#include <map>

namespace corvane {
namespace {

// In enum order: a name's index is its layout's value, which ParseDateLayoutName and
// DateLayoutName rely on.
constexpr std::array<const char*, 11> kNames = {
    "MM/DD/YYYY", "DD/MM/YYYY", "MM/DD/YY",  "DD/MM/YY",   "YYYYMMDD",   "YYYYDDMM",
    "YYYY/MM/DD", "YYYY/DD/MM", "DD-MMM-YY", "YYYY-MM-DD", "DD-MMM-YYYY"};

constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};

// The layouts detection tries, most usual first.
constexpr std::array<DateLayout, 9> kDetected = {
    DateLayout::IsoDate,           DateLayout::YearMonthDay,    DateLayout::SlashedYearMonthDay,
    DateLayout::MonthDayYear,      DateLayout::DayMonthYear,    DateLayout::MonthDayShortYear,
    DateLayout::DayMonthShortYear, DateLayout::DayMonShortYear, DateLayout::DayMonYear};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A run of `min`..`max` digits at `at`, moving past it.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t min,
                          std::size_t max) {
    std::size_t count = 0;
    int value = 0;
    // Reading stops at `max` digits even when more follow, so "123/4/2024" fails at the separator
    // check. `at` moves even when too few digits are read, and callers then give up on the text.
    while (at < text.size() && count < max && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + (text[at++] - '0');
        ++count;
    }
    if (count < min) return std::nullopt;
    return value;
}

bool Take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

std::optional<int> MonthName(std::string_view text, std::size_t& at) {
    // Three letters, compared without case: "Jan" and "JAN" are both 1.
    if (at + 3 > text.size()) return std::nullopt;
    std::string name(text.substr(at, 3));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (name == kMonths[i]) {
            at += 3;
            return static_cast<int>(i) + 1;
        }
    return std::nullopt;
}

int FullYear(int shortYear) {
    // 69 gives 1969 and 68 gives 2068.
    return shortYear >= 69 ? 1900 + shortYear : 2000 + shortYear;
}

struct Parts {
    std::optional<int> year, month, day;
};

// Reads "A<sep>B<sep>C" with one- or two-digit A and B and a year of `yearDigits`.
Parts SmallFirst(std::string_view text, char separator, std::size_t yearDigits, bool monthFirst) {
    std::size_t at = 0;
    const auto first = Digits(text, at, 1, 2);
    if (!first || !Take(text, at, separator)) return {};
    const auto second = Digits(text, at, 1, 2);
    if (!second || !Take(text, at, separator)) return {};
    auto year = Digits(text, at, yearDigits, yearDigits);
    if (at != text.size() || !year) return {};
    if (yearDigits == 2) year = FullYear(*year);
    // "1/5/2024" gives first 1 and second 5: month 1, day 5 when the month comes first, else day
    // 1, month 5.
    return monthFirst ? Parts{year, first, second} : Parts{year, second, first};
}

// Reads "YYYY<sep>A<sep>B"; with no separator, eight digits.
Parts YearFirst(std::string_view text, char separator, bool monthFirst) {
    std::size_t at = 0;
    // A '\0' separator means there is none, and then month and day must each have exactly two
    // digits: "20240105" reads as 2024, 01, 05.
    const bool parted = separator != '\0';
    const auto year = Digits(text, at, 4, 4);
    if (!year || (parted && !Take(text, at, separator))) return {};
    const auto first = Digits(text, at, parted ? 1 : 2, 2);
    if (!first || (parted && !Take(text, at, separator))) return {};
    const auto second = Digits(text, at, parted ? 1 : 2, 2);
    if (!second || at != text.size()) return {};
    return monthFirst ? Parts{year, first, second} : Parts{year, second, first};
}

Parts DayMonthName(std::string_view text, std::size_t yearDigits) {
    std::size_t at = 0;
    const auto day = Digits(text, at, 1, 2);
    if (!day || !Take(text, at, '-')) return {};
    const auto month = MonthName(text, at);
    if (!month || !Take(text, at, '-')) return {};
    auto year = Digits(text, at, yearDigits, yearDigits);
    if (!year || at != text.size()) return {};
    if (yearDigits == 2) year = FullYear(*year);
    return {year, month, day};
}

Parts Split(std::string_view text, DateLayout layout) {
    switch (layout) {
        case DateLayout::MonthDayYear:
            return SmallFirst(text, '/', 4, true);
        case DateLayout::DayMonthYear:
            return SmallFirst(text, '/', 4, false);
        case DateLayout::MonthDayShortYear:
            return SmallFirst(text, '/', 2, true);
        case DateLayout::DayMonthShortYear:
            return SmallFirst(text, '/', 2, false);
        case DateLayout::YearMonthDay:
            return YearFirst(text, '\0', true);
        case DateLayout::YearDayMonth:
            return YearFirst(text, '\0', false);
        case DateLayout::SlashedYearMonthDay:
            return YearFirst(text, '/', true);
        case DateLayout::SlashedYearDayMonth:
            return YearFirst(text, '/', false);
        case DateLayout::DayMonShortYear:
            return DayMonthName(text, 2);
        case DateLayout::IsoDate:
            return YearFirst(text, '-', true);
        case DateLayout::DayMonYear:
            return DayMonthName(text, 4);
    }
    // Reached only for a value outside the enum; it reads as no date.
    return {};
}

}  // namespace

std::optional<DateLayout> ParseDateLayoutName(std::string text) {
    // A single digit 0..8 is the export's option number, equal to the enum value.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '8')
        return static_cast<DateLayout>(text[0] - '0');
    // Brackets are stripped only when something lies between them.
    if (text.size() > 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    text = Upper(text);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (text == kNames[i]) return static_cast<DateLayout>(i);
    return std::nullopt;
}

std::string DateLayoutName(DateLayout layout) {
    // at() throws std::out_of_range for a value outside the eleven.
    return kNames.at(static_cast<std::size_t>(layout));
}

std::optional<DateLayout> DateLayoutOfToken(std::string_view token) {
    // A bare digit has no brackets and is turned away here; "<DATE>" then matches no name.
    if (token.size() < 3 || token.front() != '<' || token.back() != '>') return std::nullopt;
    const auto layout = ParseDateLayoutName(std::string(token));
    // The export's tokens are the nine of its options.
    if (layout && static_cast<int>(*layout) <= 8) return layout;
    return std::nullopt;
}

std::optional<std::int32_t> ParseDate(std::string_view text, DateLayout layout) {
    const Parts parts = Split(text, layout);
    // A month or day of 0, 31 April and 29 February outside leap years all fail ok() below.
    if (!parts.year || !parts.month || !parts.day) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*parts.year),
                                           std::chrono::month(static_cast<unsigned>(*parts.month)),
                                           std::chrono::day(static_cast<unsigned>(*parts.day))};
    if (!date.ok()) return std::nullopt;
    // 2024, 1 and 5 give 20240105.
    return *parts.year * 10000 + *parts.month * 100 + *parts.day;
}

std::optional<DateLayout> DetectDateLayout(const std::vector<std::string_view>& texts,
                                           std::string& problem) {
    // Each text once, with how many rows give it: a day file gives one date.
    std::map<std::string_view, std::size_t> distinct;
    for (const std::string_view text : texts) ++distinct[text];
    // The layout that reads the most texts; the rows it cannot read are bad
    // rows, named one by one, not a reason to refuse the file.
    std::vector<std::pair<DateLayout, std::size_t>> best;
    for (const DateLayout layout : kDetected) {
        std::size_t read = 0;
        for (const auto& [text, rows] : distinct) read += ParseDate(text, layout) ? rows : 0;
        // Ties with the best so far are kept; a layout that reads fewer texts is dropped, and one
        // that reads more starts the list again.
        if (read == 0 || (!best.empty() && read < best.front().second)) continue;
        if (!best.empty() && read > best.front().second) best.clear();
        best.emplace_back(layout, read);
    }
    if (best.empty()) {
        problem = texts.empty() ? "no dates to read"
                                : "the dates match no date format (first: \"" +
                                      std::string(texts.front()) + "\")";
        return std::nullopt;
    }
    const DateLayout first = best.front().first;
    // Tied layouts are refused only where some text reads as two different dates. "01/05/2024" is
    // 5 January or 1 May, while "05/05/2024" reads the same both ways. A text that neither layout
    // reads also compares equal.
    for (std::size_t i = 1; i < best.size(); ++i)
        for (const auto& [text, rows] : distinct)
            if (ParseDate(text, first) != ParseDate(text, best[i].first)) {
                problem = "the dates read as " + DateLayoutName(first) + " and as " +
                          DateLayoutName(best[i].first) +
                          " alike (no day is above 12): give the date format";
                return std::nullopt;
            }
    // Among layouts that agree, the one earlier in kDetected wins.
    return first;
}

}  // namespace corvane
