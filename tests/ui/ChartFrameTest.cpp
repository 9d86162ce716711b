#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "store/StoreMessages.h"
#include "support/ChartBars.h"
#include "support/TempDir.h"
#include "ui/ChartFrame.h"
#include "ui/ChartSeries.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// Three years of weekdays, 2019-01-02 (a Wednesday) to 2021-12-31.
const std::vector<PriceBar>& ThreeYears() {
    static const std::vector<PriceBar> bars = WanderingBars(783, 20190102);
    return bars;
}

std::size_t FirstBarAfter(const std::vector<PriceBar>& bars, std::int32_t yyyymmdd) {
    return static_cast<std::size_t>(
        std::find_if(bars.begin(), bars.end(),
                     [&](const PriceBar& bar) { return ToLongDate(bar.date) > yyyymmdd; }) -
        bars.begin());
}

TEST(ChartRangeTest, OpensOnTheLastYearOrTheWholeShorterHistory) {
    const std::vector<PriceBar>& bars = ThreeYears();
    ASSERT_EQ(ToLongDate(bars.back().date), 20211231);
    const double firstOfYear = static_cast<double>(FirstBarAfter(bars, 20201231));
    EXPECT_EQ(OpeningRange(bars), (ChartRange{firstOfYear - 0.5, 782.5}));

    const std::vector<PriceBar> short_(bars.begin(), bars.begin() + 40);
    EXPECT_EQ(OpeningRange(short_), (ChartRange{-0.5, 39.5}));
    // A single bar stands in the middle of the fewest bars a chart shows.
    const std::vector<PriceBar> one(bars.begin(), bars.begin() + 1);
    EXPECT_EQ(OpeningRange(one), (ChartRange{-2.5, 2.5}));
    EXPECT_EQ(WholeRange(one.size()), (ChartRange{-2.5, 2.5}));
}

TEST(ChartRangeTest, ZoomKeepsTheAnchorInPlaceAndStaysWithinTheHistory) {
    struct Case {
        ChartRange range;
        double anchor;
        double factor;
        ChartRange expected;
    };
    const Case cases[] = {
        {{99.5, 199.5}, 149.5, 0.5, {124.5, 174.5}},    // in around the centre
        {{99.5, 199.5}, 119.5, 0.5, {109.5, 159.5}},    // the anchor keeps its fifth
        {{99.5, 199.5}, 149.5, 2.0, {49.5, 249.5}},     // out
        {{-0.5, 99.5}, -0.5, 2.0, {-0.5, 199.5}},       // out at the start stays on it
        {{899.5, 999.5}, 999.5, 4.0, {599.5, 999.5}},   // out at the end slides back inside
        {{99.5, 199.5}, 149.5, 0.001, {147.0, 152.0}},  // never fewer than five bars
        {{99.5, 199.5}, 149.5, 100, {-0.5, 999.5}},     // never more than every bar
    };
    for (const Case& c : cases) {
        const ChartRange zoomed = ZoomAround(c.range, c.anchor, c.factor, 1000);
        EXPECT_DOUBLE_EQ(zoomed.first, c.expected.first) << c.anchor << " x" << c.factor;
        EXPECT_DOUBLE_EQ(zoomed.last, c.expected.last) << c.anchor << " x" << c.factor;
    }
}

TEST(ChartRangeTest, PanStopsAtEitherEndKeepingTheWidth) {
    EXPECT_EQ(Pan({99.5, 199.5}, 30, 1000), (ChartRange{129.5, 229.5}));
    EXPECT_EQ(Pan({99.5, 199.5}, -500, 1000), (ChartRange{-0.5, 99.5}));
    EXPECT_EQ(Pan({899.5, 999.5}, 10, 1000), (ChartRange{899.5, 999.5}));
    EXPECT_EQ(Clamped({10, 11}, 1000), (ChartRange{8, 13}));
    EXPECT_EQ(Clamped({-50, 2000}, 1000), WholeRange(1000));
}

TEST(ChartColumnsTest, OneColumnPerBarWhileThePixelsSuffice) {
    const std::vector<PriceBar>& bars = ThreeYears();
    const std::vector<ChartColumn> columns = ColumnsInRange(bars, {99.5, 199.5}, 800);
    ASSERT_EQ(columns.size(), 100u);
    EXPECT_EQ(columns.front().position, 100);
    EXPECT_EQ(columns.front().high, bars[100].high);
    EXPECT_EQ(columns.back().close, bars[199].close);
    // A bar half in view is drawn; bars beyond the history are not.
    EXPECT_EQ(ColumnsInRange(bars, {99.9, 199.1}, 800).size(), 100u);
    EXPECT_EQ(ColumnsInRange(bars, {770.5, 790.5}, 800).size(), 12u);
}

// More bars than pixel columns: each column spans the same number of bars
// and draws them as one, so nothing of a spike or a gap is lost.
TEST(ChartColumnsTest, BarsOutnumberingThePixelsFoldIntoColumns) {
    std::vector<PriceBar> bars = WanderingBars(30000, 19060101);
    bars[12345].high = 999;  // a spike the folding must keep
    bars[12346].low = 1;
    const std::vector<ChartColumn> columns = ColumnsInRange(bars, WholeRange(bars.size()), 700);
    ASSERT_LE(columns.size(), 700u);
    ASSERT_GE(columns.size(), 600u);
    const std::size_t per = static_cast<std::size_t>(columns.front().width);
    EXPECT_EQ(per, 43u);  // 30,000 / 700 rounded up
    std::size_t next = 0;
    for (const ChartColumn& column : columns) {
        ASSERT_EQ(column.firstBar, next);
        const auto first = bars.begin() + static_cast<std::ptrdiff_t>(column.firstBar);
        const auto end = bars.begin() +
                         static_cast<std::ptrdiff_t>(std::min(column.firstBar + per, bars.size()));
        EXPECT_EQ(column.open, first->open);
        EXPECT_EQ(column.close, (end - 1)->close);
        EXPECT_EQ(column.high, std::max_element(first, end, [](auto& a, auto& b) {
                                   return a.high < b.high;
                               })->high);
        EXPECT_EQ(column.low, std::min_element(first, end, [](auto& a, auto& b) {
                                  return a.low < b.low;
                              })->low);
        next = column.firstBar + per;
    }
    EXPECT_EQ(next, (bars.size() + per - 1) / per * per);
    const ValueSpan span = SpanOf(columns);
    EXPECT_EQ(span.high, 999);
    EXPECT_EQ(span.low, 1);
    // Panning by less than a column keeps every column's bars.
    const std::vector<ChartColumn> half = ColumnsInRange(bars, {9999.5, 19999.5}, 500);
    const std::vector<ChartColumn> moved = ColumnsInRange(bars, {10004.5, 20004.5}, 500);
    EXPECT_EQ(half[1].firstBar, moved[1].firstBar);
    EXPECT_EQ(half[1].high, moved[1].high);
}

TEST(DateTicksTest, LabelsDaysMonthsOrYearsAsTheRangeWidens) {
    const std::vector<PriceBar>& bars = ThreeYears();
    struct Case {
        ChartRange range;
        int pixels;
        const char* firstLabel;
        std::size_t count;
    };
    const Case cases[] = {
        // Ten bars: every bar its date.
        {{99.5, 109.5}, 900, "05/22/2019", 10},
        // Three months: every tenth bar.
        {{99.5, 164.5}, 900, "05/22/2019", 7},
        // Half a year: each month's first trading day.
        {{99.5, 229.5}, 900, "Jun 2019", 6},
        // A year: every month at 900 pixels, quarters at 300.
        {{521.5, 782.5}, 900, "Jan 2021", 12},
        {{521.5, 782.5}, 300, "Jan 2021", 4},
        // Three years: quarters at 900 pixels, years at 300.
        {{-0.5, 782.5}, 900, "Apr 2019", 11},
        {{-0.5, 782.5}, 300, "2020", 2},
    };
    for (const Case& c : cases) {
        const std::vector<DateTick> ticks = DateTicks(bars, 'D', c.range, c.pixels, 70);
        ASSERT_EQ(ticks.size(), c.count) << c.firstLabel << " at " << c.pixels;
        EXPECT_EQ(ticks.front().label, c.firstLabel);
        EXPECT_GE(ticks.front().position, c.range.first);
    }
    // Monthly bars are labelled by their months, never by the dates they carry.
    const std::vector<DateTick> months = DateTicks(bars, 'M', {99.5, 109.5}, 900, 70);
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].label, "Jun 2019");
    // Month labels sit on the first bar of their month.
    for (const DateTick& tick : DateTicks(bars, 'D', {521.5, 782.5}, 900, 70)) {
        const auto i = static_cast<std::size_t>(tick.position);
        EXPECT_NE(ToLongDate(bars[i].date) / 100, ToLongDate(bars[i - 1].date) / 100);
    }
}

TEST(LogPriceTicksTest, OneTwoFiveThroughTheDecades) {
    EXPECT_EQ(LogPriceTicks(9, 700), (std::vector<double>{10, 20, 50, 100, 200, 500}));
    EXPECT_EQ(LogPriceTicks(0.5, 2e6), (std::vector<double>{1, 10, 100, 1e3, 1e4, 1e5, 1e6}));
    EXPECT_TRUE(LogPriceTicks(400, 700).empty());  // only 500: even steps instead
    EXPECT_TRUE(LogPriceTicks(0, 100).empty());
}

TEST(VolumeAxisLabelTest, ShortWithTheSizesLetter) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},          {750, "750"},        {1000, "1K"}, {250000, "250K"},
        {2500000, "2.5M"}, {12345678, "12.3M"}, {2e9, "2B"},  {999999, "1M"}};
    for (const auto& [volume, label] : cases) EXPECT_EQ(VolumeAxisLabel(volume), label) << volume;
}

TEST(ChartReadoutTest, TheBarUnderTheCrosshairInTheScreensForm) {
    ChartSeries series;
    series.bars = {{1190314, 12.5f, 13.25f, 12.0f, 13.0f, 123456.7f, 0}};
    series.hasVolume = true;
    EXPECT_EQ(ReadoutText(series, 0), "03/14/2019  O 12.50  H 13.25  L 12.00  C 13.00  V 123456");
    // A currency pair: five places, no volume.
    series.decimals = 5;
    series.hasVolume = false;
    series.bars[0] = {1190314, 1.12345f, 1.125f, 1.12f, 1.1234f, 0, 0};
    EXPECT_EQ(ReadoutText(series, 0), "03/14/2019  O 1.12345  H 1.12500  L 1.12000  C 1.12340");
    EXPECT_EQ(ReadoutText(series, 1), "");
}

class ChartSeriesTest : public ::testing::Test {
protected:
    TempDir temp_;
    fs::path directory_ = temp_.Path() / "data";
};

TEST_F(ChartSeriesTest, ReadsEveryBarOfTheSecurityInStoreOrder) {
    const std::vector<PriceBar> bars = WanderingBars(300, 20200106);
    ASSERT_TRUE(AddChartSecurity(directory_, "ACME", 'D', bars));
    ASSERT_TRUE(AddChartSecurity(directory_, "$EURUSD", 'W', WanderingBars(20, 20200106, false)));
    const ChartSeries series = ReadChartSeries(directory_, "ACME");
    EXPECT_EQ(series.error, "");
    ASSERT_EQ(series.bars.size(), bars.size());
    EXPECT_EQ(series.bars[123].high, bars[123].high);
    EXPECT_EQ(series.bars.back().date, bars.back().date);
    EXPECT_TRUE(series.hasVolume);
    EXPECT_EQ(series.decimals, 2);
    const ChartSeries pair = ReadChartSeries(directory_, "$EURUSD");
    EXPECT_EQ(pair.periodicity, 'W');
    EXPECT_FALSE(pair.hasVolume);
    EXPECT_EQ(pair.decimals, 5);
}

TEST_F(ChartSeriesTest, SaysTheReadersMessageWhenTheBarsCannotBeRead) {
    ASSERT_TRUE(AddChartSecurity(directory_, "EMPTY", 'D', {}));
    ASSERT_TRUE(AddChartSecurity(directory_, "GONE", 'D', WanderingBars(10, 20200106)));
    const ChartSeries empty = ReadChartSeries(directory_, "EMPTY");
    EXPECT_EQ(empty.error, "");
    EXPECT_TRUE(empty.bars.empty());
    fs::remove(directory_ / "F2.DAT");
    EXPECT_EQ(ReadChartSeries(directory_, "GONE").error, kCanNotOpenSecurityFile);
    EXPECT_EQ(ReadChartSeries(directory_, "NONE").error, std::string(kCanNotFindSecurity) + "NONE");
    EXPECT_FALSE(ReadChartSeries(temp_.Path() / "nowhere", "ACME").error.empty());
}

// A directory MetaStock wrote: the chart reads what the price view reads.
TEST_F(ChartSeriesTest, ReadsADirectoryAnotherProgramWrote) {
    const fs::path sample = TestDataDir() / "metastock" / "atem-equis-b";
    fs::copy(sample, directory_);
    const ChartSeries series = ReadChartSeries(directory_, ".N225");
    EXPECT_EQ(series.error, "");
    EXPECT_FALSE(series.bars.empty());
    EXPECT_TRUE(std::is_sorted(series.bars.begin(), series.bars.end(),
                               [](auto& a, auto& b) { return a.date < b.date; }));
}

}  // namespace
}  // namespace corvane::test
