/*
 * Sizes the calendar to one slot per day, each 0 (empty) until a bar is aligned there.
 */
#include "analytics/DayCalendar.h"

#include <algorithm>

namespace corvane {

// A negative dayCount gives no slots, so every Align answers OutOfRange.
DayCalendar::DayCalendar(int dayCount)
    : slots_(static_cast<std::size_t>(std::max(0, dayCount)), 0) {}

}  // namespace corvane
