#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The date layouts an import reads: the export's nine (0..8, as its options
// number them) and three more that services write.
enum class DateLayout {
    MonthDayYear = 0,         // MM/DD/YYYY
    DayMonthYear = 1,         // DD/MM/YYYY
    MonthDayShortYear = 2,    // MM/DD/YY
    DayMonthShortYear = 3,    // DD/MM/YY
    YearMonthDay = 4,         // YYYYMMDD
    YearDayMonth = 5,         // YYYYDDMM
    SlashedYearMonthDay = 6,  // YYYY/MM/DD
    SlashedYearDayMonth = 7,  // YYYY/DD/MM
    DayMonShortYear = 8,      // DD-Mon-YY
    IsoDate = 9,              // YYYY-MM-DD
    DayMonYear = 10,          // DD-Mon-YYYY
};

// The name a user gives a layout, as the export's header token spells it
// without its brackets: "MM/DD/YYYY", "YYYYMMDD", "DD-MMM-YY", "YYYY-MM-DD",
// "DD-MMM-YYYY", ... (any case, brackets allowed), or the export's number 0..8.
std::optional<DateLayout> ParseDateLayoutName(std::string text);
std::string DateLayoutName(DateLayout layout);
// The layout an export's header token names ("<MM/DD/YYYY>"); nothing for
// "<DATE>" and "<DTYYYYMMDD>", which say no more than "a date".
std::optional<DateLayout> DateLayoutOfToken(std::string_view token);

// YYYYMMDD of a date text in that layout; nothing when it does not read as a
// real calendar date. Day and month may have one digit where slashes or
// dashes part them; two-digit years 69..99 are 19xx, 00..68 20xx.
std::optional<std::int32_t> ParseDate(std::string_view text, DateLayout layout);

// The layout that reads the most of the texts. Where two layouts read as
// many but as different dates (every day 12 or less), there is none and
// `problem` says why; YYYYDDMM and YYYY/DD/MM are only taken when asked for.
std::optional<DateLayout> DetectDateLayout(const std::vector<std::string_view>& texts,
                                           std::string& problem);

}  // namespace corvane
