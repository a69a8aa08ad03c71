#include <gtest/gtest.h>

#include "dns/lookup_state.h"

TEST(LookupState, StartsIdle) {
    EXPECT_FALSE(querka::LookupState.LookupInProgress.load());
    EXPECT_EQ(querka::LookupState.ReplyTimeout.Seconds, 20);
}
