// The frame's rules that need no window: the automatic and the hand-set draw
// height, covered cells, animation rows, the face of a picked point and the
// roof that hides an effect.
#include "graphics/renderer/DrawRules.h"

#include "../view/TileTypeRows.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

namespace {

using Dir = HexCoord2d::HexDirection;

class DrawRulesTest : public testing::Test {
protected:
    void SetUp() override {
        for (int q = 0; q < 24; ++q)
            for (int r = 0; r < 24; ++r) terrain.getColumn(HexCoord2d(q, r)).setTileTypes(0, 6, TileTypeRows::GROUND);
    }
    void put(const HexCoord& cell, uint8_t type) { terrain.getColumn(HexCoord2d(cell)).setTileType(cell.z, type); }

    TileTypeRows types;
    HexTerrain terrain{24};
    const HexCoord creature{12, 12, 5}; // standing on the ground's top tile
};

TEST_F(DrawRulesTest, TheAutomaticDrawHeightCutsAboveTheCreaturesSurroundings) {
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_2), 63) << "open sky";
    put(creature + HexCoord(0, 0, 2), TileTypeRows::GROUND);
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_2), 7) << "a roof two levels up";
    put(creature + HexCoord(0, 0, 2), 0);
    // Something high above a column on the viewer's side: at most five levels above the creature.
    put(HexCoord(12, 10, 40), TileTypeRows::GROUND);
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_5), 63) << "behind, out of the search";
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_2), 10);
    // An invisible tile does not cut; an undefined one does.
    put(HexCoord(12, 10, 40), TileTypeRows::GLASS);
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_2), 63);
    put(HexCoord(12, 12, 8), TileTypeRows::UNDEFINED);
    EXPECT_EQ(DrawRules::getMaxDrawHeight(&terrain, creature, Dir::DIRECTION_2), 8);
}

TEST_F(DrawRulesTest, TheHandSetDrawHeightStaysWithinTheColumn) {
    EXPECT_EQ(DrawRules::overrideDrawHeight(100, 5), 63);
    EXPECT_EQ(DrawRules::overrideDrawHeight(-100, 5), 0);
    EXPECT_EQ(DrawRules::overrideDrawHeight(3, 5), 8);
}

TEST_F(DrawRulesTest, UndefinedCellsAreCoveredUpToLevel31) {
    EXPECT_TRUE(DrawRules::isCovered(&terrain, HexCoord(3, 3, 5)));
    EXPECT_FALSE(DrawRules::isCovered(&terrain, HexCoord(3, 3, 6))) << "air";
    put(HexCoord(3, 3, 31), TileTypeRows::UNDEFINED);
    put(HexCoord(3, 3, 32), TileTypeRows::UNDEFINED);
    EXPECT_TRUE(DrawRules::isCovered(&terrain, HexCoord(3, 3, 31)));
    EXPECT_FALSE(DrawRules::isCovered(&terrain, HexCoord(3, 3, 32)));
    EXPECT_TRUE(DrawRules::isCovered(&terrain, HexCoord(-1, 3, 20))) << "off the grid, below 32";
}

TEST_F(DrawRulesTest, AnimationRowsFollowTheTicks) {
    EXPECT_EQ(DrawRules::getItemAnimationStep(1, 55), 0u);
    EXPECT_EQ(DrawRules::getItemAnimationStep(3, 9), 0u);
    EXPECT_EQ(DrawRules::getItemAnimationStep(3, 10), 1u);
    EXPECT_EQ(DrawRules::getItemAnimationStep(3, 29), 2u);
    EXPECT_EQ(DrawRules::getItemAnimationStep(3, 30), 0u);

    HexCreature walker(7);
    EXPECT_EQ(DrawRules::getCreatureAnimationStep(walker, 100), 0u) << "standing";
    walker.setProperty(HexCreature::MOVE_STATE, 1, HexCreature::EFFECTIVE_PROPERTIES);
    // A creature that is not stepping has start and end tick 0: a step of no length.
    EXPECT_EQ(DrawRules::getCreatureAnimationStep(walker, 100), 0u);
}

TEST_F(DrawRulesTest, ThePickedPointsFaceIsTheTopOrTheSideOfItsBearing) {
    const HexCoord cell(5, 5, 4);
    const std::array<float, 3> c = cell.toXYZ();
    EXPECT_EQ(DrawRules::getMouseTileFace({c[0], c[1], 3.9}, cell), HexFace::FACE_TOP) << "0.1 below the top";
    EXPECT_EQ(DrawRules::getMouseTileFace({c[0] + 0.5, c[1], 3.5}, cell), HexFace::FACE_1) << "east";
    EXPECT_EQ(DrawRules::getMouseTileFace({c[0], c[1] + 0.5, 3.5}, cell), HexFace::FACE_2) << "north";
    EXPECT_EQ(DrawRules::getMouseTileFace({c[0] + 0.5, c[1] - 0.29, 3.5}, cell), HexFace::FACE_0) << "bearing -30";
    EXPECT_EQ(DrawRules::getMouseTileFace({c[0] - 0.5, c[1] - 0.01, 3.5}, cell), HexFace::FACE_4) << "bearing just past 180";
}

TEST_F(DrawRulesTest, TheBoundarySearchEndsOnTheCellsEdge) {
    const HexCoord cell(5, 5, 4);
    const std::array<float, 3> c = cell.toXYZ();
    // Straight down through the top face: the point found lies at the top, z = 4.
    const HexDraw::vec3d top = DrawRules::getTileIntersection({c[0], c[1], 3.5}, {c[0], c[1], 4.5}, cell);
    EXPECT_NEAR(top.z, 4.0, 0.01);
    // Sideways out of the cell towards its northern neighbour, at the shared edge (sqrt(3) / 2 from the centre).
    const HexDraw::vec3d side = DrawRules::getTileIntersection({c[0], c[1], 3.5}, {c[0], c[1] + 1.5, 3.5}, cell);
    EXPECT_NEAR(side.y - c[1], 0.8660254, 0.01);
}

TEST_F(DrawRulesTest, AnEffectUnderAVisibleOpaqueRoofBelowTheCutIsHidden) {
    const HexCoord source(12, 12, 6);
    EXPECT_FALSE(DrawRules::isEffectHidden(&terrain, source, Dir::DIRECTION_2, 63));
    put(source + HexCoord(0, 0, 1), TileTypeRows::GROUND);
    EXPECT_TRUE(DrawRules::isEffectHidden(&terrain, source, Dir::DIRECTION_2, 63));
    EXPECT_FALSE(DrawRules::isEffectHidden(&terrain, source, Dir::DIRECTION_2, 7)) << "the roof is at the cut";
    put(source + HexCoord(0, 0, 1), TileTypeRows::GLASS);
    EXPECT_FALSE(DrawRules::isEffectHidden(&terrain, source, Dir::DIRECTION_2, 63)) << "invisible";
    // From three levels up the line of sight leans one column towards the viewer.
    put(source + HexCoord(0, -1, 3), TileTypeRows::GROUND);
    EXPECT_TRUE(DrawRules::isEffectHidden(&terrain, source, Dir::DIRECTION_2, 63));
}

TEST_F(DrawRulesTest, ALifeBarOfACreatureWithoutHealthIsEmpty) {
    EXPECT_FLOAT_EQ(DrawRules::lifeBarFraction(5, 10), 0.5f);
    EXPECT_FLOAT_EQ(DrawRules::lifeBarFraction(10, 10), 1.0f);
    EXPECT_FLOAT_EQ(DrawRules::lifeBarFraction(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(DrawRules::lifeBarFraction(3, -4), 0.0f);
}

TEST_F(DrawRulesTest, ALifeBarStaysWithinItsFrame) {
    const struct {
        int32_t current;
        int32_t maximum;
        float fraction;
    } cases[] = {
        {15, 10, 1.0f}, {-5, 10, 0.0f}, {2147483647, 1, 1.0f}, {-2147483647 - 1, 1, 0.0f}, {0, 10, 0.0f}, {1, 4, 0.25f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(DrawRules::lifeBarFraction(c.current, c.maximum), c.fraction) << c.current << "/" << c.maximum;
    }
}

} // namespace
