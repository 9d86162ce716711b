/*
 * Checks the helpers that turn stored security records into selection rows and that analyse what
 * data a selection holds over a calculation period. The helpers cover date-form conversion,
 * weekend adjustment, choice of the latest data date, availability counts with the dialog state
 * that follows from them, the first-date histogram behind the slider, and the day calendar's slot
 * alignment. Each test builds literal records or rows and compares the results with values worked
 * out by hand. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "analytics/DayCalendar.h"
#include "analytics/SelectionAnalysis.h"

namespace corvane {
namespace {

// The three date forms appear here: eight-digit YYYYMMDD, seven digits such as 1050315, and six
// digits such as 991231. The rows must all come back in the eight-digit calendar form.
TEST(SelectionRowsTest, TheListsEntriesTakePartWithCalendarDates) {
    SecurityRecord low, extended;
    low.symbol = "IBM";
    low.firstDate = 991231;
    low.lastDate = 1050315;
    extended.symbol = "MSFT";
    extended.firstDate = 20050103;
    extended.lastDate = 20050315;
    const auto rows = SelectionRowsOf({low, extended});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symbol, "IBM");
    EXPECT_EQ(rows[0].firstDate, 19991231);
    EXPECT_EQ(rows[0].lastDate, 20050315);
    EXPECT_EQ(rows[1].firstDate, 20050103);
}

TEST(StoreDateTest, EveryStoredForm) {
    EXPECT_EQ(StoreDateToCalendar(20050315), 20050315);
    // The short forms are the calendar date minus 19000000: 1050315 + 19000000 = 20050315, 991231
    // + 19000000 = 19991231 and 100101 + 19000000 = 19100101.
    EXPECT_EQ(StoreDateToCalendar(1050315), 20050315);
    EXPECT_EQ(StoreDateToCalendar(991231), 19991231);
    EXPECT_EQ(StoreDateToCalendar(100101), 19100101);
    // The inline forms give what the rule by the text's length gives, at
    // and around every length and across the usual dates.
    std::vector<std::int32_t> dates = {0,
                                       -1,
                                       -99999,
                                       -100000,
                                       -999999,
                                       -1000000,
                                       -9999999,
                                       -10000000,
                                       std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};
    // wide is 64-bit so the last multiplication, to 10^10, cannot overflow. Every value pushed
    // still fits in int32; the largest is 2 * 10^9 = 2,000,000,000.
    for (std::int64_t wide = 10; wide <= 1'000'000'000; wide *= 10) {
        const auto power = static_cast<std::int32_t>(wide);
        for (const std::int32_t near : {power - 1, power, power + 1, 2 * power - 1, 2 * power})
            dates.push_back(near);
    }
    // A step of 997 samples values through every eight-digit date up to 20991231, which lies below
    // 21,000,000.
    for (std::int32_t date = 0; date < 21'000'000; date += 997) dates.push_back(date);
    for (const std::int32_t date : dates)
        EXPECT_EQ(StoreDateToCalendar(date), AnyStoreDateToCalendar(date)) << date;
}

// 20050318 is a Friday. Last dates move back to the Friday and first dates forward to the Monday,
// while a weekday such as 20050316 stays as it is.
TEST(AdjustedDatesTest, WeekendsMoveToTheTradingWeek) {
    EXPECT_EQ(AdjustedLastDate(20050320), 20050318);   // Sunday -> Friday
    EXPECT_EQ(AdjustedLastDate(20050319), 20050318);   // Saturday -> Friday
    EXPECT_EQ(AdjustedFirstDate(20050319), 20050321);  // Saturday -> Monday
    EXPECT_EQ(AdjustedFirstDate(20050320), 20050321);  // Sunday -> Monday
    EXPECT_EQ(AdjustedFirstDate(20050316), 20050316);
}

// FUTURE ends after each "today" used, so its last date never wins. A Sunday today falls back to
// Friday 20070105, which A holds.
TEST(LatestDataDateTest, TheSelectionsNewestDayUpToToday) {
    const std::vector<SelectionRow> rows = {
        {"A", 20040105, 20070105}, {"B", 20040105, 20061229}, {"FUTURE", 20040105, 20070110}};
    EXPECT_EQ(LatestDataDate(rows, 20070107), 20070105);  // a Sunday: Friday's data
    EXPECT_EQ(LatestDataDate({rows[1]}, 20070103), 20061229);  // a week back, over New Year
    // Stale or no data up to today: today, back from the weekend, to update to.
    EXPECT_EQ(LatestDataDate({rows[1]}, 20070121), 20070119);
    EXPECT_EQ(LatestDataDate({rows[2]}, 20070107), 20070105);
    // With no rows the result is today; 20070109 is a Tuesday, so it stays unchanged.
    EXPECT_EQ(LatestDataDate({}, 20070109), 20070109);
}

TEST(AvailabilityTest, CountsListsAndBestDates) {
    const std::vector<SelectionRow> rows = {
        {"IBM", 20030101, 20050318},   // complete: the period ends on a Sunday
        {"MSFT", 20030321, 20050310},  // misses the last date
        {"AAPL", 20030325, 20050318},  // misses the first date
        {"GE", 20030324, 20050318},    // starts on the adjusted first date: complete
    };
    // The Saturday to Sunday period adjusts to Monday 20030324 through Friday 20050318. MSFT ends
    // on 20050310, before the Friday, and AAPL starts on 20030325, after the Monday. That gives 2
    // of 4 missing, or 50 %.
    const Availability a = AnalyseAvailability(rows, 20030322, 20050320);  // Saturday .. Sunday
    EXPECT_EQ(a.counts.totalSelected, 4);
    EXPECT_EQ(a.counts.missingFirst, 1);
    EXPECT_EQ(a.counts.missingLast, 1);
    EXPECT_EQ(a.counts.totalMissing, 2);
    EXPECT_EQ(a.counts.percentage, 50);
    // Each symbol in a list is preceded by one space.
    EXPECT_EQ(a.selectedList, " IBM MSFT AAPL GE");
    EXPECT_EQ(a.missingList, " MSFT AAPL");
    // The best dates are the latest first date (AAPL, 20030325) and the earliest last date (MSFT,
    // 20050310) among the rows.
    EXPECT_EQ(a.bestFirstDate, 20030325);
    EXPECT_EQ(a.bestLastDate, 20050310);
    // An empty selection gives 0 % rather than dividing by zero.
    EXPECT_EQ(AnalyseAvailability({}, 20030322, 20050320).counts.percentage, 0);
}

TEST(AvailabilityTest, CommentsAndButtons) {
    // The fields are, in order: selected, missing first, missing last, total missing, percentage.
    // bothMissing has one security missing both the first and the last date.
    AvailabilityCounts bothMissing{2, 1, 1, 1, 50};
    AvailabilityCounts oneMissing{2, 0, 1, 1, 50};
    AvailabilityCounts none{2, 0, 0, 0, 0};
    struct Case {
        AnalysisTrigger trigger;
        AvailabilityCounts counts;
        std::int32_t first;
        const char* comments;
        bool update, calculate, focusUpdate;
    };
    // Opening with a security missing both ends disables Calculate; with only one end missing,
    // Calculate stays enabled. These cases show that a first date equal to or after the last date
    // (20050320, 20050321) is refused, while 20050319, one day earlier, is accepted.
    const Case cases[] = {
        {AnalysisTrigger::Opening, oneMissing, 20030101,
         "Missing data for the first or the last date. Update is recommended.", true, true, true},
        {AnalysisTrigger::Opening, bothMissing, 20030101,
         "Missing data for the first or the last date. Update is recommended.", true, false, true},
        {AnalysisTrigger::Opening, none, 20030101,
         "There are no missing data. Ready to calculate market breadth.", false, true, false},
        {AnalysisTrigger::Update, oneMissing, 20030101,
         "Securities with missing days will be ignored.", false, true, false},
        {AnalysisTrigger::Update, none, 20030101,
         "There are no missing days data for any security.", false, true, false},
        {AnalysisTrigger::LastDateChange, oneMissing, 20030101,
         "Missing data for the first or the last date. Securities with missing data will be "
         "ignored.",
         true, true, true},
        {AnalysisTrigger::FirstDateChange, none, 20050320, "Invalid calculation period range.",
         true, false, true},
        {AnalysisTrigger::LastDateChange, none, 20050319,
         "There are no missing days data for any security.", false, true, false},
        // An empty period is refused whichever edit reached it, missing data or not.
        {AnalysisTrigger::LastDateChange, none, 20050320, "Invalid calculation period range.", true,
         false, true},
        {AnalysisTrigger::FirstDateChange, oneMissing, 20050321,
         "Invalid calculation period range.", true, false, true},
    };
    for (const auto& c : cases) {
        // The last date is 20050320 in every case; only the trigger, the counts and the first date
        // vary.
        const BreadthDialogState state = DialogStateAfter(c.trigger, c.counts, c.first, 20050320);
        EXPECT_EQ(state.comments, c.comments);
        EXPECT_EQ(state.updateEnabled, c.update) << c.comments;
        EXPECT_EQ(state.calculateEnabled, c.calculate) << c.comments;
        EXPECT_EQ(state.focusOnUpdate, c.focusUpdate) << c.comments;
    }
}

// OLD starts before the period, so only three of the four rows enter the histogram.
TEST(FirstDateHistogramTest, SliderCutsAtTheChosenShare) {
    const std::vector<SelectionRow> rows = {
        {"OLD", 20000101, 20050310},  // before the period: counts nowhere
        {"A", 20050301, 20050310},    // 9 days before the last date
        {"B", 20050308, 20050310},    // 2 days before
        {"C", 20050308, 20050310},
    };
    const FirstDateHistogram histogram(rows, 20050101, 20050310);
    // 68 is the number of days from 1 January to 10 March counted with one end only: 31 + 28 + 10
    // − 1.
    EXPECT_EQ(histogram.DayCount(), 68);
    EXPECT_EQ(histogram.Cut(0, 4), 2);   // the latest first date inside the period
    EXPECT_EQ(histogram.Cut(50, 4), 9);  // 2 of 4 is not above 50 %, 3 of 4 is
    // 75 % of 4 is 3, and the histogram holds only 3 rows, so no cut lies above the share.
    EXPECT_FALSE(histogram.Cut(75, 4).has_value());
}

TEST(DayCalendarTest, AlignmentOutcomes) {
    // The calendar has three slots, so 0 to 2 are the only valid indices, as the OutOfRange cases
    // at 3 and −1 show.
    DayCalendar calendar(3);
    using A = DayCalendar::Alignment;
    // The same day in seven-digit and eight-digit form both count as placed at slot 0.
    EXPECT_EQ(calendar.Align(0, 1050315), A::Placed);
    EXPECT_EQ(calendar.Align(0, 20050315), A::Placed);  // the same day in the long form
    EXPECT_EQ(calendar.Align(1, 1050317), A::Placed);
    // The calls build on one another: slot 1 already holds 1050317 when a later date gives
    // MissingDay and 1050316, between slots 0 and 1, gives OffCalendar.
    EXPECT_EQ(calendar.Align(1, 1050318), A::MissingDay);
    EXPECT_EQ(calendar.Align(1, 1050316), A::OffCalendar);
    EXPECT_EQ(calendar.Align(3, 1050320), A::OutOfRange);
    EXPECT_EQ(calendar.Align(-1, 1050320), A::OutOfRange);
    // Neither the MissingDay nor the OffCalendar attempt replaced slot 1, and the unplaced slot 2
    // reads as 0.
    EXPECT_EQ(calendar.DateAt(1), 1050317);
    EXPECT_EQ(calendar.DateAt(2), 0);
}

}  // namespace
}  // namespace corvane
