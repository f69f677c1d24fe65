// The ladder connection planned and written into a block of stone: the two
// rooms a storey apart, the ladder, the corridors and the exit area, the
// region, and the plans that are refused whole.
#include "StoneBlockFixture.h"
#include "geometry/HexGeometry.h"
#include "terrain_generation/special_region_generators/LadderConnectionGenerator.h"

#include <gtest/gtest.h>

namespace {

using namespace stone_block;

class LadderConnectionGeneratorTest : public StoneBlockTest {
protected:
    const HexCoord position{30, 30, 40};
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0);
    const HexCoord centre = position + stepOf(0) * 2;

    // A seed whose first draw U(0, 1) gives the storey wanted.
    static uint32_t seedFor(bool up) {
        for (uint32_t seed = 1;; ++seed) {
            HexRandom::seed(seed);
            if ((HexRandom::getUniformInt(0, 1) == 1) == up) return seed;
        }
    }
};

TEST_F(LadderConnectionGeneratorTest, TheSecondRoomLiesAStoreyUpOrDownWithALadderBetween) {
    for (bool upward : {true, false}) {
        SCOPED_TRACE(upward ? "up" : "down");
        makeWorld();
        LadderConnectionGenerator ladder(world.get(), &tracker);
        HexRandom::seed(seedFor(upward));
        const auto result = ladder.generate({position, direction, 20}, {});
        ASSERT_TRUE(result.success);
        const int secondFloor = upward ? 45 : 35;
        const std::vector<HexCoord> disc = HexCoord::generateAreaCoords(2, centre);
        for (const HexCoord& column : disc) {
            EXPECT_TRUE(result.exitArea.contains(HexCoord(column.q, column.r, secondFloor))) << column;
            for (int k = 1; k <= 4; ++k) {
                if (column.q == centre.q && column.r == centre.r) continue;
                EXPECT_EQ(tile(HexCoord(column.q, column.r, 40 + k)), air);
                EXPECT_EQ(tile(HexCoord(column.q, column.r, secondFloor + k)), air);
            }
            if (column.q == centre.q && column.r == centre.r) continue;
            EXPECT_EQ(tile(HexCoord(column.q, column.r, 40)), stone) << "the ground stays";
            EXPECT_EQ(tile(HexCoord(column.q, column.r, secondFloor)), stone);
        }
        // Five ladder tiles from the lower room's first air level to the upper room's floor.
        const int lowest = upward ? 41 : 36;
        EXPECT_EQ(tile(HexCoord(centre.q, centre.r, lowest)), tileId("ladder_bot"));
        for (int z = lowest + 1; z < lowest + 4; ++z) EXPECT_EQ(tile(HexCoord(centre.q, centre.r, z)), tileId("ladder_mid"));
        EXPECT_EQ(tile(HexCoord(centre.q, centre.r, lowest + 4)), tileId("ladder_top"));

        // The exit area: the 19 floor cells and 7 around each corridor's end.
        const std::size_t corridors = (result.exitArea.size() - 19) / 7;
        EXPECT_EQ(result.exitArea.size(), 19 + 7 * corridors);
        EXPECT_GE(corridors, 1u);
        EXPECT_LE(corridors, 4u);
        for (const HexCoord& cell : result.exitArea) {
            EXPECT_EQ(cell.z, secondFloor);
            if (cell.q != centre.q || cell.r != centre.r) {
                EXPECT_EQ(tile(up(cell, 1)), air) << cell;
            }
        }

        // The region: the body and the ladder; not the second room.
        std::set<HexCoord> expected;
        for (int k = 0; k <= 4; ++k)
            for (const HexCoord& column : disc) expected.insert(HexCoord(column.q, column.r, 40 + k));
        for (int z = lowest; z <= lowest + 4; ++z) expected.insert(HexCoord(centre.q, centre.r, z));
        EXPECT_EQ(tracker.getRegionCoords(ladder.getRegionId()), expected);
    }
}

TEST_F(LadderConnectionGeneratorTest, ThePlanMayTouchTheCaveInOnePieceOfFiveColumnsAtMost) {
    // The caller's cells in the ring around the body's floor on the near side.
    std::vector<HexCoord> ring;
    for (const HexCoord2d& column : HexCoord2d::generateRingCoords(3, HexCoord2d(centre)))
        ring.push_back(HexCoord(column.q, column.r, 41));
    ASSERT_EQ(ring.size(), 18u);
    const auto run = [&](const std::set<HexCoord>& forbidden) {
        makeWorld();
        LadderConnectionGenerator ladder(world.get(), &tracker);
        HexRandom::seed(5);
        const Snapshot before = snapshot();
        HexRandom::seed(5);
        const auto result = ladder.generate({position, direction, 20}, forbidden);
        HexRandom::seed(5);
        if (!result.success) {
            EXPECT_TRUE(snapshot().tiles == before.tiles && tracker.getRegionIds().empty());
        }
        return result.success;
    };
    std::set<HexCoord> five(ring.begin(), ring.begin() + 5);
    std::set<HexCoord> six(ring.begin(), ring.begin() + 6);
    EXPECT_TRUE(run(five));
    EXPECT_FALSE(run(six));
    EXPECT_FALSE(run({ring[0], ring[9]})) << "two separate places";
    EXPECT_TRUE(run({up(ring[0], 20)})) << "far above";

    // Open to the sky above one planned cell: the whole plan fails.
    makeWorld();
    openToSky(HexCoord(centre.q + 1, centre.r, 44));
    LadderConnectionGenerator ladder(world.get(), &tracker);
    HexRandom::seed(seedFor(false));
    const Snapshot before = snapshot();
    HexRandom::seed(seedFor(false));
    EXPECT_FALSE(ladder.generate({position, direction, 20}, {}).success);
    HexRandom::seed(seedFor(false));
    EXPECT_TRUE(snapshot().tiles == before.tiles);
    // Below the minimum height.
    EXPECT_FALSE(ladder.generate({position, direction, 41}, {}).success);
    EXPECT_TRUE(tracker.getRegionIds().empty());
}

TEST_F(LadderConnectionGeneratorTest, ACorridorTouchingTheCaveIsDroppedWhileTheRoomMayTouchIt) {
    LadderConnectionGenerator ladder(world.get(), &tracker);
    const bool upward = true;
    const std::set<HexCoord> body = ladder.planRoomBody(position, direction);
    const std::set<HexCoord> floor = ladder.planSecondaryRoom(body, direction, upward);
    ASSERT_EQ(floor.size(), 19u);
    // A cell the corridor in direction 0 would widen into, at its level.
    const HexCoord c0(centre.q, centre.r, 45);
    std::set<HexCoord> corridor;
    for (int i = 1; i <= 4; ++i)
        for (const HexCoord& cell : HexCoord::generateAreaCoords(1, c0 + stepOf(0) * (i + 2)))
            for (int k = 0; k <= 4; ++k) corridor.insert(up(cell, k));
    EXPECT_TRUE(ladder.checkCorridorValidity(corridor, {}, 20));
    const HexCoord beside = c0 + stepOf(0) * 4 + stepOf(1) * 2;
    EXPECT_FALSE(corridor.contains(beside));
    EXPECT_FALSE(ladder.checkCorridorValidity(corridor, {beside}, 20)) << "its ring touches the cave";
    EXPECT_FALSE(ladder.checkCorridorValidity(corridor, {}, 46)) << "too deep";
    // A cave cell beside the room's own wall is a touch the plan allows.
    ladder.planLadder(body, upward);
    EXPECT_TRUE(ladder.checkPlanValidity({HexCoord(centre.q, centre.r, 41) + stepOf(0) * 3}, 20));
}

} // namespace
