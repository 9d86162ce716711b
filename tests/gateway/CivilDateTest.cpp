#include <gmock/gmock.h>

#include "gateway/CivilDate.h"

namespace corvane::gateway {
namespace {

TEST(CivilDateTest, DaysAcrossMonthsYearsAndLeapDays) {
    struct Case {
        std::int32_t date;
        int days;
        std::int32_t expected;
    };
    const Case cases[] = {
        {20000228, 1, 20000229},  // 2000 is a leap year (divisible by 400)
        {19000228, 1, 19000301},  // 1900 is not (divisible by 100)
        {20241231, 1, 20250101},     {20250101, -1, 20241231},   {20240301, -1, 20240229},
        {19700101, 10957, 20000101}, {20131107, 4228, 20250605}, {20250605, -4228, 20131107},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddDays(c.date, c.days), c.expected) << c.date << " + " << c.days;
        EXPECT_EQ(DaysBetween(c.date, c.expected), c.days) << c.date;
    }
}

TEST(CivilDateTest, WeekdaysAndTheLastWeekdayBeforeToday) {
    EXPECT_EQ(DayOfWeek(19700101), 4);  // a Thursday
    EXPECT_EQ(DayOfWeek(20131107), 4);
    EXPECT_EQ(DayOfWeek(20250616), 1);
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {20250616, 20250613},  // Monday: the Friday before
        {20250615, 20250613},  // Sunday
        {20250614, 20250613},  // Saturday: yesterday, a Friday
        {20250617, 20250616},  // Tuesday: yesterday
        {20250101, 20241231},  // across the year
    };
    for (const auto& [today, expected] : cases)
        EXPECT_EQ(LastWeekdayBefore(today), expected) << today;
}

TEST(CivilDateTest, MonthsBeforeKeepTheDayOrTakeTheMonthsLast) {
    const std::tuple<std::int32_t, int, std::int32_t> cases[] = {
        {20130531, 3, 20130228}, {20120531, 3, 20120229}, {20131231, 6, 20130630},
        {20130115, 6, 20120715}, {20130313, 3, 20121213}, {20130331, 1, 20130228},
    };
    for (const auto& [date, months, expected] : cases)
        EXPECT_EQ(MonthsBefore(date, months), expected) << date << " - " << months;
}

TEST(CivilDateTest, OnlyCalendarDatesAreDates) {
    for (std::int32_t date : {20120229, 20131107, 10101, 99991231}) EXPECT_TRUE(IsCivilDate(date));
    for (std::int32_t date : {20130229, 20131301, 20130100, 20130431, 0, 20130001, -20130101})
        EXPECT_FALSE(IsCivilDate(date)) << date;
}

// The history's last bar lands on the last weekday before today, or as close
// before it as whole weeks allow.
TEST(ReplayShiftTest, LastBarLandsInTheWeekBeforeToday) {
    struct Case {
        const char* what;
        std::int32_t lastBar;
        std::int32_t today;
        std::int32_t shiftedLast;
    };
    const Case cases[] = {
        {"ended long ago", 20131107, 20250612, 20250605},  // Thu; target Wed 11 June
        {"ended recently, kept", 20250606, 20250612, 20250606},
        {"ended yesterday, kept", 20250611, 20250612, 20250611},
        {"ends in the future", 20251231, 20250612, 20250611},
        {"ends today", 20250612, 20250612, 20250605},
        {"a Friday, today a Monday", 20130802, 20250616, 20250613},
        {"last Friday, today a Monday: kept", 20250613, 20250616, 20250613},
        {"today a Saturday", 20130802, 20250614, 20250613},
        {"a Saturday bar, today a Monday", 20010217, 20250616, 20250607},
        {"across the leap days of 1900 and 2000", 19000228, 20000301, 20000223},
    };
    for (const Case& c : cases) {
        const int shift = ReplayShiftDays(c.lastBar, c.today);
        EXPECT_EQ(AddDays(c.lastBar, shift), c.shiftedLast) << c.what;
        EXPECT_EQ(shift % 7, 0) << c.what;
    }
}

// Every pairing of a last bar and a today over a few weeks in different
// years: whole weeks, never after the target, less than a week before it.
TEST(ReplayShiftTest, WholeWeeksNeverPastTheTargetNorAWeekShortOfIt) {
    for (std::int32_t lastStart : {19840907, 20131101, 20250601, 20260301}) {
        for (int l = 0; l < 14; ++l) {
            const std::int32_t lastBar = AddDays(lastStart, l);
            for (int t = 0; t < 21; ++t) {
                const std::int32_t today = AddDays(20250602, t);
                const std::int32_t target = LastWeekdayBefore(today);
                const std::int32_t shifted = AddDays(lastBar, ReplayShiftDays(lastBar, today));
                ASSERT_EQ(DayOfWeek(shifted), DayOfWeek(lastBar)) << lastBar << " " << today;
                ASSERT_LE(shifted, target) << lastBar << " " << today;
                ASSERT_GT(shifted, AddDays(target, -7)) << lastBar << " " << today;
                ASSERT_LT(shifted, today);
            }
        }
    }
}

}  // namespace
}  // namespace corvane::gateway
