/*
 * Checks the helpers that read and change single columns, the spiral stairs built from them, the
 * random choice of cells and the shapes of rooms. The column tests start from a fresh flat
 * terrain, put stone where a floor or ceiling is needed and read the tiles back. Where a helper
 * draws random numbers, the test seeds the sequence, makes the same draws itself, seeds again and
 * compares. The room tests work on plain sets of cells and need no filled terrain.
 */
#include "HexTerrainExposed.h"
#include "ShippedBiomes.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

using namespace HexTerrainGeneratorUtility;

// A flat terrain of 10 x 10 columns: dirt at 0, grass at 1, air above.
class HexTerrainGeneratorUtilityTest : public testing::Test {
protected:
    void SetUp() override {
        shipped::loadBiomes();
        terrain.generateFlatTerrain();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        air = tiles->getTileId("air");
        grass = tiles->getTileId("grass");
        stone = tiles->getTileId("stone");
        dirt = tiles->getTileId("dirt");
    }

    uint64_t typeAt(int q, int r, int z) { return terrain.getTile(HexCoord(q, r, z)).getTypeId(); }

    // Fills the column with stone from level 0 up to and including top.
    void raise(int q, int r, int top) {
        for (int z = 0; z <= top; ++z) setTile(&terrain, HexCoord(q, r, z), stone);
    }

    HexTerrainExposed terrain{10};
    uint64_t air = 0, grass = 0, stone = 0, dirt = 0;
};

TEST_F(HexTerrainGeneratorUtilityTest, WritesOutsideTheColumnOrGridAreSkipped) {
    // Level 63 is the topmost of the 64 and can still be written; the list below begins with 64,
    // the first one past it.
    setTile(&terrain, HexCoord(2, 2, 63), stone);
    EXPECT_EQ(typeAt(2, 2, 63), stone);
    for (const HexCoord& outside : {HexCoord(2, 2, 64), HexCoord(2, 2, -1), HexCoord(10, 2, 5), HexCoord(-1, 0, 5)}) {
        setTile(&terrain, outside, stone); // no crash, no write
    }
    EXPECT_EQ(typeAt(2, 2, 62), air);
    HexColumn& column = terrain.getColumn(HexCoord2d(3, 3));
    // This overload is given the column, so only the level can be out of range here. The write at
    // 5 shows that the skipped ones leave the column usable.
    setTile(column, 64, stone);
    setTile(column, -1, stone);
    setTile(column, 5, stone);
    EXPECT_EQ(typeAt(3, 3, 5), stone);
}

TEST_F(HexTerrainGeneratorUtilityTest, PassableAndWalkableHeights) {
    // The result is the first blocked level at or above the cell, not a distance. The grass at 1
    // blocks itself, so the headroom, result minus level, is 0.
    EXPECT_EQ(getPassableHeight(HexCoord(1, 1, 1), &terrain), 1) << "the cell's own tile blocks: headroom 0";
    EXPECT_EQ(getPassableHeight(HexCoord(1, 1, 2), &terrain), 64) << "air to the top";
    // A start above the column is answered with 64 as well, the value for nothing in the way, so
    // no level past the top is read.
    EXPECT_EQ(getPassableHeight(HexCoord(1, 1, 70), &terrain), 64);
    setTile(&terrain, HexCoord(1, 1, 6), stone);
    EXPECT_EQ(getPassableHeight(HexCoord(1, 1, 2), &terrain), 6);
    // Finds the next floor at or above the cell: from the dirt at 0 that is the grass at 1, from
    // the air at 2 the stone at 6. From 7 no floor is left, which gives 64.
    EXPECT_EQ(getWalkableHeight(HexCoord(1, 1, 0), &terrain), 1);
    EXPECT_EQ(getWalkableHeight(HexCoord(1, 1, 2), &terrain), 6);
    EXPECT_EQ(getWalkableHeight(HexCoord(1, 1, 7), &terrain), 64);
}

TEST_F(HexTerrainGeneratorUtilityTest, DiggingAndRaisingColumns) {
    raise(4, 4, 10);
    // The cell itself counts, so 5 levels from 8 are 8 to 12. Stone reached only to 10; the last
    // two were air and stay so.
    digColumn(HexCoord(4, 4, 8), 5, &terrain);
    EXPECT_EQ(typeAt(4, 4, 7), stone);
    for (int z = 8; z <= 12; ++z) EXPECT_EQ(typeAt(4, 4, z), air) << z;
    digColumn(HexCoord(4, 4, 60), 10, &terrain); // runs past the top: no harm
    // A count of 0 digs nothing, not even the cell itself, so the stone at level 0 remains.
    digColumn(HexCoord(4, 4, 0), 0, &terrain);
    EXPECT_EQ(typeAt(4, 4, 0), stone);

    generateColumnOnLocation(HexCoord(5, 5, 1), 1, &terrain);
    EXPECT_EQ(typeAt(5, 5, 2), air) << "a count of 1 rewrites the cell only";
    generateColumnOnLocation(HexCoord(5, 5, 1), 4, &terrain);
    for (int z = 1; z <= 4; ++z) EXPECT_EQ(typeAt(5, 5, z), grass) << z;
    EXPECT_EQ(typeAt(5, 5, 5), air);
}

TEST_F(HexTerrainGeneratorUtilityTest, SpiralStairLocationNeedsAFloorWithinSixLevels) {
    EXPECT_EQ(checkValidSpiralStairLocation(HexCoord(5, 5, 0), &terrain), 0) << "dirt under grass is not walkable";
    EXPECT_EQ(checkValidSpiralStairLocation(HexCoord(5, 5, 1), &terrain), 0) << "nothing above within 6 levels";
    setTile(&terrain, HexCoord(5, 5, 4), stone);
    // The result is the rise to the next floor: 4 - 1 = 3.
    EXPECT_EQ(checkValidSpiralStairLocation(HexCoord(5, 5, 1), &terrain), 3);
    // The lower stone has to be taken away first, since the nearest floor above decides and 4
    // would hide the one at 8.
    setTile(&terrain, HexCoord(5, 5, 4), air);
    setTile(&terrain, HexCoord(5, 5, 8), stone);
    EXPECT_EQ(checkValidSpiralStairLocation(HexCoord(5, 5, 1), &terrain), 0) << "a floor 7 levels up";
    // Without a floor above, the top of the column at 64 takes its place: 64 - 59 = 5 lies within
    // six levels, whereas 64 - 1 = 63 from the plain ground gave 0.
    raise(6, 6, 59);
    EXPECT_EQ(checkValidSpiralStairLocation(HexCoord(6, 6, 59), &terrain), 5) << "no floor above: 64 - level";
}

TEST_F(HexTerrainGeneratorUtilityTest, SpiralStairsOfRiseThreeWindAroundTheCentre) {
    // Solid stone up to 10 with a floor cut at 4: the stair climbs from the
    // floor at 1 (the centre's grass) to the stone at 4.
    const HexCoord centre(5, 5, 1);
    const std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, HexCoord2d(5, 5));
    // The ring is stone well above the stair, so that level 8 can show where the digging ends. On
    // the flat terrain it would have been air already.
    for (const HexCoord2d& column : ring) raise(column.q, column.r, 10);
    // Leaves a single stone at 4 over the centre, the floor that the stair of rise 3 leads up to.
    for (int z = 2; z <= 10; ++z) setTile(&terrain, HexCoord(5, 5, z), z == 4 ? stone : air);
    ASSERT_EQ(checkValidSpiralStairLocation(centre, &terrain), 3);

    // Repeats the two draws of the stair in their order: the step of the ring to start with, then
    // the sense of turning, where 0 means reversed.
    HexRandom::seed(99);
    const int32_t turns = HexRandom::getUniformInt(0, 5);
    const bool reversed = HexRandom::getUniformInt(0, 1) == 0;
    // The ring is rotated before it is reversed, and the order matters: with 2 turns a b c d e f
    // becomes c d e f a b, and reversed b a f e d c.
    std::vector<HexCoord2d> order = ring;
    std::rotate(order.begin(), order.begin() + turns, order.end());
    if (reversed) std::reverse(order.begin(), order.end());

    HexRandom::seed(99);
    generateSpiralStairsOnLocation(centre, &terrain);
    // The shaft is cleared from 2 to 7, that is rise + 3 = 6 levels, so the stone at 4 has to be
    // gone as well.
    for (int z = 2; z <= 7; ++z) EXPECT_EQ(typeAt(5, 5, z), air) << "the shaft over the centre at " << z;
    EXPECT_EQ(typeAt(5, 5, 8), air) << "was air already";
    for (std::size_t i = 0; i < order.size(); ++i) {
        const HexCoord2d& column = order[i];
        // Step i + 1 (of 3) stands i levels above the floor at 1.
        const int top = i < 3 ? 1 + static_cast<int>(i) : 1;
        // The first three columns end at 1, 2 and 3, the last one step below the floor at 4. For
        // the first, and for the three without a step, this loop is empty.
        for (int z = 2; z <= top; ++z) EXPECT_EQ(typeAt(column.q, column.r, z), stone) << i << " at " << z;
        for (int z = top + 1; z <= 7; ++z) EXPECT_EQ(typeAt(column.q, column.r, z), air) << i << " at " << z;
        EXPECT_EQ(typeAt(column.q, column.r, 8), stone) << "dug rise + 3 = 6 levels only";
    }
}

TEST_F(HexTerrainGeneratorUtilityTest, RandomGlobalCoordsDrawQThenRThenLevel) {
    HexRandom::seed(5);
    std::vector<HexCoord> expected;
    for (int i = 0; i < 320; ++i) { // 10 · 10 · 64 · 0.05
        // Each draw is a statement of its own. As arguments of one call they could be made in any
        // order, and the expected cells would depend on the compiler.
        const int32_t q = HexRandom::getUniformInt(0, 9);
        const int32_t r = HexRandom::getUniformInt(0, 9);
        const int32_t z = HexRandom::getUniformInt(0, 63);
        expected.emplace_back(q, r, z);
    }
    HexRandom::seed(5);
    EXPECT_EQ(generateRandomGlobalCoords(&terrain, 0.05), expected);
    EXPECT_TRUE(generateRandomGlobalCoords(&terrain, 0).empty());
}

TEST_F(HexTerrainGeneratorUtilityTest, RandomGlobalCellsAreTheListReadBackAfterAllItsDraws) {
    HexRandom::seed(9);
    const std::vector<HexCoord> listed = generateRandomGlobalCoords(&terrain, 0.05);
    // One more draw after the list marks where the sequence stands once all its cells are drawn.
    const int32_t next = HexRandom::getUniformInt(0, 999);

    HexRandom::seed(9);
    HexRandomCells cells = drawRandomGlobalCells(&terrain, 0.05);
    ASSERT_EQ(cells.getRemaining(), listed.size());
    // The sequence already stands past the whole list.
    EXPECT_EQ(HexRandom::getUniformInt(0, 999), next);
    // The cells are read after a further draw has moved the shared sequence on. That they still
    // equal the list shows that reading does not depend on the sequence's current state.
    std::vector<HexCoord> read;
    while (cells.getRemaining() > 0) read.push_back(cells.next());
    EXPECT_EQ(read, listed);
    EXPECT_EQ(drawRandomGlobalCells(&terrain, 0).getRemaining(), 0u);
}

TEST(HexRoomGeneratorTest, ShapesAlongADirection) {
    const HexCoord start(10, 10, 7);
    const std::set<HexCoord> disc = HexRoomGenerator::generateRoomShape(start, HexCoord2d::DIRECTION_1, 1, 1);
    // A radius of 1 gives the centre and its 6 neighbours.
    EXPECT_EQ(disc.size(), 7u);
    const std::set<HexCoord> corridor = HexRoomGenerator::generateRoomShape(start, HexCoord2d::DIRECTION_1, 1, 3);
    EXPECT_EQ(corridor.size(), 13u) << "7 for the first disc and 3 for each further centre";
    // The three centres are 10, 11 and 12 in q; 13 belongs only to the disc around the last one.
    EXPECT_TRUE(corridor.contains(HexCoord(12, 10, 7)));
    EXPECT_TRUE(corridor.contains(HexCoord(13, 10, 7)));
    for (const HexCoord& cell : corridor) EXPECT_EQ(cell.z, 7);
    // With radius 0 each disc is its centre alone, so the 4 cells are the centres themselves, one
    // step in r apart. A length of 0 has no centre and gives an empty set, whatever the radius.
    const std::set<HexCoord> line = HexRoomGenerator::generateRoomShape(start, HexCoord2d::DIRECTION_2, 0, 4);
    EXPECT_EQ(line, (std::set<HexCoord>{{10, 10, 7}, {10, 11, 7}, {10, 12, 7}, {10, 13, 7}}));
    EXPECT_TRUE(HexRoomGenerator::generateRoomShape(start, HexCoord2d::DIRECTION_2, 2, 0).empty());
}

TEST(HexRoomGeneratorTest, ShapesAlongAnAngle) {
    const HexCoord start(20, 20, 3);
    EXPECT_TRUE(HexRoomGenerator::generateRoomShape(start, 0.3, 2, 0).empty());
    const std::set<HexCoord> line = HexRoomGenerator::generateRoomShape(start, std::numbers::pi / 2, 0, 6);
    EXPECT_FALSE(line.empty());
    // Neighbouring centres can fall into the same cell, which the set holds only once, so there is
    // an upper limit here and no exact count.
    EXPECT_LE(line.size(), 12u) << "at most one cell per centre";
    EXPECT_TRUE(line.contains(start));
    for (const HexCoord& cell : line) {
        EXPECT_EQ(cell.z, 3);
        EXPECT_LT(cell.getDistance2d(start), 6) << "stops short of the end point";
    }
    // Same angle and length with radius 1: each disc contains its centre, so the wide room has to
    // include the whole line.
    const std::set<HexCoord> wide = HexRoomGenerator::generateRoomShape(start, std::numbers::pi / 2, 1, 6);
    EXPECT_GT(wide.size(), line.size());
    for (const HexCoord& cell : line) EXPECT_TRUE(wide.contains(cell));
}

TEST(HexRoomGeneratorTest, AreasInBounds) {
    HexTerrainExposed terrain(10);
    EXPECT_TRUE(HexRoomGenerator::isAreaInBounds({}, &terrain));
    // The two opposite corners are still inside: the last column is 9 and the last level 63.
    EXPECT_TRUE(HexRoomGenerator::isAreaInBounds({{0, 0, 0}, {9, 9, 63}}, &terrain));
    for (const HexCoord& outside : {HexCoord(0, 0, 64), HexCoord(10, 0, 1), HexCoord(0, 10, 1), HexCoord(-1, 0, 1),
                                    HexCoord(0, 0, -1)}) {
        // The cell at (1, 1, 1) is inside, so a single cell outside has to be enough to reject the
        // whole area.
        EXPECT_FALSE(HexRoomGenerator::isAreaInBounds({{1, 1, 1}, outside}, &terrain)) << outside;
    }
}

} // namespace
