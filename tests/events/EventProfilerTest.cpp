#include "events/EventProfiler.h"

#include <gtest/gtest.h>

TEST(EventProfilerTest, FreshProfilerIsIdleWithAnEmptyRing) {
    EventProfiler profiler;
    EXPECT_FALSE(profiler.isRunning());
    ASSERT_EQ(profiler.getProfileData().size(), 10000u);
    for (const auto& slot : profiler.getProfileData()) {
        EXPECT_EQ(slot.tick, 0u);
        EXPECT_TRUE(slot.perEvent.empty());
        EXPECT_TRUE(slot.perCallback.empty());
    }
    profiler.start();
    EXPECT_TRUE(profiler.isRunning());
    profiler.stop();
    EXPECT_FALSE(profiler.isRunning());
}

TEST(EventProfilerTest, ReportsOfOneTickAddUpWhileTotalsShowTheLastDrain) {
    EventProfiler profiler;
    // First drain of tick 5.
    profiler.reportSingleCall(5, "A:1", 0.5);
    profiler.reportSingleCall(5, "A:1", 0.25); // same label adds up
    profiler.reportSingleCall(5, "B:2", 1.0);
    profiler.reportSingleEvent(5, HexEvent::TICK_EVENT, 3, 2.0);
    profiler.reportEventsTotals(5, 1, 3.0);
    // A second drain within the same tick (paused game).
    profiler.reportSingleEvent(5, HexEvent::TICK_EVENT, 3, 1.0);
    profiler.reportEventsTotals(5, 4, 0.5);

    // A first tick other than 0 goes to slot 1.
    EXPECT_EQ(profiler.getCurrentIndex(), 1);
    const auto& slot = profiler.getProfileData()[1];
    EXPECT_EQ(slot.tick, 5u);
    EXPECT_EQ(slot.totalEventCount, 4);
    EXPECT_DOUBLE_EQ(slot.totalTime, 0.5);
    EXPECT_DOUBLE_EQ(slot.perCallback.at("A:1").time, 0.75);
    EXPECT_EQ(slot.perCallback.at("A:1").count, 2);
    EXPECT_EQ(slot.perCallback.at("B:2").count, 1);
    EXPECT_DOUBLE_EQ(slot.perEvent.at(HexEvent::TICK_EVENT).time, 3.0);
    EXPECT_EQ(slot.perEvent.at(HexEvent::TICK_EVENT).count, 6);
    EXPECT_EQ(profiler.getProfileData()[0].tick, 0u);
}

TEST(EventProfilerTest, FirstReportOfTickZeroStaysInSlotZero) {
    EventProfiler profiler;
    profiler.reportEventsTotals(0, 2, 1.0);
    EXPECT_EQ(profiler.getCurrentIndex(), 0);
    EXPECT_EQ(profiler.getProfileData()[0].totalEventCount, 2);
}

TEST(EventProfilerTest, RingWrapsAndClearsTheReusedSlotsMapsOnly) {
    EventProfiler profiler;
    profiler.setProfileDuration(4);
    for (uint32_t tick = 1; tick <= 4; ++tick) {
        profiler.reportSingleCall(tick, "L:1", 1.0);
        profiler.reportEventsTotals(tick, static_cast<int32_t>(tick), 1.0);
    }
    // Ticks 1, 2, 3 in slots 1-3, tick 4 wrapped into slot 0.
    EXPECT_EQ(profiler.getCurrentIndex(), 0);
    EXPECT_EQ(profiler.getProfileData()[0].tick, 4u);
    EXPECT_EQ(profiler.getProfileData()[1].tick, 1u);

    // The fifth tick reuses slot 1: maps emptied at once, totals kept until reported.
    profiler.checkCurrentTick(5);
    EXPECT_EQ(profiler.getCurrentIndex(), 1);
    EXPECT_TRUE(profiler.getProfileData()[1].perCallback.empty());
    EXPECT_EQ(profiler.getProfileData()[1].tick, 1u);
    profiler.reportEventsTotals(5, 9, 2.0);
    EXPECT_EQ(profiler.getProfileData()[1].tick, 5u);

    // A tick that comes back after another gets a new slot.
    profiler.checkCurrentTick(4);
    EXPECT_EQ(profiler.getCurrentIndex(), 2);
}

TEST(EventProfilerTest, ResizingKeepsSlotsAndTheWritePositionInside) {
    EventProfiler profiler;
    profiler.setProfileDuration(8);
    for (uint32_t tick = 1; tick <= 6; ++tick) profiler.reportEventsTotals(tick, 1, 1.0);
    ASSERT_EQ(profiler.getCurrentIndex(), 6);

    profiler.setProfileDuration(12); // grow: data kept, next slot is still index + 1
    EXPECT_EQ(profiler.getProfileData().size(), 12u);
    EXPECT_EQ(profiler.getProfileData()[6].tick, 6u);
    profiler.checkCurrentTick(7);
    EXPECT_EQ(profiler.getCurrentIndex(), 7);

    profiler.setProfileDuration(3); // shrink below the write position
    EXPECT_EQ(profiler.getCurrentIndex(), 2);
    profiler.reportEventsTotals(8, 1, 1.0);
    EXPECT_EQ(profiler.getCurrentIndex(), 0);

    profiler.setProfileDuration(0); // no ring without a slot
    EXPECT_EQ(profiler.getProfileData().size(), 1u);
    profiler.reportEventsTotals(9, 1, 1.0);
    EXPECT_EQ(profiler.getCurrentIndex(), 0);
    EXPECT_EQ(profiler.getProfileData()[0].tick, 9u);
}
