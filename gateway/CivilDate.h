#pragma once

#include <cstdint>

#include "platform/CalendarDate.h"

namespace corvane::gateway {

// Dates as YYYYMMDD numbers in the proleptic Gregorian calendar, beside the
// day arithmetic of CalendarDate.h (AddDays, DaysBetween, DayOfWeek). Plain
// arithmetic on days: no clock and no time zone is involved. Every function
// but IsCivilDate expects dates for which IsCivilDate holds.

// Any four-digit year: the gateway's data may reach before the store's range.
bool IsCivilDate(std::int32_t date);

// The same day `months` months earlier; past the end of a shorter month, that
// month's last day (31 May less 3 months is 28 or 29 February).
std::int32_t MonthsBefore(std::int32_t date, int months);

// The last Monday-to-Friday day strictly before `today`: yesterday from
// Tuesday to Saturday, the Friday before from Sunday and Monday.
std::int32_t LastWeekdayBefore(std::int32_t today);

// Days to add to every date of a history ending on `lastBar` so that it ends
// on the last weekday before `today`, or as close before it as whole weeks
// allow: a multiple of 7 (weekdays stay weekdays, weeks stay aligned), 0 for a
// history already ending within that week, negative for one ending later.
int ReplayShiftDays(std::int32_t lastBar, std::int32_t today);

}  // namespace corvane::gateway
