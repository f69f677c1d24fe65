#include "pathfinding/HexGlobalPathThreader.h"

#include "WaypointTerrain.h"
#include "events/EventSubscription.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace waypoint_terrain;
using Coords = std::vector<HexCoord>;

// Three rooms in a row joined by two long corridors (waypoints at both
// mouths of each corridor), and a closed room with no waypoint.
const std::vector<Box> CHAIN = {{1, 8, 1, 8, '.'},   {9, 30, 4, 4, '.'},  {31, 38, 1, 8, '.'},
                                {39, 55, 4, 4, '.'}, {56, 62, 1, 8, '.'}, {20, 24, 20, 24, '.'}};
const Coords CHAIN_ROUTE = {at(56, 3), at(38, 5), at(31, 3), at(8, 5)};

class HexGlobalPathThreaderThreadsTest : public WaypointTerrainTest {
protected:
    void SetUp() override {
        WaypointTerrainTest::SetUp();
        build(64, picture(64, CHAIN));
        startAndLink({at(3, 3)});
    }

    HexGlobalPathThreader* pool() { return world->getGlobalPathThreader(); }
    HexGlobalPathFinderProfiler* profiler() { return world->getGlobalPathFinderProfiler(); }

    // One server tick as the world manager runs it: the tick's events, then the wait.
    void serverTick() {
        const uint32_t next = TickHandler::getInstance()->getTick() + 1;
        TickHandler::getInstance()->setTick(next);
        EventHandler::addEvent(HexEvent::makeTickEvent(next));
        drain();
        pool()->waitEmptyQueue();
    }

    static HexSuperPathFinder::PathFindConfig walker() {
        HexSuperPathFinder::PathFindConfig config;
        config.clearance_height = 2;
        config.step_height = 1;
        config.search_limit = 300;
        config.stop_distance = 1;
        config.vertical_stop_distance = 1;
        return config;
    }

    struct Delivery {
        uint32_t tick;
        Coords waypoints;
    };
    HexGlobalPathThreader::GlobalPathCallback recordInto(std::vector<Delivery>& deliveries) {
        return [&deliveries](Coords waypoints) {
            deliveries.push_back({TickHandler::getInstance()->getTick(), std::move(waypoints)});
        };
    }
};

TEST_F(HexGlobalPathThreaderThreadsTest, RoutesArriveOnALaterTick) {
    struct Case {
        const char* name;
        HexCoord start;
        HexCoord target;
        Coords expected;
    };
    const std::vector<Case> cases = {
        {"across the chain", at(2, 2), at(60, 5), CHAIN_ROUTE},
        {"back again", at(60, 5), at(2, 2), {at(8, 5), at(31, 3), at(38, 5), at(56, 3)}},
        {"start and target by one waypoint", at(6, 6), at(7, 2), {at(8, 5)}},
        {"no waypoint reaches the start", at(22, 22), at(60, 5), {}},
        {"no waypoint reaches the target", at(2, 2), at(22, 22), {}},
    };
    std::vector<std::vector<Delivery>> deliveries(cases.size());
    std::vector<std::unique_ptr<EventSubscription>> handles;
    const uint32_t requested = TickHandler::getInstance()->getTick();
    // One request per tick: the wait covers only the latest request of its tick.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        handles.push_back(pool()->findGlobalPath(10 + i, cases[i].start, cases[i].target, walker(),
                                                 recordInto(deliveries[i])));
        EXPECT_NE(handles.back()->getId(), 0u);
        EXPECT_TRUE(deliveries[i].empty()) << "never during the request";
        serverTick();
    }
    for (int i = 0; i < 50; ++i) {
        serverTick();
    }
    // A tick waits for a late search one tick's length at most, so on a slow
    // machine a search may end some ticks after the 49th.
    auto allDelivered = [&] {
        return std::all_of(deliveries.begin(), deliveries.end(), [](const auto& d) { return !d.empty(); });
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allDelivered() && std::chrono::steady_clock::now() < giveUp) {
        serverTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(deliveries[i].size(), 1u) << "delivered once, at a tick after its search";
        EXPECT_GT(deliveries[i][0].tick, requested);
        EXPECT_EQ(deliveries[i][0].waypoints, cases[i].expected);
    }
}

TEST_F(HexGlobalPathThreaderThreadsTest, DroppedRequestsAreNeitherDeliveredNorProfiled) {
    profiler()->start();
    std::vector<Delivery> kept;
    std::vector<Delivery> dropped;
    {
        auto gone = pool()->findGlobalPath(1, at(2, 2), at(60, 5), walker(), recordInto(dropped));
    }
    auto handle = pool()->findGlobalPath(2, at(2, 2), at(60, 5), walker(), recordInto(kept));
    for (int i = 0; i < 51; ++i) {
        serverTick();
    }
    // On a loaded machine the kept search may end some ticks later.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (kept.empty() && std::chrono::steady_clock::now() < giveUp) {
        serverTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(dropped.empty());
    ASSERT_EQ(kept.size(), 1u);
    const GlobalPathProfileData& data = profiler()->getCurrentData();
    EXPECT_EQ(data.creature_records.count(1), 0u);
    ASSERT_EQ(data.creature_records.count(2), 1u);
    EXPECT_EQ(data.creature_records.at(2).num_paths, 1);
    EXPECT_EQ(data.creature_records.at(2).max_size, 4);
    EXPECT_GT(data.total_time, 0.0);
    EXPECT_GT(data.blocked_time, 0.0) << "each tick's wait is added";
}

TEST_F(HexGlobalPathThreaderThreadsTest, ManyRequestsWithCancellationsThenAPromptShutdown) {
    std::vector<Delivery> deliveries;
    std::vector<Delivery> cancelled;
    std::vector<std::unique_ptr<EventSubscription>> handles;
    HexRandom::seed(77);
    for (int tick = 0; tick < 30; ++tick) {
        for (int k = 0; k < 6; ++k) {
            const HexCoord start = at(HexRandom::getUniformInt(1, 8), HexRandom::getUniformInt(1, 8));
            const HexCoord target = at(HexRandom::getUniformInt(56, 62), HexRandom::getUniformInt(1, 8));
            if (k % 3 == 0) {
                // Dropped at once or a few ticks later, before or after its search.
                handles.push_back(pool()->findGlobalPath(100, start, target, walker(), recordInto(cancelled)));
                if (k == 0) {
                    handles.back().reset();
                }
            } else {
                handles.push_back(pool()->findGlobalPath(200, start, target, walker(), recordInto(deliveries)));
            }
        }
        for (std::size_t i = 3; i < handles.size(); i += 6) {
            handles[i].reset();
        }
        serverTick();
    }
    // Several requests of one tick: only the latest is waited for, so the
    // others are awaited here.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (deliveries.size() < 120 && std::chrono::steady_clock::now() < giveUp) {
        serverTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(deliveries.size(), 120u);
    for (const Delivery& d : deliveries) {
        EXPECT_EQ(d.waypoints, CHAIN_ROUTE);
    }
    // More requests queued than the workers can take, then shutdown.
    for (int k = 0; k < 200; ++k) {
        handles.push_back(pool()->findGlobalPath(300, at(2, 2), at(60, 5), walker(), recordInto(deliveries)));
    }
    const auto began = std::chrono::steady_clock::now();
    pool()->stop();
    world->getGlobalPathFinder()->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    pool()->waitEmptyQueue(); // returns at once once stopped
    pool()->stop();            // idempotent
    handles.clear();           // dropping handles after the stop is harmless
}

} // namespace
