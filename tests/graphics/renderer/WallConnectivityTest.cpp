// Which frame a wall, door or roof shows and which outline edges it loses,
// from its neighbours, for the camera's turns.
#include "graphics/renderer/WallConnectivity.h"

#include "../view/TileTypeRows.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <gtest/gtest.h>

namespace {

using WallConnectivity::Masks;

constexpr uint8_t OTHER_WALL = 210; // drawn as a wall, another kind
constexpr uint8_t ROOF = 211;

HexCoord step(int direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction)));
}

class WallConnectivityTest : public testing::Test {
protected:
    void SetUp() override {
        for (uint8_t id : {OTHER_WALL, ROOF}) {
            HexTile::PropertyRow& row = HexTile::type_properties[id];
            row = {};
            row[HexTile::TYPE_ID] = id;
            row[HexTile::VALID] = 1;
            row[HexTile::VISIBLE] = 1;
            row[HexTile::OPAQUE] = 1;
            row[HexTile::DRAW_TYPE] = id == ROOF ? HexTile::ROOF : HexTile::WALL;
        }
    }
    void put(const HexCoord& cell, uint8_t type) { terrain.getColumn(HexCoord2d(cell)).setTileType(cell.z, type); }
    Masks wallAt(const HexCoord& cell, int turns = 0) {
        return WallConnectivity::computeWallMasks(&terrain, terrain.getTile(cell), cell, turns);
    }

    TileTypeRows types; // restores the type table, ours included
    HexTerrain terrain{16};
    const HexCoord cell{8, 8, 5};
};

TEST_F(WallConnectivityTest, ALoneWallShowsTheFirstFrameAndKeepsItsWholeOutline) {
    put(cell, TileTypeRows::WALL);
    EXPECT_EQ(wallAt(cell), (Masks{0, 0}));
}

TEST_F(WallConnectivityTest, AWallJoinsItsKindAndIsDrawnAgainstSolidGround) {
    put(cell, TileTypeRows::WALL);
    // World direction 5 faces down the screen at no camera turn (side 0),
    // direction 2 up the screen (side 3).
    put(cell + step(5), TileTypeRows::WALL);
    put(cell + step(2), TileTypeRows::GROUND);
    EXPECT_EQ(wallAt(cell), (Masks{9, 1u << 1})) << "frame column 1, row 1; only the wall side connects";
    // One camera turn moves every side one place on.
    EXPECT_EQ(wallAt(cell, 1), (Masks{(1u << 1) | (1u << 4), 1u << 2}));
    // Another kind of wall is still drawn against, but its edge stays.
    put(cell + step(5), OTHER_WALL);
    EXPECT_EQ(wallAt(cell), (Masks{9, 0}));
    // The same wall above and below connects at the top and the bottom.
    put(cell + HexCoord(0, 0, 1), TileTypeRows::WALL);
    put(cell - HexCoord(0, 0, 1), TileTypeRows::WALL);
    EXPECT_EQ(wallAt(cell).connections, (1u << 0) | (1u << 7));
}

TEST_F(WallConnectivityTest, ADoorBetweenTwoWallsIsDrawnOnlyAgainstThem) {
    put(cell, TileTypeRows::DOOR);
    for (int d = 0; d < 6; ++d) put(cell + step(d), TileTypeRows::GROUND);
    put(cell + step(1), TileTypeRows::WALL);
    put(cell + step(4), TileTypeRows::WALL);
    const Masks door = wallAt(cell);
    EXPECT_EQ(door.frame, (1u << 2) | (1u << 5)) << "the sides of directions 1 and 4";
    EXPECT_EQ(door.connections, 0u) << "the walls are of another kind than the door";
}

TEST_F(WallConnectivityTest, ARoofBesideAWallCountsAsNothing) {
    put(cell, TileTypeRows::WALL);
    put(cell + step(5), ROOF);
    put(cell + HexCoord(0, 0, 1), ROOF);
    EXPECT_EQ(wallAt(cell), (Masks{0, 0}));
}

TEST_F(WallConnectivityTest, StackedRoofTilesFormOneRoof) {
    put(cell, ROOF);
    put(cell + step(5), ROOF);
    put(cell + step(2), ROOF);
    const Masks roof = WallConnectivity::computeStackedRoofMasks(&terrain, terrain.getTile(cell), cell, 0);
    EXPECT_EQ(roof.frame, (1u << 0) | (1u << 3));
    EXPECT_EQ(roof.connections & ((1u << 0) | (1u << 7)), (1u << 0) | (1u << 7))
        << "a roof is the tile below the cell above it and the tile above the cell below it";
    EXPECT_EQ(roof.connections & ((1u << 1) | (1u << 4)), (1u << 1) | (1u << 4));
}

TEST_F(WallConnectivityTest, ARoofUnderASingleSideKeepsOnlyTheTwoSidesNextToIt) {
    // Own sides 0, 1, 2 and 4; the cell above has one side, 3.
    EXPECT_EQ(WallConnectivity::combineRoofFrames(0b010111, 1u << 3), (1u << 2) | (1u << 4) | (1u << 3));
    // Sides opposite to the ones above are dropped; the rest stay.
    EXPECT_EQ(WallConnectivity::combineRoofFrames(0b000111, (1u << 3) | (1u << 4)),
              (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(WallConnectivity::combineRoofFrames(0b100001, 0), 0b100001u);
}

} // namespace
