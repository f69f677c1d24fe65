// The visibility rays over a small made-up terrain: ground seen from above,
// a wall that hides the ground under it, the cut at the draw height, sprite
// tiles at the cut, undefined cells and cells of visual effects.
#include "graphics/view/HexDrawVisibilityCalculator.h"
#include "graphics/view/VisibleTileSet.h"
#include "terrain/HexTerrain.h"
#include "TileTypeRows.h"

#include <gtest/gtest.h>

using namespace HexDrawVisibilityCalculator;
using Dir = HexCoord2d::HexDirection;

namespace {

constexpr int GROUND_TOP = 4; // ground fills levels 0..4

class HexVisibleCellsTest : public testing::Test {
protected:
    HexVisibleCellsTest() {
        for (int q = 0; q < 48; ++q) {
            for (int r = 0; r < 48; ++r) {
                terrain.getColumn(HexCoord2d(q, r)).setTileTypes(0, GROUND_TOP + 1, TileTypeRows::GROUND);
            }
        }
    }

    // One ray along +r from (10, 5) at the level given.
    std::vector<HexCoord> castRay(int level, const std::vector<HexCoord>& effects = {}) {
        set.reset(HexCoord(10, 20, 0));
        calculateRowVisibility(&terrain, HexCoord(10, 5, level), Dir::DIRECTION_2, set, effects);
        return set.getSortedCoords();
    }
    void put(const HexCoord& cell, uint8_t type) { terrain.getColumn(HexCoord2d(cell)).setTileType(cell.z, type); }

    TileTypeRows types;
    HexTerrain terrain{48};
    VisibleTileSet set;
};

std::vector<HexCoord> groundTops(int fromR, int toR) {
    std::vector<HexCoord> cells;
    for (int r = fromR; r <= toR; ++r) {
        cells.emplace_back(10, r, GROUND_TOP);
    }
    return cells;
}

} // namespace

TEST_F(HexVisibleCellsTest, OpenGroundShowsItsTopAlongTheWholeRay) {
    EXPECT_EQ(castRay(10), groundTops(5, 35)) << "31 columns, each seen at its top and no deeper";
}

TEST_F(HexVisibleCellsTest, AWallHidesTheGroundUnderItButNotTheGroundBeyond) {
    put(HexCoord(10, 12, 5), TileTypeRows::WALL);
    put(HexCoord(10, 12, 6), TileTypeRows::WALL);
    std::vector<HexCoord> expected = groundTops(5, 35);
    expected.erase(std::find(expected.begin(), expected.end(), HexCoord(10, 12, GROUND_TOP)));
    expected.insert(std::find(expected.begin(), expected.end(), HexCoord(10, 13, GROUND_TOP)),
                    {HexCoord(10, 12, 5), HexCoord(10, 12, 6)});
    EXPECT_EQ(castRay(10), expected);

    // Cut at the wall's lower level: the wall is not drawn there, the ray
    // passes through it to the ground below, and the level above the cut is gone.
    EXPECT_EQ(castRay(5), groundTops(5, 35));
}

TEST_F(HexVisibleCellsTest, SideCellsBesideTheRayAreSeenWhenVisibleBelowTheCut) {
    // A wall in the column beside the ray (side A of direction 2 is direction 3).
    put(HexCoord(9, 9, 6), TileTypeRows::WALL);
    const std::vector<HexCoord> seen = castRay(10);
    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), HexCoord(9, 9, 6)));
    // Not at the cut's level.
    const std::vector<HexCoord> atCut = castRay(6);
    EXPECT_FALSE(std::binary_search(atCut.begin(), atCut.end(), HexCoord(9, 9, 6)));
}

TEST_F(HexVisibleCellsTest, SpriteTilesAtTheCutShowWithTheSpritesStackedOnThem) {
    put(HexCoord(10, 8, 6), TileTypeRows::TREE);
    put(HexCoord(10, 8, 7), TileTypeRows::TREE);
    put(HexCoord(10, 8, 8), TileTypeRows::TREE);
    put(HexCoord(10, 8, 9), TileTypeRows::WALL);
    const std::vector<HexCoord> seen = castRay(6);
    for (int z = 6; z <= 8; ++z) {
        EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), HexCoord(10, 8, z))) << z;
    }
    EXPECT_FALSE(std::binary_search(seen.begin(), seen.end(), HexCoord(10, 8, 9)));
    // The tree does not block: the ground under it is seen.
    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), HexCoord(10, 8, GROUND_TOP)));
}

TEST_F(HexVisibleCellsTest, UndefinedCellsAreSolidUpToLevel31AndAnInvisibleEffectCellIsSeen) {
    put(HexCoord(10, 7, 31), TileTypeRows::UNDEFINED);
    put(HexCoord(10, 9, 32), TileTypeRows::UNDEFINED);
    put(HexCoord(10, 13, 5), TileTypeRows::UNDEFINED);
    put(HexCoord(10, 11, 5), TileTypeRows::GLASS);
    const std::vector<HexCoord> effects = {HexCoord(10, 11, 5)};
    const std::vector<HexCoord> seen = castRay(40, effects);
    auto has = [&](const HexCoord& c) { return std::binary_search(seen.begin(), seen.end(), c); };
    EXPECT_TRUE(has(HexCoord(10, 7, 31)));
    EXPECT_TRUE(has(HexCoord(10, 13, 5)));
    EXPECT_FALSE(has(HexCoord(10, 13, GROUND_TOP))) << "an undefined type blocks below level 32";
    EXPECT_FALSE(has(HexCoord(10, 9, 32)));
    EXPECT_TRUE(has(HexCoord(10, 9, GROUND_TOP))) << "level 32 of an undefined type is empty space";
    EXPECT_TRUE(has(HexCoord(10, 11, 5))) << "invisible, but holds an effect";
    EXPECT_FALSE(has(HexCoord(10, 11, GROUND_TOP))) << "and still opaque";
}

TEST_F(HexVisibleCellsTest, ARayOffTheGridStopsAtTheInvalidTiles) {
    set.reset(HexCoord(10, 40, 0));
    calculateRowVisibility(&terrain, HexCoord(10, 40, 20), Dir::DIRECTION_2, set, {});
    const std::vector<HexCoord> seen = set.getSortedCoords();
    // Columns 40..47 show their ground; from r = 48 on the invalid tile is
    // solid up to level 31: at r = 48 every level the ray reaches from the
    // side is seen and stops it, and beyond, where only the cut level itself
    // (which the ray passes through) leads on, the level just below the cut.
    std::vector<HexCoord> expected = groundTops(40, 47);
    for (int z = GROUND_TOP + 1; z <= 19; ++z) {
        expected.emplace_back(10, 48, z);
    }
    for (int r = 49; r <= 70; ++r) {
        expected.emplace_back(10, r, 19);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(HexVisibleCellsTest, WithDrawHeightZeroOnlyTheBottomLevelIsExamined) {
    castVisibleCells(&terrain, HexCoord(20, 20, 0), 0, Dir::DIRECTION_2, set, {});
    EXPECT_TRUE(set.getSortedCoords().empty()) << "ground at the cut is not a sprite";
    put(HexCoord(20, 20, 0), TileTypeRows::TREE);
    castVisibleCells(&terrain, HexCoord(20, 20, 0), 0, Dir::DIRECTION_2, set, {});
    EXPECT_EQ(set.getSortedCoords(), (std::vector<HexCoord>{HexCoord(20, 20, 0)}));
}

TEST_F(HexVisibleCellsTest, TheFanCoversTwentyFiveRaysAcrossTheView) {
    castVisibleCells(&terrain, HexCoord(24, 24, 0), 10, Dir::DIRECTION_2, set, {});
    const std::vector<HexCoord> seen = set.getSortedCoords();
    EXPECT_EQ(seen.size(), 25u * 31u);
    for (const HexCoord& cell : seen) {
        EXPECT_EQ(cell.z, GROUND_TOP);
    }
    // The centre line runs across the view through the centre; each ray
    // reaches 15 columns either side of it.
    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), HexCoord(24, 9, GROUND_TOP)));
    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), HexCoord(24, 39, GROUND_TOP)));
    EXPECT_FALSE(std::binary_search(seen.begin(), seen.end(), HexCoord(24, 40, GROUND_TOP)));
}
