/*
 * Feeds hand-made path results and blocked times to a profiler and checks the figures it keeps per
 * creature and in total. It then drives ticks through the event bus to check when the filling
 * window becomes the finished one. Bus and tick handler are process-wide singletons, so the
 * fixture resets the bus around each test.
 */
#include "pathfinding/HexGlobalPathFinderProfiler.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HexGlobalPathFinderProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        profiler = std::make_unique<HexGlobalPathFinderProfiler>(nullptr);
    }
    void TearDown() override {
        profiler.reset();
        EventHandler::getInstance()->reset();
    }

    // The tick is set before its event is processed, so both agree when the profiler is called. A
    // result reported after this returns falls into the window that this tick may just have
    // opened.
    static void runTick(uint32_t t) {
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        EventHandler::getInstance()->processEvents();
    }
    // Only the number of waypoints matters here, so all are the same position; size 0 gives an
    // empty list.
    static HexGlobalPathThreader::PathResultDef result(uint64_t creature, double seconds, std::size_t size) {
        HexGlobalPathThreader::PathResultDef r;
        r.creature_id = creature;
        r.search_time = seconds;
        r.waypoints.assign(size, HexCoord(1, 2, 3));
        return r;
    }

    // Built after the bus is reset, so that its tick subscription holds.
    std::unique_ptr<HexGlobalPathFinderProfiler> profiler;
};

TEST_F(HexGlobalPathFinderProfilerTest, RecordsPerCreatureExtremesAverageAndTotals) {
    EXPECT_TRUE(profiler->getProfileData().creature_records.empty()) << "empty right after construction";
    EXPECT_FALSE(profiler->isRunning());
    profiler->start();
    // The slower, longer path comes first, so the second report has to lower the minimum and leave
    // the maximum alone.
    profiler->reportPathResult(result(7, 0.2, 5));
    profiler->reportPathResult(result(7, 0.1, 3));
    profiler->reportPathResult(result(8, 0.05, 0));
    profiler->reportBlockedTime(0.25);
    profiler->reportBlockedTime(0.5);
    // No tick has run, so everything reported is still in the window being filled.
    const GlobalPathProfileData& data = profiler->getCurrentData();
    ASSERT_EQ(data.creature_records.size(), 2u);
    const auto& seven = data.creature_records.at(7);
    EXPECT_EQ(seven.creature_id, 7u);
    EXPECT_EQ(seven.num_paths, 2);
    EXPECT_DOUBLE_EQ(seven.min_time, 0.1);
    EXPECT_EQ(seven.min_size, 3);
    EXPECT_DOUBLE_EQ(seven.max_time, 0.2);
    EXPECT_EQ(seven.max_size, 5);
    EXPECT_DOUBLE_EQ(seven.average_time, 0.15);
    const auto& eight = data.creature_records.at(8);
    EXPECT_EQ(eight.num_paths, 1);
    EXPECT_EQ(eight.min_size, 0) << "an empty list is recorded with size 0";
    EXPECT_EQ(eight.max_size, 0);
    // 0.2 + 0.1 + 0.05 over both creatures; blocked time is summed apart from it.
    EXPECT_DOUBLE_EQ(data.total_time, 0.35);
    EXPECT_DOUBLE_EQ(data.blocked_time, 0.75);
}

TEST_F(HexGlobalPathFinderProfilerTest, WindowsSwitchAtMultiplesOfTheDurationAndTheFinishedOneIsRead) {
    profiler->start();
    const HexGlobalPathThreader::PathResultDef path = result(1, 1.0, 2);
    // Duration 1000: what is reported between the switches at 1000 and 2000
    // is the finished window at 2500.
    for (uint32_t tick : {999u, 1000u, 1500u, 1999u, 2000u, 2500u}) {
        // The report at 999 belongs to the window closed at 1000; those at 1000, 1500 and 1999
        // make the finished 3, those at 2000 and 2500 the current 2.
        runTick(tick);
        profiler->reportPathResult(path);
    }
    EXPECT_EQ(profiler->getProfileData().creature_records.at(1).num_paths, 3);
    EXPECT_DOUBLE_EQ(profiler->getProfileData().total_time, 3.0);
    EXPECT_EQ(profiler->getCurrentData().creature_records.at(1).num_paths, 2);
    EXPECT_EQ(&profiler->getFinishedData(), &profiler->getProfileData());

    // A new duration applies from the next multiple; 0 is refused.
    profiler->setProfileDuration(0);
    EXPECT_EQ(profiler->getProfileDuration(), 1000u);
    profiler->setProfileDuration(7);
    // 2506 is 7 * 358, so this tick switches and the two results become the finished window.
    runTick(2506);
    EXPECT_EQ(profiler->getProfileData().creature_records.at(1).num_paths, 2);
    EXPECT_TRUE(profiler->getCurrentData().creature_records.empty());

    // Stopped: no more switches.
    profiler->stop();
    EXPECT_FALSE(profiler->isRunning());
    // 2513 is 7 * 359 and would switch if running, leaving an empty finished window in which at(1)
    // throws.
    runTick(2513);
    EXPECT_EQ(profiler->getProfileData().creature_records.at(1).num_paths, 2);
}

} // namespace
