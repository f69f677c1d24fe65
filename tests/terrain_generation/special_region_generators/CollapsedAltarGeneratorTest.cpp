// The collapsed altar hollowed into a block of stone: the corridor choked
// with boulders, the room with its altar and strewn decorations, the
// stricter shape test, and the weighted choice of boulders.
#include "StoneBlockFixture.h"
#include "geometry/HexGeometry.h"
#include "terrain_generation/special_region_generators/CollapsedAltarGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace stone_block;

class CollapsedAltarGeneratorTest : public StoneBlockTest {
protected:
    const HexCoord position{20, 20, 40};
    const HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0);

    std::set<uint64_t> boulders() const {
        return {tileId("boulder"), tileId("cracked_boulder"), tileId("spiked_boulder"), tileId("copper_boulder"),
                tileId("tin_boulder")};
    }
};

TEST_F(CollapsedAltarGeneratorTest, ACorridorChokedWithBouldersLeadsToTheAltarRoom) {
    const std::set<uint64_t> boulderTiles = boulders();
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        makeWorld();
        CollapsedAltarGenerator altar(world.get(), &tracker);
        HexRandom::seed(seed);
        const auto result = altar.generate({position, direction, 20}, {});
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(result.exitArea.empty());

        const std::set<HexCoord> corridor = altar.createCorridorShape(position, direction);
        const HexCoord roomStart = position + stepOf(0) * 3;
        const std::set<HexCoord> room = altar.createRoomShape(roomStart, direction);
        ASSERT_EQ(corridor.size(), 65u);
        ASSERT_EQ(HexGeometry::getIntersection(corridor, room).size(), 5u) << "they share the column of the room's start";
        const std::set<HexCoord> whole = HexGeometry::getUnion(corridor, room);
        EXPECT_EQ(tracker.getRegionCoords(altar.getRegionId()), whole);

        // The natural floor stays; the corridor's walking level is all boulders outside the room.
        int corridorBoulders = 0;
        for (const HexCoord& cell : whole) {
            if (cell.z == 40) {
                EXPECT_EQ(tile(cell), stone) << cell;
            } else if (!room.contains(cell) && cell.z == 41) {
                EXPECT_TRUE(boulderTiles.contains(tile(cell))) << cell;
                ++corridorBoulders;
            } else if (!room.contains(cell)) {
                EXPECT_EQ(tile(cell), air) << cell;
            }
        }
        EXPECT_EQ(corridorBoulders, 12);
        EXPECT_EQ(tile(up(position, 5)), stone) << "the roof";

        // The altar on the centre column at floor height; nothing strewn above it.
        const HexCoord centre = roomStart + stepOf(0) * 3;
        EXPECT_EQ(itemNamesOn(centre), std::vector<std::string>{"cathedral_altar_no_seed"});
        EXPECT_EQ(tile(up(centre, 1)), air);
        // Three to six decorations: boulders and bushes just above the floor, crates on it.
        int decorations = 0;
        for (const HexCoord& floor : SpecialRoomGenerator::layerAt(room, 40)) {
            const uint64_t above = tile(up(floor, 1));
            if (boulderTiles.contains(above) || above == tileId("bush")) ++decorations;
            for (const std::string& name : itemNamesOn(floor))
                if (name == "crate") ++decorations;
        }
        EXPECT_GE(decorations, 3);
        EXPECT_LE(decorations, 6);
        for (const HexCoord& cell : room)
            if (cell.z >= 42) {
                EXPECT_EQ(tile(cell), air) << cell;
            }
    }
}

TEST_F(CollapsedAltarGeneratorTest, OnlyTheCorridorMayTouchTheCaveAndNoRegionMayBeAdjacent) {
    CollapsedAltarGenerator altar(world.get(), &tracker);
    const std::set<HexCoord> corridor = altar.createCorridorShape(position, direction);
    const std::set<HexCoord> room = altar.createRoomShape(position + stepOf(0) * 3, direction);
    const std::set<HexCoord> whole = HexGeometry::getUnion(corridor, room);
    // A cell of the room's ring at the same height: the room's edge beyond its far side.
    const HexCoord beyondRoom = position + stepOf(0) * 10;
    ASSERT_FALSE(whole.contains(beyondRoom));
    ASSERT_TRUE(whole.contains(beyondRoom - stepOf(0)));
    struct Case {
        const char* name;
        std::set<HexCoord> forbidden;
        bool expected;
    };
    const std::vector<Case> cases = {
            {"nothing", {}, true},
            {"the corridor's mouth, three columns", {position, position + stepOf(1), position + stepOf(5)}, true},
            {"beside the room at its height", {beyondRoom}, false},
            {"beside the room one level up", {up(beyondRoom, 1)}, false},
            {"above the room's roof", {up(beyondRoom - stepOf(0), 5)}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(altar.checkShapeIntersections(whole, room, c.forbidden, 20), c.expected) << c.name;

    // A region beside the shape, sharing no cell with it.
    tracker.addToRegion(up(beyondRoom, 2), 55);
    EXPECT_TRUE(tracker.getRegionsIntersection(whole).empty());
    EXPECT_FALSE(altar.checkShapeIntersections(whole, room, {}, 20));
    EXPECT_FALSE(altar.generate({position, direction, 20}, {}).success);
}

TEST_F(CollapsedAltarGeneratorTest, BouldersAreDrawnByWeightAndTheFullTotalTakesTheLast) {
    CollapsedAltarGenerator altar(world.get(), &tracker);
    double total = 0.0;
    for (const auto& entry : altar.getBoulderTiles()) total += entry.second;
    EXPECT_DOUBLE_EQ(total, 100.0);
    // The engine's next state is 10000000, the largest value a draw maps to:
    // seed with that state times the inverse of the multiplier.
    const uint64_t modulus = 2147483647u;
    uint64_t inverse = 1, base = 48271, exponent = modulus - 2;
    while (exponent > 0) {
        if (exponent & 1u) inverse = inverse * base % modulus;
        base = base * base % modulus;
        exponent >>= 1u;
    }
    HexRandom::seed(static_cast<uint32_t>(10000000u * inverse % modulus));
    EXPECT_EQ(altar.getRandomBoulderTileId(), tileId("tin_boulder"));

    std::map<uint64_t, int> counts;
    HexRandom::seed(17);
    for (int i = 0; i < 4000; ++i) ++counts[altar.getRandomBoulderTileId()];
    EXPECT_NEAR(counts[tileId("boulder")], 2400, 150);
    EXPECT_NEAR(counts[tileId("cracked_boulder")], 600, 100);
    EXPECT_NEAR(counts[tileId("spiked_boulder")], 200, 60);
    EXPECT_NEAR(counts[tileId("copper_boulder")], 400, 80);
    EXPECT_NEAR(counts[tileId("tin_boulder")], 400, 80);
}

} // namespace
