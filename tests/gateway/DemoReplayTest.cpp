#include <gmock/gmock.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "gateway/CivilDate.h"
#include "gateway/DailyHistory.h"
#include "platform/HttpClient.h"
#include "support/BarFiles.h"
#include "support/GatewayProcess.h"
#include "support/TempDir.h"

namespace corvane::gateway {
namespace {

using test::WeekdayBars;
using test::WriteBarFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Monday 16 June 2025: the last weekday before it is Friday 13 June.
constexpr std::int32_t kToday = 20250616;

std::int32_t IsoToDate(const std::string& text) {
    return std::stoi(text.substr(0, 4)) * 10000 + std::stoi(text.substr(5, 2)) * 100 +
           std::stoi(text.substr(8, 2));
}

// Histories ending long ago (a Thursday), last week (a Friday) and in the
// future, each starting on a Monday so that its weeks are whole.
class DemoReplayTest : public ::testing::Test {
protected:
    DemoReplayTest() {
        history_.Add("OLD", WeekdayBars(20130805, 20131107));
        history_.Add("RECENT", WeekdayBars(20250106, 20250613));
        history_.Add("FUTURE", WeekdayBars(20250707, 20260115));
        original_ = history_;
        history_.ReplayBefore(kToday);
    }

    DailyHistory history_;
    DailyHistory original_;
};

TEST_F(DemoReplayTest, EachHistoryMovesByWholeWeeksToEndBeforeToday) {
    const std::tuple<const char*, std::int32_t, int> cases[] = {
        {"OLD", 20250612, 4235},  // the Thursday before Friday 13 June
        {"RECENT", 20250613, 0},  // already ends on that Friday
        {"FUTURE", 20250612, -217},
    };
    for (const auto& [symbol, last, shift] : cases) {
        const std::vector<DailyBar>& moved = *history_.Find(symbol);
        const std::vector<DailyBar>& kept = *original_.Find(symbol);
        ASSERT_EQ(moved.size(), kept.size()) << symbol;
        EXPECT_EQ(moved.back().date, last) << symbol;
        EXPECT_EQ(history_.ShiftDays(symbol), shift) << symbol;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            ASSERT_EQ(moved[i].date, AddDays(kept[i].date, shift)) << symbol << " bar " << i;
            ASSERT_EQ(DayOfWeek(moved[i].date), DayOfWeek(kept[i].date));
            ASSERT_EQ(moved[i].close, kept[i].close);
            ASSERT_EQ(moved[i].volume, kept[i].volume);
        }
    }
}

// The replay's weeks are the original weeks moved: same bars in each week,
// each dated on its Monday.
TEST_F(DemoReplayTest, WeeklyBarsAreTheSameWeeksStartingOnMondays) {
    for (const char* symbol : {"OLD", "FUTURE"}) {
        const std::vector<DailyBar> moved = Aggregate(*history_.Find(symbol), 'w');
        const std::vector<DailyBar> kept = Aggregate(*original_.Find(symbol), 'w');
        ASSERT_EQ(moved.size(), kept.size()) << symbol;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            EXPECT_EQ(DayOfWeek(moved[i].date), 1) << symbol << " " << moved[i].date;
            EXPECT_EQ(moved[i].date, AddDays(kept[i].date, history_.ShiftDays(symbol)));
            EXPECT_EQ(moved[i].high, kept[i].high);
            EXPECT_EQ(moved[i].volume, kept[i].volume);
        }
    }
}

TEST(DailyHistoryLoadTest, RowsWithoutACalendarDateAreLeftOut) {
    const corvane::test::TempDir dir;
    std::ofstream(dir / "X.csv") << "Date,Open,High,Low,Close,Volume,Adj Close\n"
                                    "2013-02-29,1,1,1,1,1,1\n2013-13-01,1,1,1,1,1,1\n"
                                    "2013-03-01,2,2,2,2,2,2\n";
    std::error_code error;
    const DailyHistory history = DailyHistory::Load(dir.Path(), error);
    EXPECT_FALSE(error);
    ASSERT_NE(history.Find("X"), nullptr);
    ASSERT_EQ(history.Find("X")->size(), 1u);
    EXPECT_EQ(history.Find("X")->front().date, 20130301);
    DailyHistory::Load(dir / "missing", error);
    EXPECT_TRUE(error);
}

// The gateway over loopback: every path answers from the moved dates in demo
// mode, from the files' own dates in local mode, and the files stay as they were.
class DemoGatewayTest : public ::testing::Test {
protected:
    DemoGatewayTest() {
        WriteBarFile(data_ / "OLD.csv", WeekdayBars(20130805, 20131107));
        WriteBarFile(data_ / "EURGBP.csv", WeekdayBars(20190902, 20200407));
        before_ = corvane::test::ReadBytes(data_ / "OLD.csv");
    }

    std::vector<std::string> Lines(const corvane::test::GatewayProcess& gateway,
                                   const std::string& path) {
        httplib::Client client("127.0.0.1", gateway.Port());
        const auto answer = client.Get(path);
        if (!answer || answer->status != 200) return {"no answer to " + path};
        return SplitLines(answer->body);
    }

    corvane::test::TempDir data_;
    std::vector<std::uint8_t> before_;
};

TEST_F(DemoGatewayTest, EveryPathServesTheMovedDates) {
    const corvane::test::GatewayProcess demo(
        data_.Path(), {"--upstream", "demo", "--today", std::to_string(kToday)});
    ASSERT_TRUE(demo.Running());

    const std::vector<std::string> daily = Lines(demo, "/table.csv?s=OLD");
    ASSERT_GT(daily.size(), 60u);
    EXPECT_THAT(daily[1], HasSubstr("2025-06-12,"));
    // A window asked in the moved dates.
    const std::vector<std::string> window =
        Lines(demo, "/table.csv?s=OLD&a=05&b=11&c=2025&d=05&e=12&f=2025&g=d");
    ASSERT_EQ(window.size(), 3u);
    EXPECT_THAT(window[2], HasSubstr("2025-06-11,"));

    const std::vector<std::string> weekly = Lines(demo, "/table.csv?s=OLD&g=w");
    ASSERT_GT(weekly.size(), 10u);
    for (std::size_t i = 1; i < weekly.size(); ++i)
        EXPECT_EQ(DayOfWeek(IsoToDate(weekly[i])), 1) << weekly[i];
    EXPECT_THAT(weekly[1], HasSubstr("2025-06-09,"));

    // The day quote is the latest bar: the replay never reaches today.
    EXPECT_THAT(Lines(demo, "/d/quotes.csv?s=OLD&f=sl1d1c1ohgv"),
                ElementsAre(HasSubstr("\"6/12/2025\"")));
    // The pair ended on Tuesday 7 April 2020: moved to Tuesday 10 June 2025.
    const std::vector<std::string> fx =
        Lines(demo, "/FOREXQUOTE.txt?p=8&df=01&mf=05&yf=2025&dt=30&mt=05&yt=2025&f=EURGBP");
    ASSERT_FALSE(fx.empty());
    EXPECT_THAT(fx.back(), HasSubstr("EURGBP,D,20250610,"));
    EXPECT_EQ(corvane::test::ReadBytes(data_ / "OLD.csv"), before_);
}

TEST_F(DemoGatewayTest, LocalModeKeepsTheFilesDates) {
    const corvane::test::GatewayProcess local(data_.Path(), {"--today", "20131107"});
    ASSERT_TRUE(local.Running());
    EXPECT_THAT(Lines(local, "/table.csv?s=OLD")[1], HasSubstr("2013-11-07,"));
    EXPECT_THAT(Lines(local, "/d/quotes.csv?s=OLD&f=sl1d1c1ohgv"),
                ElementsAre(HasSubstr("\"11/7/2013\"")));
    EXPECT_EQ(corvane::test::ReadBytes(data_ / "OLD.csv"), before_);
}

}  // namespace
}  // namespace corvane::gateway
