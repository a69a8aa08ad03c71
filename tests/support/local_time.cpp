#include "support/local_time.h"

#include <cstdlib>

namespace querka::test {

namespace {

// "Www Mmm dd hh:mm:ss yyyy" for UTC time `t` in a zone `east` seconds east of UTC.
std::string TextAt(std::time_t t, long east) {
    t += east;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &tm);
    return text;
}

}  // namespace

void TimeZoneTest::SetUp() {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) savedTz_ = tz;
    UseZone(kPlus0530);
}

void TimeZoneTest::TearDown() {
    if (hadTz_) {
        setenv("TZ", savedTz_.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

void TimeZoneTest::UseZone(const Zone& zone) {
    zone_ = zone;
    setenv("TZ", zone.tz, 1);
    tzset();
}

testing::AssertionResult TimeZoneTest::ExpiresWithin(const std::string& shown, std::time_t before, std::time_t after,
                                                     std::int64_t ttl) const {
    for (std::time_t t = before; t <= after; ++t) {
        if (shown == TextAt(t + static_cast<std::time_t>(ttl), zone_.east)) {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "Expires \"" << shown << "\" is not now + " << ttl << " s in " << zone_.tz
                                       << " (\"" << TextAt(before + static_cast<std::time_t>(ttl), zone_.east)
                                       << "\" at the start)";
}

}  // namespace querka::test
