/*
 * Tests the behaviours that take a creature to a place: into its assigned room, back to its
 * spawner, or between the floors of its city. Small subclasses override the lookups for room
 * shapes, spawners and floors, so each test supplies its own geometry. Room assignments arrive as
 * events and are drained at once, while position changes are followed by a direct updateState
 * where the test wants the decision immediately. A score of 1 asks for the trip and -1 means being
 * there, having nowhere to go or having just failed.
 */
#include "behavior/behaviors/BehaviorGoToRoom.h"
#include "behavior/behaviors/BehaviorGoToSpawn.h"
#include "behavior/behaviors/BehaviorIdleOnCity.h"

#include "BehaviorTestSupport.h"
#include "behavior/HexCreatureMover.h"
#include "cities/HexCityInhabitantTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace behavior_test;

namespace {

constexpr uint64_t CITY = 77;
constexpr uint64_t ROOM = 78;
constexpr uint64_t SPAWNER = 79;

// The city model and the spawners are not running: these stand in for what
// they will answer.
class RoomOfTest : public BehaviorGoToRoom {
public:
    RoomOfTest(HexWorld* world, std::set<HexCoord> shape) : BehaviorGoToRoom(world), shape(std::move(shape)) {}
    const std::set<HexCoord>& roomShape(unsigned long long city, unsigned long long room) const override {
        // The function returns a reference, so the empty answer must outlive the call; a local set
        // would leave it dangling.
        static const std::set<HexCoord> none;
        return city == CITY && room == ROOM ? shape : none;
    }
    std::set<HexCoord> shape;
};

class SpawnOfTest : public BehaviorGoToSpawn {
public:
    SpawnOfTest(HexWorld* world, HexCoord spawner) : BehaviorGoToSpawn(world), spawner(spawner) {}
    // Names the same spawner for whichever creature asks; the position lookup below then answers
    // for that id and for no other.
    unsigned long long creatureSpawner(unsigned long long) const override { return SPAWNER; }
    std::optional<HexCoord> spawnerPosition(unsigned long long id) const override {
        return id == SPAWNER ? std::optional<HexCoord>(spawner) : std::nullopt;
    }
    HexCoord spawner;
};

class CityOfTest : public BehaviorIdleOnCity {
public:
    CityOfTest(HexWorld* world, std::set<HexCoord> floors) : BehaviorIdleOnCity(world), floors(std::move(floors)) {}
    const std::set<HexCoord>& cityFloors(unsigned long long city) const override {
        static const std::set<HexCoord> none;
        return city == CITY ? floors : none;
    }
    std::set<HexCoord> floors;
};

// The cells of a parallelogram of columns q0..q1, r0..r1 at height z.
std::set<HexCoord> block(int q0, int q1, int r0, int r1, int z = 1) {
    // Both bounds are inclusive, so block(0, 4, 0, 4) has 5 x 5 = 25 cells.
    std::set<HexCoord> cells;
    for (int q = q0; q <= q1; ++q)
        for (int r = r0; r <= r1; ++r) cells.insert(HexCoord(q, r, z));
    return cells;
}

class BehaviorLocationTest : public BehaviorTest {
protected:
    void assignRoom(uint64_t city, uint64_t room) {
        EventHandler::addEvent(HexEvent::makeRoomAssignedEvent(WALKER, city, room));
        drain();
    }
};

} // namespace

TEST_F(BehaviorLocationTest, TheRoomTargetLiesTwoCellsInWhereTheRoomAllows) {
    // Leaving out the edge of columns and rows 0..4 gives 1..3, and doing so again leaves the
    // single cell (2, 2). For 0..3 the first step leaves 1..2 and a second would leave nothing, so
    // a cell one step in is taken. With two rows every cell is on the edge.
    EXPECT_EQ(BehaviorGoToRoom::chooseRoomTarget(block(0, 4, 0, 4)), HexCoord(2, 2, 1));
    EXPECT_EQ(BehaviorGoToRoom::chooseRoomTarget(block(0, 3, 0, 3)), HexCoord(1, 1, 1)) << "only one cell in";
    EXPECT_EQ(BehaviorGoToRoom::chooseRoomTarget(block(0, 5, 0, 1)), std::nullopt) << "two wide: no interior";
    EXPECT_EQ(BehaviorGoToRoom::chooseRoomTarget({}), std::nullopt);
}

TEST_F(BehaviorLocationTest, GoesIntoItsRoomAndCountsStandingAboveItAsInside) {
    draw({"################", "#..............#", "#..............#", "#..............#", "#..............#",
          "#..............#", "################"});
    auto* room = adopt(std::make_unique<RoomOfTest>(&world, block(8, 12, 1, 5)));
    EXPECT_EQ(room->getScore(), -1) << "no room assigned";
    assignRoom(CITY, ROOM);
    EXPECT_EQ(reports, (std::vector<int>{1}));
    // The room covers columns 8..12 and rows 1..5, whose one cell two steps in is (10, 3).
    EXPECT_EQ(room->getRoomTarget(), HexCoord(10, 3, 1));
    room->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 3000));
    EXPECT_TRUE(room->shape.count(walker->getPos()));

    // One or two levels above a room cell is inside; one below is not.
    room->stop();
    for (const auto& [z, inside] : std::vector<std::pair<int, bool>>{{2, true}, {3, true}, {0, false}}) {
        // Case 0 lifts the room to level 2 and leaves the walker on level 1, one below it. The
        // other cases keep the room on level 1 and raise the walker to 2 or 3.
        room->shape = block(8, 12, 1, 5, z == 0 ? 2 : 1);
        world.setCreature(walker, at(9, 2, z == 0 ? 1 : z));
        drain();
        reports.clear();
        room->updateState();
        EXPECT_EQ(room->getScore(), inside ? -1 : 1) << "height " << z;
    }
    // Room id 0 takes the assignment away, so the target must go with it.
    assignRoom(CITY, 0);
    EXPECT_FALSE(room->hasRoomTarget());
    EXPECT_EQ(room->getScore(), -1);
}

TEST_F(BehaviorLocationTest, WalksBackToItsSpawnerFromMoreThanTenAway) {
    auto* spawn = adopt(std::make_unique<SpawnOfTest>(&world, at(11, 1)));
    EXPECT_EQ(spawn->getScore(), -1) << "(1, 1) is 10 from (11, 1): at home";
    // The column distance stays 10; the one extra level brings the sum to 11, past the limit of
    // 10.
    world.setCreature(walker, at(1, 1, 2));
    drain();
    spawn->updateState();
    EXPECT_EQ(spawn->getScore(), 1) << "columns plus levels: 11";
    world.setCreature(walker, at(1, 1));
    drain();
    spawn->updateState();
    EXPECT_EQ(spawn->getScore(), -1);
}

TEST_F(BehaviorLocationTest, AFailedTripWithdrawsForTwoThousandTicks) {
    // The wall at column 5 stands between the walker at 1 and the spawner at 14. The distance of
    // 13 makes the behaviour offer the trip all the same, so the failure shows up after start.
    draw({"################", "#....#.........#", "################"});
    world.setCreature(walker, at(1, 1));
    drain();
    auto* spawn = adopt(std::make_unique<SpawnOfTest>(&world, at(14, 1)));
    EXPECT_EQ(spawn->getScore(), 1);
    spawn->start();
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 4000)) << "the wall makes the trip fail";
    const uint32_t withdrawn = now();
    // The limit of 2100 gives the wait some slack; the exact length is checked by the subtraction
    // that follows.
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 2100));
    EXPECT_EQ(now() - withdrawn, 2000u);
}

TEST_F(BehaviorLocationTest, IdleOnCityWalksBetweenFloorsAndStaysIdleWithoutAny) {
    auto* empty = adopt(std::make_unique<CityOfTest>(&world, std::set<HexCoord>{}));
    assignRoom(CITY, ROOM);
    EXPECT_EQ(empty->getCityId(), CITY);
    EXPECT_EQ(empty->getScore(), -1) << "a city without floors leaves nothing to draw from";
    // Starting must not raise the score either, as there is still no floor to walk to.
    empty->start();
    EXPECT_EQ(empty->getScore(), -1);

    draw({"################", "#..............#", "################"});
    // The first assignment made the walker a citizen; the second behaviour
    // starts from a creature without a city.
    world.getCityInhabitantTracker()->removeInhabitant(walker->getId());
    auto* city = adopt(std::make_unique<CityOfTest>(&world, std::set<HexCoord>{at(6, 1), at(12, 1)}));
    EXPECT_EQ(city->getScore(), -1) << "no city yet";
    assignRoom(CITY, ROOM);
    // The assignment alone raises the score, before start is called.
    EXPECT_EQ(reports, (std::vector<int>{1}));
    city->start();
    // Either floor may be the one chosen, so coming within one column of either counts. The walker
    // begins at column 1, away from both, so it has to walk for this to hold.
    ASSERT_TRUE(tickUntil([&] { return walker->getPos().getDistance2d(at(6, 1)) <= 1 ||
                                       walker->getPos().getDistance2d(at(12, 1)) <= 1; },
                          3000));
}
