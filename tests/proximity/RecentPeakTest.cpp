#include "proximity/RecentPeak.h"

#include <gtest/gtest.h>

TEST(RecentPeakTest, ABurstsCapacityBecomesLeftoverSomeSecondsOfQuietTicksLater) {
    RecentPeak peak(100);
    peak.note(100000);
    int quietTicks = 0;
    while (!peak.isLeftover(100000)) {
        peak.note(10);
        ++quietTicks;
    }
    EXPECT_GE(quietTicks, 150);
    EXPECT_LE(quietTicks, 200);
    // Doubled capacity is let go of sooner, but not on the next tick.
    RecentPeak doubled(100);
    doubled.note(100000);
    doubled.note(10);
    EXPECT_FALSE(doubled.isLeftover(200000));
}

TEST(RecentPeakTest, SteadyUseAndTheFloorAreNeverLeftover) {
    RecentPeak peak(4096);
    for (int tick = 0; tick < 1000; ++tick) {
        // Busy every tenth tick, quiet between.
        peak.note(tick % 10 == 0 ? 50000 : 500);
        ASSERT_FALSE(peak.isLeftover(65536)) << "tick " << tick;
    }
    RecentPeak idle(4096);
    for (int tick = 0; tick < 1000; ++tick) {
        idle.note(0);
    }
    EXPECT_FALSE(idle.isLeftover(4096));
    EXPECT_TRUE(idle.isLeftover(4097));
}

TEST(RecentPeakTest, SmallPeaksFallAsFastAsLargeOnes) {
    // A count of a few hundred batches falls like millions of results do,
    // not by a whole number that rounds to nothing.
    RecentPeak small(16);
    RecentPeak large(16);
    small.note(160);
    large.note(160000000);
    for (int tick = 0; tick < 600; ++tick) {
        small.note(0);
        large.note(0);
    }
    EXPECT_EQ(small.keep(), 16u);
    EXPECT_LT(large.keep(), 160000000u / 20);
    EXPECT_GT(large.keep(), 160000000u / 200);
}
