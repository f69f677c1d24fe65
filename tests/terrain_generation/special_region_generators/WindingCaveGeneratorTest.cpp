// The lairs planned and carved into a block of stone: the shape check with
// its overlap rule, the turns, the corridor search with its budget and its
// backtracking, the two-storey room group, and the small dragon cave, the
// snake lair and the spider lair built whole or not at all.
#include "StoneBlockFixture.h"
#include "geometry/HexGeometry.h"
#include "terrain_generation/special_region_generators/SmallDragonCaveGenerator.h"
#include "terrain_generation/special_region_generators/SnakeLairGenerator.h"
#include "terrain_generation/special_region_generators/SpiderLairGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using namespace stone_block;

// Drives the lair planners against solid stone, first through their single planning steps and then
// through generate, which plans a lair and carves it. A generator gathers its plan in planned
// cells and planned tiles, so a test makes a new generator where an earlier plan would count as
// overlap. The world and the region tracker are shared by the generators of a test, and changes to
// them last until makeWorld is called again. The random sequence is global: the tests seed it
// right before a call whose draws matter, and repeat the draws themselves to foretell the result.
constexpr double PI = std::numbers::pi;

class WindingCaveGeneratorTest : public StoneBlockTest {
protected:
    // Level 40 leaves 18 levels of stone up to the surface at 58, and column (30, 30) lies near
    // the middle of the 64 wide block, so that rooms and corridors have rock on all sides.
    const HexCoord position{30, 30, 40};
    // The same direction as stepOf(0), so offsets written with stepOf(0) run the way the
    // generators are told to dig.
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0);

    // The cells of the plan that get a tile other than air: dirt floors and holes.
    static std::set<HexCoord> floorsOf(const std::map<HexCoord, uint64_t>& plan, uint64_t air) {
        std::set<HexCoord> floors;
        for (const auto& [cell, tile] : plan)
            if (tile != air) floors.insert(cell);
        return floors;
    }
};

TEST_F(WindingCaveGeneratorTest, TheShapeCheckAllowsAnOverlapWithThePlanOfHalfTheShapeInOnePiece) {
    SpiderLairGenerator spider(world.get(), &tracker);
    // Ten cells in a row at one level; the first k of them already planned.
    std::set<HexCoord> shape;
    for (int i = 0; i < 10; ++i) shape.insert(position + stepOf(0) * i);
    std::vector<HexCoord> newCells, segmentCells;
    // Plans cells 0 to 4 of the ten. Five of ten is exactly half, the largest overlap the check
    // lets through; the sixth cell, planned further down, tips it over.
    spider.planCorridorSegment({position, position + stepOf(0), position + stepOf(0) * 2, position + stepOf(0) * 3,
                                position + stepOf(0) * 4},
                               newCells, segmentCells);
    EXPECT_EQ(newCells.size(), 5u);
    EXPECT_TRUE(spider.checkShapeIntersections(shape, {}, 20)) << "five of ten, in one piece";
    spider.planCorridorSegment({position + stepOf(0) * 5}, newCells, segmentCells);
    EXPECT_FALSE(spider.checkShapeIntersections(shape, {}, 20)) << "six of ten";

    // A second generator is needed because the first one's plan already covers six of the ten
    // cells. Here the overlap is cells 0 and 9, two of ten, so the count is well within half and
    // the gap between them is what gets the shape refused.
    SpiderLairGenerator other(world.get(), &tracker);
    other.planCorridorSegment({position, position + stepOf(0) * 9}, newCells, segmentCells);
    EXPECT_FALSE(other.checkShapeIntersections(shape, {}, 20)) << "two pieces";

    struct Case {
        const char* name;
        std::set<HexCoord> shape;
        std::set<HexCoord> forbidden;
        int32_t minHeight;
        bool expected;
    };
    // The minimum height is inclusive: a cell at level 40 passes with a minimum of 40 and fails
    // with 41. An empty shape has nothing to object to and passes.
    const std::vector<Case> cases = {
            {"an empty shape", {}, {}, 20, true},
            {"under rock", {position}, {}, 40, true},
            {"below the minimum", {position}, {}, 41, false},
            {"at level 63", {HexCoord(30, 30, 63)}, {}, 20, false},
            {"a forbidden cell", {position}, {position}, 20, false},
            {"off the terrain", {HexCoord(-1, 30, 40)}, {}, 20, false},
    };
    // Its plan is empty, so no overlap can influence the cases.
    SpiderLairGenerator fresh(world.get(), &tracker);
    for (const Case& c : cases) EXPECT_EQ(fresh.checkShapeIntersections(c.shape, c.forbidden, c.minHeight), c.expected) << c.name;
    // This has to follow the loop, as the case "under rock" needs the stone above the position
    // that is cleared here for good.
    openToSky(position);
    EXPECT_FALSE(fresh.checkShapeIntersections({position}, {}, 20)) << "open to the sky";
    // Uses another column, still covered by stone up to 58, so that the region and not the opened
    // sky causes the refusal.
    tracker.addToRegion(HexCoord(10, 10, 40), 5);
    EXPECT_FALSE(fresh.checkShapeIntersections({HexCoord(10, 10, 40)}, {}, 20)) << "another region";
}

// Checks the turn against draws repeated by the test. A first draw of 0 gives a free turn of up to
// PI / 4 either way; otherwise the attempt number and the last turn decide between going straight
// on and a sharp turn.
TEST_F(WindingCaveGeneratorTest, LateAttemptsGoStraightOnUnlessTheFirstDrawIsZero) {
    SmallDragonCaveGenerator dragon(world.get(), &tracker);
    // A draw from 0 to 10 is zero about once in eleven, so 300 seeds are plenty to reach both
    // kinds of result.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        for (int attempt : {6, 7, 8, 9}) {
            for (double lastTurn : {0.0, PI / 2, -PI / 2, 0.3}) {
                HexRandom::seed(seed);
                // These two draws must keep the order in which getNextDirection makes them, the
                // integer first and then the double. Seeding again afterwards lets the method see
                // the same numbers.
                const int32_t first = HexRandom::getUniformInt(0, 10);
                const double wide = HexRandom::getUniformDouble(-PI / 4, PI / 4);
                HexRandom::seed(seed);
                const double next = dragon.getNextDirection(1.0, lastTurn, attempt);
                if (first == 0) {
                    EXPECT_DOUBLE_EQ(next, 1.0 + wide);
                } else if (attempt >= 8 || std::abs(lastTurn) >= PI / 2) {
                    EXPECT_DOUBLE_EQ(next, 1.0) << attempt << " " << lastTurn;
                } else {
                    // Left are attempts 6 and 7 with a last turn of 0.0 or 0.3: the new direction
                    // is 1.571 to 2.356 away from 1.0, to either side. The 1e-9 absorbs rounding.
                    EXPECT_GE(std::abs(next - 1.0), PI / 2 - 1e-9);
                    EXPECT_LE(std::abs(next - 1.0), 3 * PI / 4 + 1e-9);
                }
            }
        }
        // The first attempts keep turning the way the corridor last turned.
        HexRandom::seed(seed);
        // Seeds with a first draw of 0 are passed over, since their turn may go either way. The
        // look at the draw uses it up, hence the new seeding before both calls.
        if (HexRandom::getUniformInt(0, 10) != 0) {
            HexRandom::seed(seed);
            // With a last turn of -0.2 the result stays below 1.0 - PI / 8, about 0.607; with 0.2
            // it lies above about 1.393.
            EXPECT_LT(dragon.getNextDirection(1.0, -0.2, 0), 1.0 - PI / 8 + 1e-9);
            HexRandom::seed(seed);
            EXPECT_GT(dragon.getNextDirection(1.0, 0.2, 1), 1.0 + PI / 8 - 1e-9);
        }
    }
}

TEST_F(WindingCaveGeneratorTest, ACorridorWithoutSegmentsIsItsRoomAndTheBudgetEndsTheSearch) {
    SmallDragonCaveGenerator dragon(world.get(), &tracker);
    std::vector<HexCoord> newCells, segmentCells;
    int32_t calls = 0;
    HexRandom::seed(4);
    // The 0 after the two angles asks for no segments, so the search ends at once in its room. The
    // counter is passed in and raised by the call, here from 0 to 1.
    const auto [built, room] = dragon.planWindingCorridor(position, 0.0, 0.0, 0, calls, {}, newCells, segmentCells, 20);
    ASSERT_TRUE(built);
    EXPECT_EQ(calls, 1);
    // A hexagonal disc of radius r has 3r(r + 1) + 1 cells: 61 for radius 4 and 91 for radius 5.
    // The returned room therefore holds its floor cells alone, without the air above them.
    const std::size_t discs[] = {61u, 91u}; // radius 4 or 5
    EXPECT_TRUE(room.size() == discs[0] || room.size() == discs[1]) << room.size();
    EXPECT_TRUE(room.contains(position));
    for (const HexCoord& cell : room) {
        EXPECT_EQ(dragon.getPlannedTiles().at(cell), tileId("dirt"));
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(dragon.getPlannedTiles().at(up(cell, k)), air);
    }
    EXPECT_TRUE(newCells.empty()) << "the room is not part of a segment";

    // The 1001st call fails at once, without a draw.
    SmallDragonCaveGenerator spent(world.get(), &tracker);
    calls = WindingCaveGenerator::CALL_BUDGET;
    HexRandom::seed(4);
    EXPECT_FALSE(spent.planWindingCorridor(position, 0.0, 0.0, 5, calls, {}, newCells, segmentCells, 20).first);
    // Had the refused call drawn a number, this draw would be a later one of the sequence and
    // differ from the first draw after the same seed.
    const int32_t next = HexRandom::getUniformInt(0, 1000000);
    HexRandom::seed(4);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next);
    EXPECT_TRUE(spent.getPlannedTiles().empty());
}

TEST_F(WindingCaveGeneratorTest, ASegmentThatLeadsNowhereIsTakenBackWithTheTilesItShared) {
    SpiderLairGenerator spider(world.get(), &tracker);
    // An earlier segment ends at the position.
    std::vector<HexCoord> earlierNew, earlierAll;
    // The segment runs eight steps up to the position, where the corridor search below starts, so
    // the two share cells around the position.
    ASSERT_TRUE(spider.tryBuildCorridorSegment(position - stepOf(0) * 8, position, 2, 4, {}, earlierNew, earlierAll, 20));
    // Taken as a copy, because the search below works on the same plan and the comparison needs
    // the state before it.
    const std::set<HexCoord> earlierCells = spider.getPlannedCells();
    const std::size_t earlierTiles = spider.getPlannedTiles().size();
    // The next call may build its segments, but every call after it is over budget.
    std::vector<HexCoord> newCells, segmentCells;
    // The counter goes from 999 to 1000 in the first call, which is still allowed, and to 1001 or
    // more in the calls below it, which fail at once.
    int32_t calls = WindingCaveGenerator::CALL_BUDGET - 1;
    HexRandom::seed(8);
    EXPECT_FALSE(spider.planWindingCorridor(position, 0.0, 0.0, 3, calls, {}, newCells, segmentCells, 20).first);
    // A counter above the budget proves that the search got as far as recursing. Without this
    // check the test would also pass if no segment had been built at all.
    EXPECT_GT(calls, WindingCaveGenerator::CALL_BUDGET) << "segments were built and their recursion failed";
    EXPECT_TRUE(newCells.empty());
    EXPECT_EQ(spider.getPlannedCells(), earlierCells) << "the earlier segment's cells stay claimed";
    // The cells the tried segments shared with the earlier one lost their tiles.
    EXPECT_LT(spider.getPlannedTiles().size(), earlierTiles);
    EXPECT_FALSE(spider.getPlannedTiles().contains(position));
    EXPECT_TRUE(spider.getPlannedTiles().contains(position - stepOf(0) * 8));
}

TEST_F(WindingCaveGeneratorTest, TheRopeHoleJoinsTheTwoStoreysUpOrDown) {
    for (bool upward : {true, false}) {
        SCOPED_TRACE(upward ? "up" : "down");
        SmallDragonCaveGenerator dragon(world.get(), &tracker);
        const std::set<HexCoord> body = dragon.planRoomBody(position, direction);
        // 19 cells are a disc of radius 2, and the 5 levels are the floor and four levels above
        // it, here 40 to 44.
        ASSERT_EQ(body.size(), 19u * 5u);
        const std::set<HexCoord> second = dragon.planSecondaryRoom(body, upward);
        // The storeys are stacked without a gap: above the body's levels 40 to 44 the second room
        // takes 45 to 49, below them 35 to 39.
        EXPECT_EQ(HexGeometry::getAreaMinHeight(second), upward ? 45 : 35);
        EXPECT_EQ(second.size(), 19u * 5u);
        const std::set<HexCoord> shaft = dragon.planRopeHole(body, upward);
        // The position lies on the rim of the disc of radius 2, so its centre is two steps further
        // in.
        const HexCoord centre = position + stepOf(0) * 2;
        // The foot stands on the floor level of the lower storey: the body's own 40 when the
        // second room is above, that room's 35 when it is below.
        const HexCoord foot(centre.q, centre.r, upward ? 40 : 35);
        EXPECT_EQ(dragon.getPlannedTiles().at(foot), tileId("hole_dirt"));
        // The shaft is the foot and five cells of air. Going up, that is 40 and then 41 to 45,
        // where 45 is the upper floor level, so the air cuts through that floor; going down it is
        // 35 and then 36 to 40.
        EXPECT_EQ(shaft.size(), 6u);
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(dragon.getPlannedTiles().at(up(foot, i)), air);
        EXPECT_FALSE(dragon.getPlannedTiles().contains(HexCoord(centre.q + 1, centre.r, upward ? 45 : 40)))
                << "the level between the storeys keeps its rock beside the hole";
    }
}

TEST_F(WindingCaveGeneratorTest, TheSmallDragonCaveLeadsFromItsSecondStoreyToAGuardedEndRoom) {
    for (uint32_t seed : {3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Gives the second seed uncarved stone and an empty tracker. It must come before the
        // generator is made, which takes the world's address.
        makeWorld();
        SmallDragonCaveGenerator dragon(world.get(), &tracker);
        HexRandom::seed(seed);
        // Relies on generate choosing up or down with its very first draw. A draw added before
        // that one would make this forecast wrong.
        const bool upward = HexRandom::getUniformInt(0, 1) == 1;
        HexRandom::seed(seed);
        const auto result = dragon.generate({position, direction, 10}, {});
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(result.exitArea.empty());
        const int corridorLevel = upward ? 45 : 35;
        // The corridor and the end room lie on the second storey's floor level.
        std::set<int> floorLevels;
        for (const HexCoord& cell : floorsOf(dragon.getPlannedTiles(), air)) floorLevels.insert(cell.z);
        // Upwards the set is 40 and 45. Downwards the hole's foot and the corridor share level 35,
        // so the set shrinks to that single level.
        EXPECT_EQ(floorLevels, (std::set<int>{upward ? 40 : 35, corridorLevel})) << "the hole's foot and the floors";
        // Every planned tile is written.
        expectPlanWritten(dragon.getPlannedTiles());
        // The cave and its ring are its region, less the entrance split off.
        const std::set<HexCoord> claimed = HexGeometry::expandAreaBorder(dragon.getPlannedCells());
        std::set<uint64_t> regions;
        for (const HexCoord& cell : claimed) regions.insert(tracker.getRegion(cell));
        EXPECT_TRUE(regions.contains(dragon.getRegionId()));
        EXPECT_LE(regions.size(), 2u) << "the cave and its entrance";
        // The ring around the planned cells is part of the claim, so a zero here would mean that a
        // cell of the cave or its ring was left without a region.
        EXPECT_FALSE(regions.contains(0u));
    }
}

TEST_F(WindingCaveGeneratorTest, TheSnakeLairRunsFromItsPassageOnTheInputLevel) {
    SnakeLairGenerator snake(world.get(), &tracker);
    // The start cell is the position itself: no passage is planned.
    std::vector<HexCoord> newCells, segmentCells;
    EXPECT_TRUE(snake.planInitialSegment(position, position, newCells, segmentCells, 20));
    EXPECT_TRUE(snake.getPlannedTiles().empty());
    // The passage includes its end and may run through the caller's cells.
    ASSERT_TRUE(snake.planInitialSegment(position, position + stepOf(0) * 3, newCells, segmentCells, 20));
    EXPECT_TRUE(snake.getPlannedCells().contains(position + stepOf(0) * 4)) << "the end's disc";
    EXPECT_EQ(snake.getPlannedTiles().at(position + stepOf(0) * 3), tileId("dirt"));

    HexRandom::seed(6);
    std::set<HexCoord> cave;
    // The caller's cave is a disc of radius 2 centred two steps behind the position, on levels 40
    // to 44. The position is on its rim, so the passage has to start among cells the caller
    // already holds.
    for (const HexCoord& cell : HexCoord::generateAreaCoords(2, position - stepOf(0) * 2))
        for (int k = 0; k <= 4; ++k) cave.insert(up(cell, k));
    SnakeLairGenerator lair(world.get(), &tracker);
    const auto result = lair.generate({position, direction, 20}, cave);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.exitArea.empty());
    for (const auto& [cell, type] : lair.getPlannedTiles()) {
        EXPECT_GE(cell.z, 40);
        EXPECT_LE(cell.z, 44);
        // Works both ways: a planned cell at level 40 must be dirt, and a planned cell at 41 to 44
        // must not be.
        EXPECT_EQ(type == tileId("dirt"), cell.z == 40) << cell;
    }
    expectPlanWritten(lair.getPlannedTiles());
    EXPECT_TRUE(lair.getPlannedCells().contains(up(position, 1))) << "the passage from the cave";
    EXPECT_NE(tracker.getRegion(up(position, 1)), 0u);
}

TEST_F(WindingCaveGeneratorTest, TheSpiderLairBranchesFromItsEndRoom) {
    HexRandom::seed(11);
    SpiderLairGenerator spider(world.get(), &tracker);
    const auto result = spider.generate({position, direction, 10}, {});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.exitArea.empty());
    EXPECT_EQ(tracker.getRegionIds(), std::set<uint64_t>{spider.getRegionId()}) << "no entrance region";
    expectPlanWritten(spider.getPlannedTiles());

    // With every branch blocked by the caller's cells, the lair keeps its main corridor.
    SpiderLairGenerator blocked(world.get(), &tracker);
    std::vector<HexCoord> newCells, segmentCells;
    std::set<HexCoord> room;
    for (const HexCoord& cell : HexCoord::generateAreaCoords(3, HexCoord(10, 50, 40))) room.insert(cell);
    std::set<HexCoord> everywhereElse;
    // The room has radius 3 and the ban starts at distance 5, which leaves one free ring around
    // it. A corridor on the room's level hits banned cells soon after leaving.
    for (int q = 0; q < WORLD_SIZE; ++q)
        for (int r = 0; r < WORLD_SIZE; ++r)
            if (HexCoord(q, r, 40).getDistance2d(HexCoord(10, 50, 40)) > 4) everywhereElse.insert(HexCoord(q, r, 40));
    blocked.planRoom(room);
    // Counted after planRoom, so an equal count at the end means that the failed branches left no
    // tiles behind.
    const std::size_t before = blocked.getPlannedTiles().size();
    HexRandom::seed(2);
    blocked.planExtraCorridors(room, everywhereElse, 20);
    EXPECT_EQ(blocked.getPlannedTiles().size(), before);
}

TEST_F(WindingCaveGeneratorTest, ARefusedLairLeavesTheTerrainAndTheRegionsUntouched) {
    using Make = std::function<std::unique_ptr<WindingCaveGenerator>()>;
    // Factories instead of finished generators, because makeWorld replaces the world in each
    // round. The lambdas ask for world.get() when called, so the lair gets the new world and not a
    // pointer to the destroyed one.
    const std::vector<std::pair<const char*, Make>> kinds = {
            {"small dragon cave", [&] { return std::make_unique<SmallDragonCaveGenerator>(world.get(), &tracker); }},
            {"spider lair", [&] { return std::make_unique<SpiderLairGenerator>(world.get(), &tracker); }},
            {"snake lair", [&] { return std::make_unique<SnakeLairGenerator>(world.get(), &tracker); }},
    };
    // The caller's cells everywhere beyond six columns: rooms fit, no corridor does.
    std::set<HexCoord> farAway;
    // The rooms near the position stay within six columns. Levels 30 to 50 include both possible
    // second storeys, 35 to 39 and 45 to 49, so a corridor is blocked on either.
    for (int q = 0; q < WORLD_SIZE; ++q)
        for (int r = 0; r < WORLD_SIZE; ++r)
            if (HexCoord(q, r, 0).getDistance2d(position) > 6)
                for (int z = 30; z <= 50; ++z) farAway.insert(HexCoord(q, r, z));
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        makeWorld();
        HexRandom::seed(9);
        const Snapshot before = snapshot();
        std::unique_ptr<WindingCaveGenerator> lair = make();
        const auto result = lair->generate({position, direction, 10}, farAway);
        EXPECT_FALSE(result.success);
        if (name != std::string("snake lair")) {
            // A refused lair keeps its plan inside the generator; what must stay unchanged is the
            // world, compared below.
            EXPECT_FALSE(lair->getPlannedTiles().empty()) << "the rooms were planned before the corridor failed";
        }
        Snapshot after = snapshot();
        after.nextDraw = before.nextDraw; // the search drew numbers
        EXPECT_TRUE(after == before);
    }
}

} // namespace
