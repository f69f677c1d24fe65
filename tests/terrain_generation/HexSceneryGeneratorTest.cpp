/*
 * Checks which scenery tile is placed one level above given ground cells and how many random draws
 * that costs. The tests fill a small flat terrain, run the generator with biomes whose weights are
 * known and read the cell above the ground. Draw counts are checked by replay: seed, make the
 * expected draws, note the next value, then seed again, run the generator and compare. The random
 * sequence is shared, so a test has to seed it right before each of the two runs.
 */
#include "../TemporaryFolder.h"
#include "HexTerrainExposed.h"
#include "ShippedBiomes.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexSceneryGenerator.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A flat terrain of 8 x 8 columns (grass floor at level 1, air from 2) and
// test biomes added to the process-wide library under names of their own.
class HexSceneryGeneratorTest : public testing::Test {
protected:
    // The biome library outlives a single test, while the terrain belongs to one fixture object.
    // So the biomes are added once and the terrain is filled anew for every test.
    void SetUp() override {
        shipped::loadBiomes();
        // A static local is initialised on the first pass only, so the lambda writes and loads the
        // test biomes once per process, however many tests run.
        static const bool added = [] {
            TemporaryFolder folder;
            folder.write("test_biomes.txt",
                         "test_first_wins\n{\n    SCENERY: flowers, 1\n    SCENERY: rubble, 0\n"
                         "    SCENERY_DENSITY: 1\n}\n"
                         "test_by_threat\n{\n    SCENERY: flowers, t\n    SCENERY: rubble, 10 - t\n    SCENERY_DENSITY: 1\n}\n"
                         "test_never\n{\n    SCENERY: flowers, -1\n    SCENERY: rubble, h - 100\n    SCENERY_DENSITY: 1\n}\n"
                         "test_tall\n{\n    SCENERY: tree, 1, 3\n    SCENERY_DENSITY: 1\n}\n"
                         "test_sparse\n{\n    SCENERY: flowers, 1\n    SCENERY_DENSITY: 0\n}\n");
            // The load has to print nothing. A message about one of the test biomes would fail
            // here, before a test trips over a missing or half-read biome.
            testing::internal::CaptureStdout();
            HexBiomeLibrary::getInstance()->loadBiomeFile(folder.file("test_biomes.txt"));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            return true;
        }();
        (void)added;
        terrain.generateFlatTerrain();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        air = tiles->getTileId("air");
        flowers = tiles->getTileId("flowers");
        rubble = tiles->getTileId("rubble");
        tree = tiles->getTileId("tree");
        stone = tiles->getTileId("stone");
    }

    // An unknown name gives id 0, which the generator accepts and treats as a biome of density 0.
    // Without this check a misspelt name would look like a biome that places nothing.
    static uint64_t biome(const std::string& name) {
        const uint64_t id = HexBiomeLibrary::getInstance()->getBiomeId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    uint64_t typeAt(const HexCoord& cell) { return terrain.getTile(cell).getTypeId(); }

    // The state of the random sequence, as the next value it gives.
    static uint32_t nextDraw() { return HexRandom::getUniformUint(0, 1000000); }

    HexTerrainExposed terrain{8};
    uint64_t air = 0, flowers = 0, rubble = 0, tree = 0, stone = 0;
};

TEST_F(HexSceneryGeneratorTest, AConstantWeightAlwaysWinsWithOneDrawPerPlacement) {
    // The threats 0 and 5 differ on purpose: both weights of test_first_wins are constants, so the
    // threat must change neither the tile nor the number of draws.
    const std::map<HexCoord, int> ground = {{{1, 1, 1}, 0}, {{2, 3, 1}, 5}};
    // Expected: per entry one double, then one draw of the weighted choice.
    HexRandom::seed(3);
    // Weight 1 counts as 10000 and weight 0 as nothing, so the choice draws from 0 to 9999 and
    // each value falls to the flowers. The first double of each pair is the density test.
    HexRandom::getUniformDouble(0, 1);
    HexRandom::getUniformUint(0, 9999);
    HexRandom::getUniformDouble(0, 1);
    HexRandom::getUniformUint(0, 9999);
    const uint32_t after = nextDraw();

    HexRandom::seed(3);
    HexSceneryGenerator::generateSceneryOnRegion(ground, biome("test_first_wins"), &terrain);
    EXPECT_EQ(nextDraw(), after);
    EXPECT_EQ(typeAt({1, 1, 2}), flowers);
    EXPECT_EQ(typeAt({2, 3, 2}), flowers);
}

TEST_F(HexSceneryGeneratorTest, WeightsFollowTheFormulasAtTheThreat) {
    // At threat 2 the weights are 20000 and 80000: draws below 20000 take
    // the first entry. Seeds are tried until both sides have been seen.
    bool sawFirst = false, sawSecond = false;
    const HexCoord cell(4, 4, 2);
    for (uint32_t seed = 1; seed < 100 && !(sawFirst && sawSecond); ++seed) {
        HexRandom::seed(seed);
        HexRandom::getUniformDouble(0, 1); // the density test, passed at density 1
        // The same draw the generator will make for its choice: the weights 20000 and 80000 add up
        // to 100000, hence the range 0 to 99999.
        const uint32_t draw = HexRandom::getUniformUint(0, 99999);
        // The tile placed under the previous seed has to go, because only an air cell takes
        // scenery. Left in place, it would be read as this seed's result.
        HexTerrainGeneratorUtility::setTile(&terrain, cell, air);
        HexRandom::seed(seed);
        HexSceneryGenerator::generateSceneryOnRegion({{{4, 4, 1}, 2}}, biome("test_by_threat"), &terrain);
        // The limit belongs to the second entry: 19999 still gives flowers, 20000 gives rubble.
        const bool first = draw < 20000;
        EXPECT_EQ(typeAt(cell), first ? flowers : rubble) << seed;
        (first ? sawFirst : sawSecond) = true;
    }
    EXPECT_TRUE(sawFirst && sawSecond);
}

TEST_F(HexSceneryGeneratorTest, NoWeightMeansNoTileAndNoDraw) {
    const std::map<HexCoord, int> ground = {{{1, 1, 1}, 3}};
    HexRandom::seed(8);
    // Only the density double is expected. With no entry of positive weight there is nothing to
    // choose from, so the weighted draw must not happen either.
    HexRandom::getUniformDouble(0, 1);
    const uint32_t after = nextDraw();
    HexRandom::seed(8);
    HexSceneryGenerator::generateSceneryOnRegion(ground, biome("test_never"), &terrain);
    EXPECT_EQ(nextDraw(), after);
    EXPECT_EQ(typeAt({1, 1, 2}), air);
}

TEST_F(HexSceneryGeneratorTest, OnlyTheAirJustAboveAFloorQualifies) {
    HexTerrainGeneratorUtility::setTile(&terrain, HexCoord(5, 5, 2), stone); // a rock on the floor
    struct Case {
        HexCoord ground; // the map entry; the tried cell is one level up
        const char* what;
    };
    // The tried cells are, in order, level 0, the grass at 1, air at 3 with air below it, and the
    // rock at 2. Each costs its density double but no weighted draw, so the cell is judged between
    // the two.
    const std::vector<Case> cases = {
        {{1, 1, -1}, "a location at level 0"},
        {{2, 2, 0}, "a location inside the ground (the grass itself)"},
        {{3, 3, 2}, "a location two levels above the floor"},
        {{5, 5, 1}, "a location that is itself walkable (the rock)"},
    };
    for (const Case& c : cases) {
        const std::map<HexCoord, int> ground = {{c.ground, 0}};
        HexRandom::seed(11);
        HexRandom::getUniformDouble(0, 1);
        const uint32_t after = nextDraw();
        HexRandom::seed(11);
        HexSceneryGenerator::generateSceneryOnRegion(ground, biome("test_first_wins"), &terrain);
        EXPECT_EQ(nextDraw(), after) << c.what;
        const HexCoord tried(c.ground.q, c.ground.r, c.ground.z + 1);
        EXPECT_NE(typeAt(tried), flowers) << c.what;
    }
}

TEST_F(HexSceneryGeneratorTest, HeadroomIsNeededAboveTheCell) {
    // The tree of test_tall asks for 3 free levels, counted from the cell it stands in. Stone at 4
    // leaves only 2 and 3, stone at 5 leaves 2, 3 and 4, so just the second column gets its tree.
    HexTerrainGeneratorUtility::setTile(&terrain, HexCoord(2, 2, 4), stone); // two free levels above the floor
    HexTerrainGeneratorUtility::setTile(&terrain, HexCoord(3, 3, 5), stone); // three free levels
    HexRandom::seed(4);
    HexSceneryGenerator::generateSceneryOnRegion({{{2, 2, 1}, 0}, {{3, 3, 1}, 0}}, biome("test_tall"), &terrain);
    EXPECT_EQ(typeAt({2, 2, 2}), air);
    EXPECT_EQ(typeAt({3, 3, 2}), tree);
}

TEST_F(HexSceneryGeneratorTest, RegionDrawsOneDoublePerEntryWhateverTheDensity) {
    HexRandom::seed(21);
    const uint32_t untouched = nextDraw();
    HexRandom::seed(21);
    HexSceneryGenerator::generateSceneryOnRegion({}, biome("test_first_wins"), &terrain);
    EXPECT_EQ(nextDraw(), untouched) << "an empty map draws nothing";

    // At density 0 no entry can pass, yet each still takes its double. Three entries move the
    // sequence by three draws, so the density has no influence on the count.
    HexRandom::seed(21);
    for (int i = 0; i < 3; ++i) HexRandom::getUniformDouble(0, 1);
    const uint32_t afterThree = nextDraw();
    HexRandom::seed(21);
    HexSceneryGenerator::generateSceneryOnRegion({{{1, 1, 1}, 0}, {{1, 2, 1}, 0}, {{1, 3, 1}, 0}}, biome("test_sparse"),
                                                 &terrain);
    EXPECT_EQ(nextDraw(), afterThree);
    EXPECT_EQ(typeAt({1, 1, 2}), air);

    // An id without a biome: the fallback's density 0, so nothing placed.
    HexRandom::seed(21);
    HexSceneryGenerator::generateSceneryOnRegion({{{1, 1, 1}, 0}, {{1, 2, 1}, 0}, {{1, 3, 1}, 0}}, 0, &terrain);
    EXPECT_EQ(nextDraw(), afterThree);
}

TEST_F(HexSceneryGeneratorTest, SurfacePassTriesRandomCellsWithTheGrassland) {
    HexRandom::seed(17);
    HexSceneryGenerator::generateScenery(&terrain);
    // 8 · 8 · 64 · 0.05 = 204 cells, about one in 64 of them just above the
    // floor; whatever is placed stands at level 2 and comes from the grassland.
    int placed = 0;
    // From level 3 up the cells must stay air, since what lies below them is no floor. Only level
    // 2, just above the grass, may hold scenery.
    for (int q = 0; q < 8; ++q) {
        for (int r = 0; r < 8; ++r) {
            for (int z = 3; z < 64; ++z) ASSERT_EQ(typeAt({q, r, z}), air);
            if (typeAt({q, r, 2}) != air) ++placed;
        }
    }
    // About 204 / 64, or 3, tries reach level 2. Columns are counted, so a cell tried twice counts
    // once, and a try may also place nothing; the limits leave room for both.
    EXPECT_GE(placed, 1);
    EXPECT_LE(placed, 10);
}

} // namespace
