// The civil calendar's days from 1970 and back: days that every lookup meets
// (RRSIG times, the Expires time), the edges of centuries and leap days, and
// each day of a long span both ways.
#include <gtest/gtest.h>

#include "text/civil_date.h"

namespace querka {
namespace {

TEST(CivilDate, KnownDays) {
    const struct {
        std::int64_t days;
        std::int64_t year;
        unsigned month;
        unsigned day;
    } rows[] = {
        {0, 1970, 1, 1},     {-1, 1969, 12, 31},   {59, 1970, 3, 1},      {11016, 2000, 2, 29},
        {11017, 2000, 3, 1}, {-25508, 1900, 3, 1}, {-25509, 1900, 2, 28}, {49710, 2106, 2, 7},
        {-719468, 0, 3, 1},  {-719469, 0, 2, 29},  {-719529, -1, 12, 31}, {2932896, 9999, 12, 31},
    };
    for (const auto& row : rows) {
        const CivilDate date = CivilFromDays(row.days);
        EXPECT_EQ(date.Year, row.year) << row.days;
        EXPECT_EQ(date.Month, row.month) << row.days;
        EXPECT_EQ(date.Day, row.day) << row.days;
        EXPECT_EQ(DaysFromCivil(row.year, row.month, row.day), row.days) << row.days;
    }
}

// Each day from the year -800 to 3400 follows the one before it: the next
// day of its month, or the first of the next month after a month's last day,
// and it reads back to its count.
TEST(CivilDate, EveryDayFollowsTheLast) {
    constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    CivilDate last = CivilFromDays(-1011000);
    for (std::int64_t days = -1010999; days <= 520000; ++days) {
        const CivilDate date = CivilFromDays(days);
        const bool leap = last.Year % 4 == 0 && (last.Year % 100 != 0 || last.Year % 400 == 0);
        const unsigned length = kMonthDays[last.Month - 1] + (last.Month == 2 && leap ? 1 : 0);
        if (last.Day < length) {
            ASSERT_TRUE(date.Year == last.Year && date.Month == last.Month && date.Day == last.Day + 1) << days;
        } else {
            ASSERT_TRUE(date.Day == 1 && (last.Month == 12 ? date.Month == 1 && date.Year == last.Year + 1
                                                           : date.Month == last.Month + 1 && date.Year == last.Year))
                << days;
        }
        ASSERT_EQ(DaysFromCivil(date.Year, date.Month, date.Day), days);
        last = date;
    }
}

}  // namespace
}  // namespace querka
