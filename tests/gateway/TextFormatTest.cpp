/*
 * Unit tests for the text helpers the pages use: fixed decimals with thousands separators, whole
 * volumes, the page date formats, and escaping for HTML and for URLs.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "gateway/TextFormat.h"

namespace corvane::gateway {
namespace {

TEST(TextFormatTest, PricesAndVolumesAsThePagesWriteThem) {
    // Rounding happens before grouping, so 999.995 carries into a new group as 1,000.00, and
    // -0.001 rounds to 0.00 with no minus sign.
    const std::tuple<double, int, const char*> fixed[] = {
        {1234.5, 2, "1,234.50"},  {-1234.5, 2, "-1,234.50"},
        {0.88394, 4, "0.8839"},   {-0.001, 2, "0.00"},
        {999.995, 2, "1,000.00"}, {1e20, 0, "100,000,000,000,000,000,000"},
        {std::nan(""), 2, "nan"},
    };
    for (const auto& [value, decimals, text] : fixed) EXPECT_EQ(Fixed(value, decimals), text);
    // Volumes round to whole numbers. A value too large is held to 9.2e18, under the long long
    // limit, and NaN gives 0.
    const std::pair<double, const char*> volumes[] = {
        {9363800, "9,363,800"},
        {999.5, "1,000"},
        {-1500, "-1,500"},
        {1e300, "9,200,000,000,000,000,000"},  // pulled within range, no overflow
        {std::nan(""), "0"},
    };
    for (const auto& [value, text] : volumes) EXPECT_EQ(WholeThousands(value), text) << value;
    EXPECT_EQ(Thousands(std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808");
}

TEST(TextFormatTest, DatesAsThePagesWriteThem) {
    EXPECT_EQ(DayAndDate(20131107), "Thu, Nov 7, 2013");
    EXPECT_EQ(LongDate(20000229), "Feb 29, 2000");
    EXPECT_EQ(MonthYear(20261201), "Dec 2026");
}

TEST(TextFormatTest, TextForMarkupAndForUrls) {
    EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom's & Co</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; Co&lt;/a&gt;");
    EXPECT_EQ(PercentEncode("^GSPC"), "%5EGSPC");
    EXPECT_EQ(PercentEncode("BRK-B.x_y=X"), "BRK-B.x_y=X");
    // Letters, digits and - . _ = pass unchanged. Slash, ?, &, space, CR, LF and each byte of a
    // UTF-8 character become %XX in upper-case hex.
    EXPECT_EQ(PercentEncode("a/b?c&d e\r\n\xC3\xA9"), "a%2Fb%3Fc%26d%20e%0D%0A%C3%A9");
}

}  // namespace
}  // namespace corvane::gateway
