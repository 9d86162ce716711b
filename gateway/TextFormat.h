#pragma once

#include <cstdint>
#include <string>

namespace corvane::gateway {

// Numbers, dates and text as the gateway's pages write them.

// "1,234,567"
std::string Thousands(long long value);
// A count such as a volume, rounded to whole: "1,234,568". Values beyond
// the range of long long are pulled in.
std::string WholeThousands(double value);
// "1,234.5678" with `decimals` decimals (0 to 9), digits grouped by three.
std::string Fixed(double value, int decimals);
// "1,234.56": two decimals, digits grouped by three.
std::string Money(double value);
// "Nov 7" of a YYYYMMDD date.
std::string MonthDay(std::int32_t date);
// "Nov 2013"
std::string MonthYear(std::int32_t date);
// "Nov 7, 2013"
std::string LongDate(std::int32_t date);
// "Thu, Nov 7, 2013"
std::string DayAndDate(std::int32_t date);

// Text safe inside an HTML element or a quoted attribute value.
std::string HtmlEscape(const std::string& text);
// Text safe as one URL path segment or query value: letters, digits and
// "-._=" kept, every other byte as %XX.
std::string PercentEncode(const std::string& text);

}  // namespace corvane::gateway
