/*
 * End-to-end tests of the gateway's HTML symbol pages. Each test starts a GatewayProcess on a
 * temporary data folder of bar files and fetches /q/ks statistics pages and /q/ta chart pages over
 * loopback HTTP. It checks them against values the test computes from the same bars. The fixture
 * writes three files before any gateway starts, and it keeps SPOT's edited bars and the pair's
 * bars so that expectations use exactly what was written. Figures are read by element id and
 * markup is counted by class name, so the checks do not depend on page layout.
 */
#include <gmock/gmock.h>
#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/BarFiles.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

namespace corvane::gateway {
namespace {

using test::WeekdayBars;
using test::WriteBarFile;
using ::testing::HasSubstr;
using ::testing::Not;

// SPOT's bars run from Friday 1 December 2023 to Thursday 13 March 2025. The
// windows the pages state, each ending with that last bar:
constexpr std::int32_t kLast = 20250313;
constexpr std::int32_t kRangeFirst = 20240315;   // 52 weeks: 364 days up to the last
constexpr std::int32_t kVolumeFirst = 20241216;  // after 13 December, 3 months before
constexpr std::int32_t kChartFirst = 20240916;   // after 13 September, 6 months before

// Puts a comma before each group of three digits counted from the right, as the pages write
// volumes. For 1234567 there are seven digits, so commas go before index 1 (six left) and index 4
// (three left), giving 1,234,567.
std::string Grouped(long long value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Formats one double with a printf format into a 64-byte buffer, the same way the pages are
// expected to print prices.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The text of the element with `id` on a page.
std::string Figure(const std::string& page, const std::string& id) {
    // The mark ends with the closing > of the opening tag, so the text returned is whatever lies
    // between that tag and the next <.
    const std::string mark = "id=\"" + id + "\">";
    const std::size_t at = page.find(mark);
    // A missing id yields readable text instead of an exception, so the EXPECT_EQ that uses it
    // fails with the id named.
    if (at == std::string::npos) return "(no " + id + ")";
    const std::size_t from = at + mark.size();
    return page.substr(from, page.find('<', from) - from);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Each search restarts one character after the last match, so overlapping matches count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A data folder with SPOT, whose extremes sit on both sides of each window's
// first day, a currency pair priced under 2, and a symbol made of the
// characters HTML gives meaning to.
class SymbolPagesTest : public ::testing::Test {
protected:
    // The edits plant values on each side of the windows' first days. A 52-week range starting a
    // day early would show 1 and 999, and the range's low of 50 is planted on its first day
    // inside. The large volume on 13 December would inflate the three-month average if that day
    // were counted.
    SymbolPagesTest() : spot_(WeekdayBars(20231201, kLast)) {
        for (DailyBar& bar : spot_) {
            if (bar.date == 20240314) {  // just outside 52 weeks
                bar.low = 1;
                bar.high = 999;
            }
            if (bar.date == 20240315) bar.low = 50;  // first day inside
            if (bar.date == 20240902) bar.high = 300;
            if (bar.date == 20241213) bar.volume = 900000000;  // just outside 3 months
        }
        WriteBarFile(data_ / "SPOT.csv", spot_);
        std::vector<DailyBar> pair = WeekdayBars(20240901, kLast);
        for (DailyBar& bar : pair)
            for (double* price : {&bar.open, &bar.high, &bar.low, &bar.close, &bar.adjClose})
                *price = std::round(*price * 88) / 10000;
        pair_ = pair;
        WriteBarFile(data_ / "EURGBP.csv", pair);
        // The file name is the symbol <b>&"' percent-encoded, the one the escaping test asks for.
        WriteBarFile(data_ / "%3Cb%3E%26%22%27.csv", WeekdayBars(20241001, kLast));
    }

    httplib::Result Get(const corvane::test::GatewayProcess& gateway, const std::string& path) {
        // A new client is made for each call; the Result is empty when the gateway cannot be
        // reached.
        httplib::Client client("127.0.0.1", gateway.Port());
        return client.Get(path);
    }

    std::string Page(const corvane::test::GatewayProcess& gateway, const std::string& path) {
        const auto answer = Get(gateway, path);
        // With no answer, the page becomes a message, so the checks that follow fail on it instead
        // of dereferencing an empty Result.
        if (!answer) return "(no answer to " + path + ")";
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_THAT(answer->get_header_value("Content-Type"), HasSubstr("text/html"));
        return answer->body;
    }

    // Bars on or after first, in the order the fixture holds them.
    std::vector<DailyBar> From(std::int32_t first) const {
        std::vector<DailyBar> window;
        for (const DailyBar& bar : spot_)
            if (bar.date >= first) window.push_back(bar);
        return window;
    }

    // The temporary folder that every GatewayProcess in these tests is pointed at.
    corvane::test::TempDir data_;
    // SPOT's bars as written, planted values included, so every expected figure comes from the
    // same numbers the gateway reads.
    std::vector<DailyBar> spot_;
    std::vector<DailyBar> pair_;
};

TEST_F(SymbolPagesTest, StatisticsFromTheBarsOverTheirStatedWindows) {
    const corvane::test::GatewayProcess gateway(data_.Path());
    ASSERT_TRUE(gateway.Running());
    // The lower-case s=spot is expected to find SPOT.csv.
    const std::string page = Page(gateway, "/q/ks?s=spot");

    const DailyBar& last = spot_.back();
    const DailyBar& previous = spot_[spot_.size() - 2];
    EXPECT_EQ(Figure(page, "last-close"), Format("%.2f", last.close));
    EXPECT_EQ(Figure(page, "last-date"), "Thu, Mar 13, 2025");
    EXPECT_EQ(Figure(page, "previous-close"), Format("%.2f", previous.close));
    EXPECT_EQ(Figure(page, "change"), Format("%+.2f", last.close - previous.close));
    EXPECT_EQ(Figure(page, "change-percent"),
              Format("%+.2f", (last.close - previous.close) / previous.close * 100) + "%");

    // The starting low and high are set so that the first bar in the window replaces both. The
    // checks that follow confirm the window holds the planted 50 and 300, and not the 1 and 999 of
    // the day before it.
    double low = 1e9, high = 0;
    for (const DailyBar& bar : From(kRangeFirst)) {
        low = std::min(low, bar.low);
        high = std::max(high, bar.high);
    }
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 300);
    EXPECT_EQ(Figure(page, "range-low"), "50.00");
    EXPECT_EQ(Figure(page, "range-high"), "300.00");

    const std::vector<DailyBar> averaged = From(kVolumeFirst);
    double total = 0;
    for (const DailyBar& bar : averaged) total += bar.volume;
    // The average is the total volume divided by the bar count, rounded to the nearest whole
    // number and grouped as the page writes it.
    EXPECT_EQ(Figure(page, "average-volume"),
              Grouped(std::llround(total / static_cast<double>(averaged.size()))));
    EXPECT_EQ(Figure(page, "average-volume-bars"), std::to_string(averaged.size()));
    EXPECT_THAT(page, HasSubstr("last 3 months"));
    EXPECT_EQ(Figure(page, "last-volume"), Grouped(std::llround(last.volume)));

    EXPECT_EQ(Figure(page, "first-date"), "Fri, Dec 1, 2023");
    EXPECT_EQ(Figure(page, "last-date-held"), "Thu, Mar 13, 2025");
    EXPECT_EQ(Figure(page, "bar-count"), std::to_string(spot_.size()));
    // Without the demo upstream the page carries no demo note.
    EXPECT_THAT(page, Not(HasSubstr("Demo data")));
}

TEST_F(SymbolPagesTest, ChartDrawsACandleForEachBarOfTheLastSixMonths) {
    const corvane::test::GatewayProcess gateway(data_.Path());
    ASSERT_TRUE(gateway.Running());
    const std::string page = Page(gateway, "/q/ta?s=SPOT&t=6m&l=on&z=m&q=b&p=e20,m50,m200&c=");

    std::size_t up = 0, down = 0;
    // A bar whose close equals its open counts as up.
    for (const DailyBar& bar : From(kChartFirst)) ++(bar.close >= bar.open ? up : down);
    ASSERT_GT(up + down, 120u);  // about six months of trading days
    // Both counts are large enough that a page drawing every candle with one class would fail.
    ASSERT_GT(down, 20u);
    EXPECT_EQ(Count(page, "class=\"candle up\""), up);
    EXPECT_EQ(Count(page, "class=\"candle down\""), down);
    EXPECT_EQ(Count(page, "class=\"vol\""), up + down);
    EXPECT_EQ(Count(page, "<svg"), 1u);
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, HasSubstr("<title>SPOT: daily chart, 6 months</title>"));
    // The stated range runs from kChartFirst to the last bar.
    EXPECT_THAT(page, HasSubstr("Sep 16, 2024 &ndash; Mar 13, 2025"));
    EXPECT_THAT(page, HasSubstr(">Dec 2024</text>"));  // a date on the axis
}

// Demo mode shows the moved dates and says so on both pages; the bars moved
// 52 weeks forward, to end on Thursday 12 March 2026.
TEST_F(SymbolPagesTest, DemoPagesShowTheMovedDatesAndSaySo) {
    // 52 weeks is 364 days, so each date keeps its weekday. 13 March 2025 moves to Thursday 12
    // March 2026, 1 December 2023 moves to Friday 29 November 2024, and 16 September 2024 moves to
    // 15 September 2025.
    const corvane::test::GatewayProcess demo(data_.Path(),
                                             {"--upstream", "demo", "--today", "20260318"});
    ASSERT_TRUE(demo.Running());
    const std::string statistics = Page(demo, "/q/ks?s=SPOT");
    EXPECT_EQ(Figure(statistics, "last-date"), "Thu, Mar 12, 2026");
    EXPECT_EQ(Figure(statistics, "first-date"), "Fri, Nov 29, 2024");
    // Only dates move; the close is the one stored.
    EXPECT_EQ(Figure(statistics, "last-close"), Format("%.2f", spot_.back().close));
    const std::string chart = Page(demo, "/q/ta?s=SPOT");
    EXPECT_THAT(chart, HasSubstr("Sep 15, 2025 &ndash; Mar 12, 2026"));
    // The chart still draws one candle for each bar of the six-month window.
    EXPECT_EQ(Count(chart, "class=\"candle "), From(kChartFirst).size());
    for (const std::string* page : {&statistics, &chart}) {
        EXPECT_THAT(*page, HasSubstr("historical prices replayed on shifted dates"));
        EXPECT_THAT(*page, HasSubstr("52 weeks after the day it was traded"));
        // Both pages name the real last trading day alongside the shifted one.
        EXPECT_THAT(*page, HasSubstr("Thu, Mar 13, 2025"));
    }
}

TEST_F(SymbolPagesTest, PairFromTheStoresSymbolWithFourDecimals) {
    const corvane::test::GatewayProcess gateway(data_.Path());
    ASSERT_TRUE(gateway.Running());
    // %24 decodes to $, and the gateway is expected to serve $EURGBP from EURGBP.csv with four
    // decimals instead of two.
    const std::string page = Page(gateway, "/q/ks?s=%24EURGBP");
    EXPECT_EQ(Figure(page, "last-close"), Format("%.4f", pair_.back().close));
    EXPECT_THAT(Page(gateway, "/q/ta?s=%24EURGBP"), HasSubstr("class=\"candle "));
}

// Bars no market would give still give both pages, at once: one bar, a flat
// history without volume, prices too large for their moves to show, no numbers.
TEST_F(SymbolPagesTest, OddBarsStillGiveBothPages) {
    const std::pair<const char*, const char*> files[] = {
        {"ONE", "2025-06-06,5,5,5,5,0,5\n"},
        {"FLAT", "2025-06-05,0,0,0,0,0,0\n2025-06-06,0,0,0,0,0,0\n"},
        {"HUGE",
         "2025-06-05,1e16,10000000000000002,1e16,1e16,1e300,1e16\n"
         "2025-06-06,1e16,10000000000000004,1e16,10000000000000002,1,1e16\n"},
        {"NAN", "2025-06-05,nan,nan,nan,nan,nan,nan\n2025-06-06,inf,inf,-inf,inf,inf,inf\n"},
    };
    // Each file gets the usual header. rows holds only bar lines, so counting its line breaks
    // gives the number of candles expected.
    for (const auto& [symbol, rows] : files)
        std::ofstream(data_ / (std::string(symbol) + ".csv"))
            << "Date,Open,High,Low,Close,Volume,Adj Close\n"
            << rows;
    const corvane::test::GatewayProcess gateway(data_.Path());
    ASSERT_TRUE(gateway.Running());
    for (const auto& [symbol, rows] : files) {
        const std::string chart = Page(gateway, "/q/ta?s=" + std::string(symbol));
        // Each file must still get both pages, with one candle for each row.
        EXPECT_EQ(Count(chart, "class=\"candle "), Count(rows, "\n")) << symbol;
        EXPECT_THAT(Page(gateway, "/q/ks?s=" + std::string(symbol)), HasSubstr("id=\"last-close\""))
            << symbol;
    }
}

TEST_F(SymbolPagesTest, UnknownOrMissingSymbolIsNotFound) {
    // Even with the demo upstream, an unknown symbol is a 404.
    const corvane::test::GatewayProcess gateway(data_.Path(), {"--upstream", "demo"});
    ASSERT_TRUE(gateway.Running());
    const std::pair<const char*, const char*> cases[] = {
        {"/q/ta?s=NOSUCH", "is not known to the gateway"},
        {"/q/ks?s=NOSUCH", "is not known to the gateway"},
        {"/q/ta?s=&t=6m", "No symbol was given"},
        {"/q/ks", "No symbol was given"},
    };
    // An empty s and no s at all both give the missing-symbol message.
    for (const auto& [path, says] : cases) {
        const auto answer = Get(gateway, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
        EXPECT_THAT(answer->body, HasSubstr(says)) << path;
    }
}

// The symbol comes from the URL: wherever a page writes it, it is text, never markup.
TEST_F(SymbolPagesTest, TheSymbolIsEscapedWhereverItIsWritten) {
    const corvane::test::GatewayProcess demo(data_.Path(), {"--upstream", "demo"});
    ASSERT_TRUE(demo.Running());
    // The raw text is the decoded name of the fixture's third file.
    const std::string raw = "<b>&\"'";
    const std::string escaped = "&lt;b&gt;&amp;&quot;&#39;";
    for (const char* path : {"/q/ta?s=%3Cb%3E%26%22%27", "/q/ks?s=%3Cb%3E%26%22%27"}) {
        const std::string page = Page(demo, path);
        EXPECT_THAT(page, Not(HasSubstr(raw))) << path;
        // Each page must write the symbol escaped at least three times, and never raw.
        EXPECT_GE(Count(page, escaped), 3u) << path;  // title, heading, demo note
        // The link keeps the symbol percent-encoded, and the closing quote of the attribute
        // follows it directly.
        EXPECT_THAT(page, HasSubstr("?s=%3Cb%3E%26%22%27\"")) << path;
    }
    // A symbol with no file gets a 404 page whose message still repeats the symbol, escaped.
    const auto unknown = Get(demo, "/q/ta?s=%3Cscript%3Ealert(%22x%22)%3C%2Fscript%3E%27");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_THAT(unknown->body, Not(HasSubstr("<script")));
    EXPECT_THAT(unknown->body, HasSubstr("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&#39;"));
}

}  // namespace
}  // namespace corvane::gateway
