// The calendar clock and local time, 64 bits wide in every build: the time_t
// of the 32-bit Windows runtime has 32 bits and ends in January 2038, so the
// Windows half calls the runtime's 64-bit time functions by name.
#pragma once

#include <cstdint>
#include <ctime>

namespace querka {

using CalendarTime = std::int64_t;  // seconds since 1970-01-01 00:00 UTC

// Now on the calendar clock, or -1 when the clock cannot be read.
CalendarTime CalendarNow();

// The local time (the system's time zone and daylight-saving rule) at
// `when`; false when it cannot be had.
bool LocalTimeAt(CalendarTime when, std::tm& local);

}  // namespace querka
