#include "TerrainTestSupport.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using Calc = HexTerrainReachabilityCalculator;

// A 10 x 10 terrain of air with blocking stone placed by each test. Type
// bytes are written straight into the columns, so nothing is announced.
class HexTerrainReachabilityTest : public testing::Test {
protected:
    // A row of the type table no shipped tile type uses, for a type whose
    // PASSABLE_PROJECTILES is 2.
    static constexpr uint64_t ODD_TYPE = 250;

    void SetUp() override {
        loadShippedTileTypes();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        air = tiles->getTileId("air");
        stone = tiles->getTileId("stone");
        ASSERT_NE(air, 0u);
        ASSERT_NE(stone, 0u);
        ASSERT_EQ(HexTile::getTypeProperties(air)[HexTile::PASSABLE_PROJECTILES], 1);
        ASSERT_EQ(HexTile::getTypeProperties(stone)[HexTile::PASSABLE_PROJECTILES], 0);
        ASSERT_LT(tiles->getNextId(), ODD_TYPE);
        for (int q = 0; q < 10; ++q)
            for (int r = 0; r < 10; ++r)
                for (int z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z) place({q, r, z}, air);
        savedOddRow = HexTile::getTypeProperties(ODD_TYPE);
        HexTile::PropertyRow odd = HexTile::getTypeProperties(air);
        odd[HexTile::TYPE_ID] = static_cast<int32_t>(ODD_TYPE);
        odd[HexTile::PASSABLE_PROJECTILES] = 2;
        HexTile::setTypeProperties(ODD_TYPE, odd);
    }
    void TearDown() override { HexTile::setTypeProperties(ODD_TYPE, savedOddRow); }

    void place(const HexCoord& p, uint64_t type) {
        terrain.getColumn(HexCoord2d(p.q, p.r)).setTileType(p.z, static_cast<unsigned char>(type));
    }
    bool clear(const HexCoord& from, const HexCoord& to, std::set<HexCoord> ignore = {}) {
        return Calc::isReachable(from, to, &terrain, std::move(ignore));
    }

    HexTerrain terrain{10};
    uint64_t air = 0;
    uint64_t stone = 0;
    HexTile::PropertyRow savedOddRow{};
};

TEST_F(HexTerrainReachabilityTest, SameCellIsReachableWhateverItHolds) {
    place({4, 4, 1}, stone);
    EXPECT_TRUE(clear({4, 4, 1}, {4, 4, 1}));
    // Off the terrain too: no sample is taken.
    EXPECT_TRUE(clear({-5, 40, 99}, {-5, 40, 99}));
}

TEST_F(HexTerrainReachabilityTest, BothEndsAreSampled) {
    place({2, 2, 1}, stone);
    EXPECT_FALSE(clear({2, 2, 1}, {4, 2, 1}));
    EXPECT_FALSE(clear({4, 2, 1}, {2, 2, 1}));
    EXPECT_TRUE(clear({2, 2, 1}, {4, 2, 1}, {{2, 2, 1}}));
    EXPECT_TRUE(clear({3, 2, 1}, {5, 2, 1}));
}

TEST_F(HexTerrainReachabilityTest, OnlyPassableProjectilesOneLetsTheLineThrough) {
    place({3, 2, 1}, stone);
    EXPECT_FALSE(clear({2, 2, 1}, {4, 2, 1}));
    place({3, 2, 1}, ODD_TYPE);
    EXPECT_FALSE(clear({2, 2, 1}, {4, 2, 1}));
    EXPECT_TRUE(clear({2, 2, 1}, {4, 2, 1}, {{3, 2, 1}}));
    place({3, 2, 1}, air);
    EXPECT_TRUE(clear({2, 2, 1}, {4, 2, 1}));
}

TEST_F(HexTerrainReachabilityTest, PositionsOffTheTerrainBlock) {
    EXPECT_FALSE(clear({0, 2, 1}, {-2, 2, 1}));
    EXPECT_FALSE(clear({2, 2, 62}, {2, 2, 64}));
    EXPECT_FALSE(clear({2, 2, 1}, {2, 2, -1}));
    // A far-off end from a peer ends the test at the terrain's border, not
    // after billions of samples.
    EXPECT_FALSE(clear({2, 2, 1}, {INT32_MAX, INT32_MIN, INT32_MAX}));
    EXPECT_FALSE(clear({INT32_MIN, INT32_MIN, INT32_MIN}, {2, 2, 1}, {{INT32_MIN, INT32_MIN, INT32_MIN}}));
}

TEST_F(HexTerrainReachabilityTest, HeightsOfSamplesRoundUp) {
    // From height 1 to 3 the samples lie at 1, 1.5, 2, 2.5 and 3; 1.5 reads
    // height 2, so a floor at height 2 blocks and one at 0 does not matter.
    place({2, 2, 2}, stone);
    EXPECT_FALSE(clear({2, 2, 1}, {2, 2, 3}));
    place({2, 2, 2}, air);
    place({2, 2, 0}, stone);
    EXPECT_TRUE(clear({2, 2, 1}, {2, 2, 3}));
}

TEST_F(HexTerrainReachabilityTest, WholeHeightsOfSamplesAreNotRoundedUpByStrayFractions) {
    // From (1,1,0) to (1,6,25): n = 25, and sample 14 lies at (1, 2.4, 7.0)
    // exactly. Computing 25 * (14 / 50) gives 7.000000000000001, which would
    // round up to height 8 and test (1,2,8) alone; the true sample tests
    // (1,2,7), and (1,2,8) is only ever tested beside (1,3,8) on an edge.
    place({1, 2, 8}, stone);
    EXPECT_TRUE(clear({1, 1, 0}, {1, 6, 25}));
    place({1, 2, 8}, air);
    place({1, 2, 7}, stone);
    EXPECT_FALSE(clear({1, 1, 0}, {1, 6, 25}));
}

// Lines that run exactly along the edge between two columns: every sample on
// the edge is tested at the cells nudged to either side of it, and one of the
// two being clear is enough. One row per kind of edge (the three ways two
// of the cube distances to the nearest integer can tie).
TEST_F(HexTerrainReachabilityTest, LinesAlongAnEdgePassWhenEitherSideIsClear) {
    struct Case {
        const char* edge;
        HexCoord from, to;
        HexCoord sideA, sideB; // the two columns whose shared edge the line follows
    };
    const std::vector<Case> cases = {
        {"q and r tie", {2, 2, 1}, {3, 3, 1}, {3, 2, 1}, {2, 3, 1}},
        {"q and s tie", {3, 1, 1}, {2, 3, 1}, {3, 2, 1}, {2, 2, 1}},
        {"r and s tie", {3, 2, 1}, {1, 3, 1}, {2, 3, 1}, {2, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_TRUE(clear(c.from, c.to));
        place(c.sideA, stone);
        EXPECT_TRUE(clear(c.from, c.to));
        EXPECT_TRUE(clear(c.to, c.from));
        place(c.sideB, stone);
        EXPECT_FALSE(clear(c.from, c.to));
        EXPECT_FALSE(clear(c.to, c.from));
        EXPECT_TRUE(clear(c.from, c.to, {c.sideB}));
        place(c.sideA, air);
        EXPECT_TRUE(clear(c.from, c.to));
        place(c.sideB, air);
    }
}

TEST_F(HexTerrainReachabilityTest, NeighboursAreTestedAtStartMidpointAndEnd) {
    // Distance 1: the midpoint lies on the shared edge and its two nudged
    // cells are the ends themselves; a third column cannot block.
    for (HexCoord other : {HexCoord{3, 1, 1}, HexCoord{2, 3, 1}, HexCoord{1, 2, 1}}) place(other, stone);
    EXPECT_TRUE(clear({2, 2, 1}, {3, 2, 1}));
    place({3, 2, 1}, stone);
    EXPECT_FALSE(clear({2, 2, 1}, {3, 2, 1}));
    EXPECT_TRUE(clear({2, 2, 1}, {3, 2, 1}, {{3, 2, 1}}));
}

TEST_F(HexTerrainReachabilityTest, ReachIsOneColumnAndTheClearanceHeight) {
    HexCreature creature(7);
    creature.setPos({5, 5, 3});
    creature.setProperty(HexCreature::CLEARANCE_HEIGHT, 2, HexCreature::EFFECTIVE_PROPERTIES);
    creature.setProperty(HexCreature::CLEARANCE_HEIGHT, 9, HexCreature::BASE_PROPERTIES);
    EXPECT_EQ(Calc::getReachableHeight(&creature), 2);

    EXPECT_TRUE(Calc::isPosReachableToCreature(&creature, {5, 5, 3}, &terrain));
    for (int d = 0; d < 6; ++d) {
        HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(d));
        HexCoord next{5 + step.q, 5 + step.r, 3};
        SCOPED_TRACE(next.toStr());
        EXPECT_TRUE(Calc::isPosReachableToCreature(&creature, next, &terrain));
        EXPECT_TRUE(Calc::isPosReachableToCreature(&creature, next + HexCoord{0, 0, 2}, &terrain));
        EXPECT_TRUE(Calc::isPosReachableToCreature(&creature, next - HexCoord{0, 0, 2}, &terrain));
        EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, next + HexCoord{0, 0, 3}, &terrain));
        EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, next - HexCoord{0, 0, 3}, &terrain));
    }
    EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, {7, 5, 3}, &terrain));
    EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, {6, 6, 3}, &terrain));

    EXPECT_TRUE(Calc::isPosReachableToCreature(&creature, {5, 5, 8}, 5, nullptr));
    EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, {5, 5, 9}, 5, nullptr));
    // Positions from a peer may be anywhere; far away is simply out of reach.
    EXPECT_FALSE(Calc::isPosReachableToCreature(&creature, {INT32_MIN, INT32_MAX, INT32_MIN}, &terrain));
    EXPECT_FALSE(Calc::isPosReachableToCreature(nullptr, {5, 5, 3}, &terrain));
}

} // namespace
