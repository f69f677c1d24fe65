// A trip too long for one local search: the mover asks the global path pool
// for a chain of waypoints and walks it leg by leg.
#include "behavior/HexCreatureMover.h"

#include "../pathfinding/WaypointTerrain.h"
#include "behavior/HexCreaturePathLogger.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace waypoint_terrain;

constexpr uint64_t WALKER = 3101;

// A large hall whose only way out leads east, down a long corridor and back
// west to a small room below it: a direct search floods the hall (more cells
// than its limit) before it could turn away from the goal.
const std::vector<Box> DETOUR = {{1, 30, 1, 40, '.'},  // the hall, 1200 cells
                                 {31, 55, 20, 20, '.'}, // east
                                 {55, 55, 21, 58, '.'}, // south
                                 {10, 54, 58, 58, '.'}, // west
                                 {1, 9, 52, 62, '.'}};  // the room

class HexCreatureMoverLegsTest : public WaypointTerrainTest {
protected:
    void TearDown() override {
        mover.reset();
        if (world && world->getGlobalPathFinder()) {
            world->getGlobalPathFinder()->stop();
        }
        WaypointTerrainTest::TearDown();
    }

    static uint32_t now() { return TickHandler::getInstance()->getTick(); }

    void serverTick() {
        const uint32_t tick = now() + 1;
        TickHandler::getInstance()->setTick(tick);
        EventHandler::addEvent(HexEvent::makeTickEvent(tick));
        drain();
        world->getPathThreader()->waitEmptyQueue();
        world->getGlobalPathThreader()->waitEmptyQueue();
    }

    HexCreature* addWalker(const HexCoord& pos) {
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MOVE_DELAY] = 10;
        values[HexCreature::STEP_HEIGHT] = 1;
        values[HexCreature::CLEARANCE_HEIGHT] = 2;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        values[HexCreature::HEALTH_TICK] = static_cast<int32_t>(now());
        world->addCreature(std::make_unique<HexCreature>(WALKER, values));
        HexCreature* creature = world->getCreature(WALKER);
        world->setCreature(creature, pos);
        drain();
        return creature;
    }


    std::unique_ptr<HexCreatureMover> mover;
    std::vector<bool> dones;
};

} // namespace

TEST_F(HexCreatureMoverLegsTest, ALongDetourIsWalkedWaypointByWaypoint) {
    build(64, picture(64, DETOUR));
    startAndLink({at(3, 3)});
    // One waypoint at each bend of the way: in the hall by its door, at the
    // corridor's corner and at the foot of the south corridor.
    const std::vector<HexCoord> waypoints = world->getGlobalPathFinder()->getWaypointList();
    ASSERT_EQ(waypoints, (std::vector<HexCoord>{at(10, 20), at(40, 20), at(55, 57)}));

    HexCreature* walker = addWalker(at(3, 3));
    world->getCreaturePathLogger()->start();
    mover = std::make_unique<HexCreatureMover>(WALKER, world.get(), [this](bool arrived) { dones.push_back(arrived); });
    mover->start();
    const HexCoord goal = at(4, 58);
    mover->setTargetPos(goal);
    for (int i = 0; i < 20000 && dones.empty(); ++i) {
        serverTick();
    }
    ASSERT_EQ(dones, std::vector<bool>{true});
    EXPECT_LE(walker->getPos().getDistance2d(goal), 1);

    // The direct search gives up in the hall; the trip then goes leg by leg,
    // each leg a local path to the next waypoint, and the last to the goal.
    std::vector<std::string> states;
    std::vector<std::string> legs;
    std::size_t failedSearches = 0;
    for (const PathLogEntry& entry : world->getCreaturePathLogger()->getCreatureLog(WALKER)) {
        const std::string& line = entry.info;
        if (line.rfind("State: ", 0) == 0) states.push_back(line.substr(7));
        if (line.rfind("new_target_location = ", 0) == 0 && line.find("valid = 1") != std::string::npos) {
            legs.push_back(line.substr(22, line.find(" valid") - 22));
        }
        if (line.rfind("Path not found", 0) == 0) ++failedSearches;
    }
    EXPECT_EQ(states, (std::vector<std::string>{"INITIALIZING", "GOING_TO_TARGET", "INITIALIZING_GLOBAL_PATH",
                                                "FOLLOWING_GLOBAL_PATH", "GOING_TO_TARGET", "FINISHED"}));
    EXPECT_EQ(legs, (std::vector<std::string>{goal.toStr(), at(10, 20).toStr(), at(40, 20).toStr(),
                                              at(55, 57).toStr(), goal.toStr()}));
    EXPECT_EQ(failedSearches, 1u) << "only the direct search fails";

    // The report came once; later ticks add nothing.
    for (int i = 0; i < 300; ++i) {
        serverTick();
    }
    EXPECT_EQ(dones.size(), 1u);
}
