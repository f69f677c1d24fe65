// Spawn definitions: reading the files (and skipping bad blocks with their
// diagnostic), grouping by biome, and choosing a definition by relative threat.
#include "../terrain_generation/ShippedBiomes.h"
#include "ShippedCreatureTypes.h"
#include "HexDefinitionLibrary.h"
#include "TemporaryFolder.h"
#include "TickHandler.h"
#include "creatures/HexSpawnLibrary.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using Spawn = HexSpawnLibrary::SpawnProperties;

// Fixture with a spawn library of its own, filled from a temporary folder. Spawn blocks name
// biomes and creatures, so the shared libraries for both are loaded before any block is read.
class HexSpawnLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        shipped::loadBiomes();
        loadShippedCreatureTypes();
        TickHandler::getInstance()->setTick(42);
    }
    // Loads the files into the test's own library; returns what it printed.
    std::string load(const std::vector<std::pair<std::string, std::string>>& files) {
        // Files stay in the folder until the test ends, so a second call would read the earlier
        // ones again.
        for (const auto& [name, text] : files) folder.write(name, text);
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }
    // An unknown name gives 0, which is also the key for definitions without a biome, so tests on
    // named biomes check for it first.
    static uint64_t biome(const std::string& name) { return HexBiomeLibrary::getInstance()->getBiomeId(name); }
    static uint64_t creature(const std::string& name) {
        return HexCreatureLibrary::getInstance()->getCreatureId(name);
    }
    // A block of one biome and threat level whose MAX_CREATURES tags it.
    static std::string block(const std::string& name, const std::string& biomeName, int threat, int tag) {
        // The tag is a number the test can read back as maxCreatures, which tells apart two
        // definitions of the same biome and level.
        return name + "\n{\n    BIOME: " + biomeName + "\n    THREAT_LEVEL: " + std::to_string(threat) +
               "\n    CREATURE: goblin, 1\n    MAX_CREATURES: " + std::to_string(tag) + "\n}\n";
    }

    TemporaryFolder folder;
    HexSpawnLibrary library;
};

TEST_F(HexSpawnLibraryTest, KeysFillADefinitionAndBadBlocksAreSkippedWithTheirMessage) {
    // Two of these blocks load: a_good and h_no_biome. Each of the others breaks one rule and must
    // vanish as a whole, even when its biome line is fine. The last one reuses a name and is
    // reported as a duplicate, although the first block of that name had failed.
    const std::string out = load({{"a.txt",
                                   "a_good\n{\n    BIOME: caves\n    CREATURE: goblin, 3\n    CREATURE: skeleton, 1\n"
                                   "    THREAT_LEVEL: 2\n    THREAT_LEVEL: 7\n    MAX_CREATURES: 4\n"
                                   "    MAX_POPULATION: 20\n    SPAWN_DELAY: 300\n}\n"
                                   "b_no_comma\n{\n    BIOME: caves\n    CREATURE: goblin 3\n}\n"
                                   "c_two_commas\n{\n    BIOME: caves\n    CREATURE: goblin, 3, 4\n}\n"
                                   "d_bad_weight\n{\n    BIOME: caves\n    CREATURE: dragon, many\n}\n"
                                   "e_unknown_type\n{\n    BIOME: caves\n    CREATURE: dragon, 2\n}\n"
                                   "f_bad_biome\n{\n    BIOME: moon\n    CREATURE: goblin, 2\n}\n"
                                   "g_big\n{\n    BIOME: caves\n    SPAWN_DELAY: 99999999999\n}\n"
                                   "h_no_biome\n{\n    CREATURE: goblin, 2\n    SPAWN_DELAY: 12 ticks\n}\n"
                                   "i_lower_case\n{\n    BIOME: caves\n    max_creatures: 9\n}\n"
                                   "b_no_comma\n{\n    BIOME: caves\n}\n"}});
    // One line each, the library's message first; no trace prefix.
    const std::string a = "Error. Failed to parse spawn %s. %s [HexSpawnLibrary, entry %s of " + folder.file("a.txt") +
                          "]\n";
    // The text has three gaps, for entry, reason and entry again. The inner call fills the first
    // two and the outer call the last.
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return HexDefinitionLibrary::formatMessage(HexDefinitionLibrary::formatMessage(a, entry, reason), entry);
    };
    const std::string stoi = "stoi: a value is not a number, or out of range.";
    // The whole output is compared, so the absence of a line for h_no_biome also proves that "12
    // ticks" was accepted.
    EXPECT_EQ(out, line("b_no_comma", "Error: invalid spawn parameters: goblin 3.") +
                       line("c_two_commas", "Error: invalid spawn parameters: goblin, 3, 4.") +
                       line("d_bad_weight", stoi) +
                       line("e_unknown_type", "Error: invalid spawn parameters: dragon, 2.") +
                       line("f_bad_biome", "Error: invalid biome name: moon.") + line("g_big", stoi) +
                       line("i_lower_case", "Error. Unknown property max_creatures.") +
                       "Error. Duplicate spawn name b_no_comma. [HexSpawnLibrary, entry b_no_comma of " +
                       folder.file("a.txt") + "]\n");

    ASSERT_EQ(library.getAllSpawns().size(), 2u) << "caves and the blocks without a biome";
    const std::vector<Spawn>& caves = library.getAllSpawns().at(biome("caves"));
    ASSERT_EQ(caves.size(), 1u);
    const Spawn& good = caves.front();
    // The pairs hold the weight first and the type second, the reverse of the order in the file.
    EXPECT_EQ(good.creatures, (std::vector<HexCreatureManager::SpawnDef>{{3, creature("goblin")},
                                                                          {1, creature("skeleton")}}));
    EXPECT_EQ(good.threatLevel, 7) << "the last line of a repeated key";
    EXPECT_EQ(good.maxCreatures, 4) << "a lower-case key is ignored";
    EXPECT_EQ(good.maxPopulation, 20);
    EXPECT_EQ(good.spawnDelay, 300);
    EXPECT_EQ(good.biomeId, biome("caves"));
    // Definitions without a BIOME line are kept under key 0.
    const Spawn& unplaced = library.getAllSpawns().at(0).front();
    EXPECT_EQ(unplaced.spawnDelay, 12) << "digits first, the rest ignored";
    EXPECT_EQ(unplaced.maxCreatures, 0) << "unset keys stay 0";
}

TEST_F(HexSpawnLibraryTest, FilesOfOneBiomeJoinByDescendingThreatAndAFailedFolderKeepsTheLibrary) {
    // Levels 1 and 10 come from one file and 5 from the other. The joined list has to run 10, 5,
    // 1, since choosing by threat depends on this order.
    load({{"b.txt", block("x", "caves", 1, 1) + block("y", "caves", 10, 2)},
          {"a.txt", block("z", "caves", 5, 3) + block("w", "deep_caves", 4, 4)}});
    std::vector<int32_t> levels;
    for (const Spawn& spawn : library.getAllSpawns().at(biome("caves"))) levels.push_back(spawn.threatLevel);
    EXPECT_EQ(levels, (std::vector<int32_t>{10, 5, 1}));
    EXPECT_EQ(library.getAllSpawns().at(biome("deep_caves")).size(), 1u);

    // The folder does not exist, so the load throws. The three caves definitions must survive,
    // which means that the old content is not cleared before the new one has been read.
    EXPECT_ANY_THROW(library.loadFolder(folder.path().string() + "/missing"));
    EXPECT_EQ(library.getAllSpawns().at(biome("caves")).size(), 3u) << "left as it was";
}

TEST_F(HexSpawnLibraryTest, TheHighestLevelNotAboveTheTargetWinsAndEqualLevelsCostOneDraw) {
    // The target is the threat times the highest level, here 10. A threat of 0.75 gives 7.5 and so
    // level 5, and 0.5 gives exactly 5, which still counts.
    load({{"a.txt", block("a", "caves", 10, 10) + block("b", "caves", 5, 51) + block("c", "caves", 5, 52) +
                        block("d", "caves", 1, 1)}});
    const uint64_t caves = biome("caves");
    struct Case {
        double threat;
        int32_t level;
        bool draws;
    };
    // A target below all levels, such as 0.05 times 10, falls back to the lowest one. So do
    // negative threats, NaN and huge values: 1e9 times 10 no longer fits a 32-bit integer and
    // gives level 1, not 10.
    const std::vector<Case> cases = {
        {1.0, 10, false}, {0.75, 5, true}, {0.5, 5, true}, {0.1, 1, false}, {0.05, 1, false}, {-2.0, 1, false},
        {std::numeric_limits<double>::quiet_NaN(), 1, false}, {1e300, 1, false}, {1e9, 1, false},
    };
    for (const Case& c : cases) {
        HexRandom::seed(3);
        const Spawn& chosen = library.getSpawn(c.threat, caves);
        EXPECT_EQ(chosen.threatLevel, c.level) << c.threat;
        // This draw reveals how many numbers getSpawn used up. After seeding again, the same value
        // comes only if the same number of draws went before it.
        const int32_t next = HexRandom::getUniformInt(0, 1000000);
        HexRandom::seed(3);
        if (c.draws) {
            const int32_t offset = HexRandom::getUniformInt(0, 1);
            // The two level-5 definitions come in an unspecified order; the
            // draw picks the one at that offset of the run.
            const std::vector<Spawn>& list = library.getAllSpawns().at(caves);
            // The list is ordered 10, 5, 5, 1, so the run of equal levels starts at index 1 and an
            // offset of 0 or 1 stays inside it. Addresses are compared because getSpawn returns a
            // reference into this list.
            EXPECT_EQ(&chosen, &list[1 + static_cast<std::size_t>(offset)]) << c.threat;
        }
        EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), next) << c.threat << (c.draws ? " draws once" : " draws nothing");
    }
    // Both level-5 definitions come up.
    std::set<int32_t> seen;
    // The target is 6, so each call draws between the two level-5 definitions; forty calls are
    // ample for both to appear.
    for (int i = 0; i < 40; ++i) seen.insert(library.getSpawn(0.6, caves).maxCreatures);
    EXPECT_EQ(seen, (std::set<int32_t>{51, 52}));

    // The biome exists but no block here names it. The answer is the shared empty definition,
    // recognised by its address, so callers get a valid reference even then.
    const Spawn& none = library.getSpawn(1.0, biome("dragon_caves"));
    EXPECT_EQ(&none, &HexSpawnLibrary::getEmptySpawn());
    EXPECT_TRUE(none.creatures.empty());
    EXPECT_EQ(none.maxCreatures, 0);
}

TEST_F(HexSpawnLibraryTest, ABiomeWhoseHighestLevelIsZeroAlwaysGivesALevelZeroDefinition) {
    // With a highest level of 0 the target is 0 for every finite threat, so the definition at
    // level -3 is never reached.
    load({{"a.txt", block("a", "caves", 0, 1) + block("b", "caves", -3, 2)}});
    for (double threat : {0.0, 0.5, 1.0, -4.0, 1e6}) {
        EXPECT_EQ(library.getSpawn(threat, biome("caves")).threatLevel, 0) << threat;
    }
}

TEST_F(HexSpawnLibraryTest, TheShippedDefinitionsLoadCleanlyAndCoverEveryBiome) {
    // The library is given nothing but a program path, so it has to find the shipped data from
    // there. The string is not const because argv needs writable characters, and it must outlive
    // the call.
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    testing::internal::CaptureStdout();
    library.initialize(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* name : {"grassland", "caves", "deep_caves", "dragon_caves", "orc_village", "dark_cathedral",
                             "spider_lair", "snake_lair", "abandoned_barracks"}) {
        // An id of 0 would look up the definitions without a biome and could hide a misspelt name.
        ASSERT_NE(biome(name), 0u) << name;
        // The two ends and the middle of the scale, so different levels of a biome are looked at
        // where it has several.
        for (double threat : {0.0, 0.5, 1.0}) {
            const Spawn& spawn = library.getSpawn(threat, biome(name));
            EXPECT_FALSE(spawn.creatures.empty()) << name << " at " << threat;
            EXPECT_GT(spawn.maxCreatures, 0) << name;
        }
    }
    // The surface grows fiercer with threat.
    EXPECT_LT(library.getSpawn(0.0, biome("grassland")).threatLevel,
              library.getSpawn(1.0, biome("grassland")).threatLevel);
}

TEST_F(HexSpawnLibraryTest, TheLairsSpawnTheirOwnBeasts) {
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* argv[] = {executable.data()};
    testing::internal::CaptureStdout();
    library.initialize(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
    // Pairs each lair, and the entrance where one is listed, with the single creature type allowed
    // to spawn there.
    const struct {
        const char* biome;
        const char* beast;
    } lairs[] = {
        {"small_dragon_lair", "whelp"}, {"small_dragon_lair_entrance", "whelp"},
        {"snake_lair", "snake"},        {"snake_lair_entrance", "snake"},
        {"spider_lair", "spider"},
    };
    for (const auto& lair : lairs) {
        ASSERT_NE(creature(lair.beast), 0u) << lair.beast;
        // Each beast also needs a palette set; an id of 0 would mean that it has none.
        EXPECT_NE(creatures->getCreaturePaletteSetId(creature(lair.beast)), 0u) << lair.beast;
        for (double threat : {0.0, 1.0}) {
            const Spawn& spawn = library.getSpawn(threat, biome(lair.biome));
            // Stops here on an empty list, because the loop below would then check nothing and
            // pass.
            ASSERT_FALSE(spawn.creatures.empty()) << lair.biome;
            // Every entry has to be the lair's beast, whatever its weight, since a single stranger
            // in the list could be drawn.
            for (const HexCreatureManager::SpawnDef& def : spawn.creatures) {
                EXPECT_EQ(creatures->getCreatureName(def.creatureTypeId), lair.beast) << lair.biome;
            }
        }
    }
}

} // namespace
