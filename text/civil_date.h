// Days of the proleptic Gregorian calendar counted from 1970-01-01, and
// back: the civil calendar's arithmetic, so that a date is written the same
// whatever the C library's time zone and range of time_t.
#pragma once

#include <cstdint>

namespace querka {

struct CivilDate {
    std::int64_t Year = 1970;
    unsigned Month = 1;  // 1-12
    unsigned Day = 1;    // 1-31
};

// The days from 1970-01-01 to the given day; negative before it.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;  // the years start in March, so that leap days come last
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The day `days` after 1970-01-01 (before it, when negative).
constexpr CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;  // days since 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;  // March is 0
    CivilDate date;
    date.Day = dayOfYear - (153 * mp + 2) / 5 + 1;
    date.Month = mp < 10 ? mp + 3 : mp - 9;
    date.Year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (date.Month <= 2 ? 1 : 0);
    return date;
}

}  // namespace querka
