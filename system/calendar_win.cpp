/*
 * Goes through the runtime's 64-bit calls; _localtime64_s takes its result first and returns 0 on
 * success, unlike localtime_r.
 */
#include "system/calendar.h"

namespace querka {

static_assert(sizeof(__time64_t) >= sizeof(CalendarTime), "the clock needs 64 bits");

CalendarTime CalendarNow() { return static_cast<CalendarTime>(_time64(nullptr)); }

bool LocalTimeAt(CalendarTime when, std::tm& local) {
    const auto time = static_cast<__time64_t>(when);
    return _localtime64_s(&local, &time) == 0;
}

}  // namespace querka
