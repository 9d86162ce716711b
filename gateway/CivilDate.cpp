#include "gateway/CivilDate.h"

#include <algorithm>
#include <chrono>

namespace corvane::gateway {
namespace {

using namespace std::chrono;

year_month_day Ymd(std::int32_t date) {
    return {year{date / 10000}, month{static_cast<unsigned>(date / 100 % 100)},
            day{static_cast<unsigned>(date % 100)}};
}

std::int32_t FromYmd(const year_month_day& ymd) {
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(unsigned(ymd.month())) * 100 +
           static_cast<int>(unsigned(ymd.day()));
}

// Rounds towards minus infinity, so that a history ending after the target
// moves back a whole week rather than stopping short of it.
int FloorDiv(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

bool IsCivilDate(std::int32_t date) {
    // Within four-digit years, the range of the store's dates.
    return date >= 10101 && date <= 99991231 && Ymd(date).ok();
}

std::int32_t MonthsBefore(std::int32_t date, int months) {
    const year_month_day ymd = Ymd(date);
    const year_month earlier = year_month{ymd.year(), ymd.month()} - std::chrono::months{months};
    const year_month_day_last last{earlier.year(), month_day_last{earlier.month()}};
    return FromYmd({earlier.year(), earlier.month(), std::min(ymd.day(), last.day())});
}

std::int32_t LastWeekdayBefore(std::int32_t today) {
    std::int32_t date = AddDays(today, -1);
    while (DayOfWeek(date) == 0 || DayOfWeek(date) == 6) date = AddDays(date, -1);
    return date;
}

int ReplayShiftDays(std::int32_t lastBar, std::int32_t today) {
    return 7 * FloorDiv(DaysBetween(lastBar, LastWeekdayBefore(today)), 7);
}

}  // namespace corvane::gateway
