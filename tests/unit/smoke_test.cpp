#include <gtest/gtest.h>

#include "lookup/lookup_state.h"

// All zero at start: idle, and no wait set before the Lookup command sets one.
TEST(LookupState, StartsIdleAndZero) {
    EXPECT_FALSE(querka::LookupState.LookupInProgress.load());
    EXPECT_EQ(querka::LookupState.ReplyTimeout.Seconds, 0);
    EXPECT_EQ(querka::LookupState.ReplyTimeout.Microseconds, 0);
    EXPECT_EQ(querka::LookupState.ReplyLength, 0u);
}
