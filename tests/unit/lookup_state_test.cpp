#include <gtest/gtest.h>

#include "lookup/lookup_state.h"

// All zero at start: idle, no wait set before the Lookup command sets one,
// and no query planned or sent.
TEST(LookupState, StartsIdleAndZero) {
    EXPECT_FALSE(querka::LookupState.LookupInProgress.load());
    EXPECT_EQ(querka::LookupState.LookupDeadline.Seconds, 0);
    EXPECT_EQ(querka::LookupState.LookupDeadline.Microseconds, 0);
    EXPECT_EQ(querka::LookupState.QueryCount, 0u);
    for (const querka::QueryRecord& query : querka::LookupState.Queries) {
        EXPECT_TRUE(query.Reply.empty());
        EXPECT_EQ(query.Outcome, querka::QueryOutcome::NotSent);
    }
}
