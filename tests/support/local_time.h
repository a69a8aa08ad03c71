// Tests of the Expires text: a fixture that runs each test in a time zone of
// its choosing, and the check that a shown text is the local time of now
// plus a TTL.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace querka::test {

// A POSIX TZ text and its fixed offset in seconds east of UTC.
struct Zone {
    const char* tz;
    long east;
};
// Five and a half hours east of UTC, no daylight saving: a zone in which
// local time differs from UTC in hours and in minutes.
inline constexpr Zone kPlus0530 = {"<+0530>-5:30", 5 * 3600 + 30 * 60};

// Runs each test in kPlus0530, or in the zone the test picks with UseZone,
// and puts the TZ of the process back after it.
class TimeZoneTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void UseZone(const Zone& zone);

    // Whether `shown` is the Expires text for now plus `ttl` seconds, for a
    // now at some second of [before, after], in the test's zone. The text
    // wanted is worked out from UTC and the zone's offset, without the
    // local-time conversion that the reader uses.
    testing::AssertionResult ExpiresWithin(const std::string& shown, std::time_t before, std::time_t after,
                                           std::int64_t ttl) const;

private:
    Zone zone_ = kPlus0530;
    bool hadTz_ = false;
    std::string savedTz_;
};

}  // namespace querka::test
