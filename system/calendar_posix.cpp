/*
 * Reads the clock and converts to local time through time_t, which the build-time check keeps from
 * narrowing a CalendarTime.
 */
#include "system/calendar.h"

namespace querka {

static_assert(sizeof(std::time_t) >= sizeof(CalendarTime), "the clock needs 64 bits");

CalendarTime CalendarNow() { return static_cast<CalendarTime>(std::time(nullptr)); }

bool LocalTimeAt(CalendarTime when, std::tm& local) {
    const auto time = static_cast<std::time_t>(when);
    return localtime_r(&time, &local) != nullptr;
}

}  // namespace querka
