/*
 * Checks how biome definitions are read from text files into a HexBiomeLibrary, numbered, looked
 * up and weighed. Most tests write small files into a temporary folder, load them into a library
 * of their own and compare both the stored properties and the exact text printed. The tile and
 * loot names in those files are resolved through shared libraries, so the shipped data has to be
 * loaded before any test body runs. Id 0 runs through the checks as the answer for an unknown
 * name, and looking it up yields a fallback biome. The last test examines the shared library with
 * the shipped biomes instead of written files.
 */
#include "../TemporaryFolder.h"
#include "ShippedBiomes.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexBiomeLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// library and its ids begin at 1 again.
class HexBiomeLibraryTest : public testing::Test {
protected:
    // The shipped data must come first, because the two tile ids are looked up in the shared tile
    // library. A fatal failure here keeps the test body from running, so no test compares against
    // an id of 0.
    void SetUp() override {
        shipped::loadBiomes();
        grass = HexTileLibrary::getInstance()->getTileId("grass");
        stone = HexTileLibrary::getInstance()->getTileId("stone");
        ASSERT_NE(grass, 0u);
        ASSERT_NE(stone, 0u);
    }

    // Loads the folder into a fresh library and returns what it printed.
    std::string load() {
        // Reports go to standard output, so capturing it lets a test compare the whole text; an
        // empty result means that nothing was reported.
        testing::internal::CaptureStdout();
        library.loadBiomes(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    // Each property line must bring its own line break, because the closing brace is appended
    // directly. Empty lines give a block without keys.
    static std::string block(const std::string& name, const std::string& lines) {
        return name + "\n{\n" + lines + "}\n";
    }

    TemporaryFolder folder;
    HexBiomeLibrary library;
    uint64_t grass = 0;
    uint64_t stone = 0;
};

// b.txt is written first, yet swamp from a.txt gets id 1, so files count in name order. Within
// b.txt, cave gets 2 and desert 3 although desert stands first in the text: there, too, names
// decide.
TEST_F(HexBiomeLibraryTest, IdsFollowFileOrderThenBlockOrder) {
    folder.write("b.txt", block("desert", "") + block("cave", ""));
    folder.write("a.txt", block("swamp", ""));
    EXPECT_EQ(load(), "");
    EXPECT_EQ(library.getBiomeId("swamp"), 1u);
    EXPECT_EQ(library.getBiomeId("cave"), 2u);
    EXPECT_EQ(library.getBiomeId("desert"), 3u);
    EXPECT_EQ(library.getBiomeName(2), "cave");
    EXPECT_EQ(library.getBiomes().size(), 3u);
}

TEST_F(HexBiomeLibraryTest, EntriesAndNumbersAreRead) {
    // The uneven spaces around the commas must be trimmed, and 0.5abc must read as 0.5 because
    // only the leading number counts. INNER_TILE and CONTAINER_LOOT appear twice to show that
    // repeated keys append to a list.
    folder.write("biomes.txt",
                 block("meadow", "    TOP_TILE: grass , 1 , 2\n"
                                 "    INNER_TILE: stone, 1\n"
                                 "    INNER_TILE: dirt, 1\n"
                                 "    SCENERY: stone, t * 2 + h, 3\n"
                                 "    SCENERY_DENSITY: 0.5abc\n"
                                 "    SPAWNER_DENSITY: 0.2\n"
                                 "    DEAD_END_SPAWNER_DENSITY: 0.75\n"
                                 "    MAX_SIZE: 300\n"
                                 "    SURFACE_THREAT_LEVEL: 4\n"
                                 "    CHANCE_WEIGHT: 5\n"
                                 "    LOOT: cave_dead_end_loot\n"
                                 "    CONTAINER_LOOT: dungeon_chest_loot\n"
                                 "    CONTAINER_LOOT: dungeon_armour\n") +
                     block("plain", "    CHANCE_WEIGHT: 2\n"));
    EXPECT_EQ(load(), "");
    const HexBiomeLibrary::BiomeProperties& meadow = library.getBiome(library.getBiomeId("meadow"));
    ASSERT_EQ(meadow.topTiles.size(), 1u);
    EXPECT_EQ(meadow.topTiles[0].tileId, grass);
    EXPECT_EQ(meadow.topTiles[0].formula, "1");
    EXPECT_EQ(meadow.topTiles[0].headroom, 2);
    EXPECT_EQ(meadow.innerTiles.size(), 2u);
    ASSERT_EQ(meadow.scenery.size(), 1u);
    EXPECT_EQ(meadow.scenery[0].headroom, 3);
    EXPECT_EQ(HexBiomeLibrary::getSceneryWeight(meadow.scenery[0], 2, 40), 440000u) << "(2·2 + 40) · 10000";
    EXPECT_DOUBLE_EQ(meadow.sceneryDensity, 0.5);
    EXPECT_DOUBLE_EQ(meadow.spawnerDensity, 0.2);
    EXPECT_DOUBLE_EQ(meadow.deadEndSpawnerDensity, 0.75);
    EXPECT_EQ(meadow.maxSize, 300);
    EXPECT_EQ(meadow.surfaceThreatLevel, 4);
    HexLootLibrary* loots = HexLootLibrary::getInstance();
    // Loot names are stored as ids. An unknown name would have dropped the block with a message,
    // so the empty output above already shows that these names resolved.
    EXPECT_EQ(meadow.loot, loots->getLootId("cave_dead_end_loot"));
    EXPECT_EQ(meadow.containerLoot,
              (std::vector<uint64_t>{loots->getLootId("dungeon_chest_loot"), loots->getLootId("dungeon_armour")}));
    // The sum runs over the loaded biomes: 5 from meadow and 2 from plain.
    EXPECT_EQ(library.getTotalBiomesWeights(), 7);

    // A block without keys loads with empty lists and the defaults.
    const HexBiomeLibrary::BiomeProperties& plain = library.getBiome(library.getBiomeId("plain"));
    EXPECT_TRUE(plain.topTiles.empty() && plain.innerTiles.empty() && plain.scenery.empty());
    EXPECT_EQ(plain.maxSize, 1000000000);
    EXPECT_DOUBLE_EQ(plain.spawnerDensity, 0.01);
    EXPECT_DOUBLE_EQ(plain.deadEndSpawnerDensity, 0.25);
    EXPECT_DOUBLE_EQ(plain.sceneryDensity, 0.05);
    EXPECT_EQ(plain.loot, 0u);
}

TEST_F(HexBiomeLibraryTest, ABadBlockIsReportedAndDroppedWithoutUsingAnId) {
    struct Case {
        std::string line;    // the one line of the bad block
        std::string reason;  // why the one line printed says it was skipped
    };
    const std::string stoi = "stoi: a value is not a number, or out of range.";
    // Each line breaks one rule: a missing formula, an unknown tile or loot name, a formula that
    // is empty or does not parse, or a number that is no number or does not fit an int. The tile
    // message quotes the whole value, "lava, 1", not just the name.
    const std::vector<Case> cases = {
        {"TOP_TILE: grass", "Error: invalid scenery parameters: grass."},
        {"INNER_TILE: lava, 1", "Error: invalid tile name: lava, 1."},
        {"SCENERY: grass, 1 +", "Invalid formula."},
        {"TOP_TILE: grass, abc", "Invalid formula."},
        {"INNER_TILE: grass, 1 +", "Invalid formula."},
        {"SCENERY: grass, , 2", "Invalid formula."},
        {"SCENERY: grass, 1, high", stoi},
        {"MAX_SIZE: huge", stoi},
        {"SCENERY_DENSITY: dense", "stod: a value is not a number, or out of range."},
        {"CHANCE_WEIGHT: 99999999999", stoi},
        {"LOOT: no_such_loot", "Error: invalid loot name: no_such_loot."},
        {"CONTAINER_LOOT: nope", "Error: invalid loot name: nope."},
    };
    for (const Case& c : cases) {
        TemporaryFolder files;
        // The bad block sits between two good ones in both text and name order. If it used up an
        // id, z_last would get 3 instead of 2.
        files.write("biomes.txt", block("a_first", "") + block("bad", "    " + c.line + "\n") + block("z_last", ""));
        HexBiomeLibrary fresh;
        testing::internal::CaptureStdout();
        fresh.loadBiomes(files.path().string());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error. Failed to parse biome bad. " + c.reason + " [HexBiomeLibrary, entry bad of " +
                      files.file("biomes.txt") + "]\n")
            << c.line;
        EXPECT_EQ(fresh.getBiomeId("bad"), 0u) << c.line;
        EXPECT_EQ(fresh.getBiomeId("a_first"), 1u) << c.line;
        EXPECT_EQ(fresh.getBiomeId("z_last"), 2u) << "the good blocks get consecutive ids: " << c.line;
    }
}

TEST_F(HexBiomeLibraryTest, DuplicatesKeepTheFirstAndUnknownKeysAreOnlyReported) {
    folder.write("a.txt", block("marsh", "    TOP_TILE: grass, 1\n    COLOUR: green\n") +
                              block("rocks", "    LOOT: missing\n"));
    folder.write("b.txt", block("marsh", "    TOP_TILE: stone, 1\n") + block("rocks", "    TOP_TILE: stone, 1\n"));
    // The expected text also fixes the order of the reports: those of a.txt come before those of
    // b.txt. An unknown key leaves its block loaded, while a bad loot name or a repeated biome
    // name drops it.
    EXPECT_EQ(load(), "Error. Unknown property COLOUR. [HexBiomeLibrary, entry marsh of " + folder.file("a.txt") +
                          "]\n"
                          "Error. Failed to parse biome rocks. Error: invalid loot name: missing. [HexBiomeLibrary, "
                          "entry rocks of " + folder.file("a.txt") + "]\n"
                          "Error. Duplicate biome_name name marsh. [HexBiomeLibrary, entry marsh of " +
                          folder.file("b.txt") + "]\n");
    EXPECT_EQ(library.getBiome(library.getBiomeId("marsh")).topTiles[0].tileId, grass);
    // The dropped "rocks" of a.txt leaves the name free for b.txt.
    EXPECT_EQ(library.getBiomeId("rocks"), 2u);
}

TEST_F(HexBiomeLibraryTest, UnknownIdsGiveTheFallbackBiome) {
    folder.write("biomes.txt", block("only", ""));
    load();
    // With one biome loaded only id 1 is valid, so these are the id for unknown names, the first
    // id past the end and one far beyond it.
    for (uint64_t id : {uint64_t{0}, uint64_t{2}, uint64_t{99}}) {
        const HexBiomeLibrary::BiomeProperties& fallback = library.getBiome(id);
        ASSERT_EQ(fallback.topTiles.size(), 1u);
        EXPECT_EQ(fallback.topTiles[0].tileId, stone);
        ASSERT_EQ(fallback.innerTiles.size(), 1u);
        EXPECT_EQ(fallback.innerTiles[0].tileId, stone);
        ASSERT_EQ(fallback.scenery.size(), 1u);
        EXPECT_EQ(HexBiomeLibrary::getSceneryWeight(fallback.scenery[0], 5, 40), 0u)
            << "the fallback's scenery has no formula and never weighs";
        EXPECT_EQ(fallback.maxSize, 0);
        EXPECT_EQ(fallback.sceneryDensity, 0);
        EXPECT_EQ(fallback.spawnerDensity, 0);
        EXPECT_EQ(fallback.deadEndSpawnerDensity, 0);
        EXPECT_EQ(fallback.loot, 0u);
        EXPECT_EQ(library.getBiomeName(id), "invalid");
    }
    EXPECT_EQ(library.getBiomeId("nowhere"), 0u);
}

TEST_F(HexBiomeLibraryTest, WeightsAreClampedToUnsignedThirtyTwoBits) {
    struct Case {
        std::string formula;
        uint32_t weight;
    };
    // The weight is the formula's value times 10000, cut to its integer part and kept within the
    // unsigned range. So 0.12345 gives 1234.5 and then 1234, and 0.00005 gives 0.5 and then 0.
    // Negative and undefined results become 0, infinity the maximum.
    const std::vector<Case> cases = {
        {"1", 10000u},
        {"0.00005", 0u},        // below one unit: the integer part
        {"0.12345", 1234u},
        {"-3", 0u},
        {"0/0", 0u},            // not a number
        {"sqrt(-1)", 0u},
        {"1e20", std::numeric_limits<uint32_t>::max()},
        {"1/0", std::numeric_limits<uint32_t>::max()},
        {"h - t", 380000u},
    };
    for (const Case& c : cases) {
        // The definition is parsed directly from its text, with no file or block around it. In the
        // call below t is 2 and h is 40, so "h - t" gives 38 · 10000 = 380000.
        const HexBiomeLibrary::TileDef entry = HexBiomeLibrary::loadSceneryDef("grass, " + c.formula);
        EXPECT_EQ(HexBiomeLibrary::getSceneryWeight(entry, 2, 40), c.weight) << c.formula;
    }
}

TEST_F(HexBiomeLibraryTest, EveryShippedBiomeIsDefined) {
    HexBiomeLibrary* biomes = HexBiomeLibrary::getInstance();
    for (const char* name : {"grassland", "caves", "deep_caves", "dragon_caves", "dark_cathedral",
                             "abandoned_barracks", "abandoned_kitchen", "abandoned_workshop", "collapsed_altar",
                             "orc_village", "small_dragon_lair", "small_dragon_lair_entrance", "snake_lair",
                             "snake_lair_entrance", "spider_lair"}) {
        const uint64_t id = biomes->getBiomeId(name);
        // This has to stop the test: id 0 would yield the fallback biome, whose three lists are
        // not empty, and the checks below would pass for a biome that does not exist.
        ASSERT_NE(id, 0u) << name;
        const HexBiomeLibrary::BiomeProperties& biome = biomes->getBiome(id);
        EXPECT_FALSE(biome.topTiles.empty()) << name;
        EXPECT_FALSE(biome.innerTiles.empty()) << name;
        EXPECT_FALSE(biome.scenery.empty()) << name;
    }
    // The collapsed altar blocks its corridor with these.
    EXPECT_NE(HexTileLibrary::getInstance()->getTileId("bush"), 0u);
    EXPECT_NE(HexTileLibrary::getInstance()->getTileId("boulder"), 0u);
}

} // namespace
