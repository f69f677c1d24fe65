// "spawns.txt": the exact section of a spawner, sections in byte-wise name
// order, the round trip of every field, scheduling after a load, and the
// spawn definitions that stop the load.
#include "saving/HexSpawnLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "../creatures/ShippedCreatureTypes.h"
#include "SavingTestSupport.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnManager.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Def = HexCreatureManager::SpawnDef;

// The keys every spawner has but its place, which the cases give.
const std::string LIMITS = "    num_creatures: 1\n    max_population: 0\n    spawn_delay: 10\n    next_spawn_tick: 0\n";

// Each case writes its text into a temporary folder, loads it through a fresh HexSpawnLoader and
// reads the outcome from the world's spawn manager. The world lasts for the whole test, so a later
// load meets the spawners left by an earlier one.
class HexSpawnLoaderTest : public flat_world::FlatWorldTest {
protected:
    // The creature types have to be loaded before the goblin id is looked up. An id of 0 names no
    // type (a save writes it as "invalid"), so the cases that spell out "goblin" would check
    // nothing with it.
    void SetUp() override {
        loadShippedCreatureTypes();
        flat_world::FlatWorldTest::SetUp();
        goblin = HexCreatureLibrary::getInstance()->getCreatureId("goblin");
        ASSERT_NE(goblin, 0u);
    }
    HexSpawnManager& spawners() { return *world.getSpawnManager(); }
    // Gives null for an id without a spawner, which is how the cases see that a refused section
    // left nothing behind. The pointer belongs to the spawn manager, and a load can replace the
    // spawner, so look it up again after each load.
    const HexCreatureManager* spawner(uint64_t id) {
        const auto& all = spawners().getAllCreatureManagers();
        const auto found = all.find(id);
        return found == all.end() ? nullptr : found->second.get();
    }
    // EXPECT_TRUE and not ASSERT_TRUE, because an ASSERT macro returns without a value and would
    // not compile in a function that returns a string.
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexSpawnLoader(&world).saveSpawnsToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) {
        HexSpawnLoader(&world).loadSpawnsFromDisk(folder.write("spawns.txt", text));
    }

    uint64_t goblin = 0;
    TemporaryFolder folder;
};

} // namespace

TEST_F(HexSpawnLoaderTest, SpawnersAreWrittenByIdAndReadBackUnderIt) {
    EXPECT_EQ(save("none.txt"), "");
    // The id 0 in {2, 0} names no creature type, so it exercises the "invalid" spelling in both
    // directions.
    spawners().addCreatureManager(std::make_unique<HexCreatureManager>(
        999, &world, HexCoord(3, 14, 1), std::vector<Def>{{5, goblin}, {2, 0}}, 4, 7, 300, now() + 50));
    // The ids 999 and 1000 are where number order and byte order part: "1000" comes first in the
    // file, as '1' sorts before '9'.
    spawners().addCreatureManager(
        std::make_unique<HexCreatureManager>(1000, &world, HexCoord(1, 1, 1), std::vector<Def>{}, 2, 0, 10, 0));
    addCreature(4242, HexCoord(3, 3, 1));
    spawners().getAllCreatureManagers().at(999)->addCreature(4242);
    drain();
    const std::string text = save("two.txt");
    // next_spawn_tick is an absolute tick: now() is 1000 here, so now() + 50 is written as 1050.
    EXPECT_EQ(text, "1000\n{\n    pos: 1,1,1\n    num_creatures: 2\n    max_population: 0\n    spawn_delay: 10\n"
                    "    next_spawn_tick: 0\n}\n"
                    "999\n{\n    pos: 3,14,1\n    num_creatures: 4\n    max_population: 7\n    spawn_delay: 300\n"
                    "    next_spawn_tick: 1050\n    spawn: 5,goblin\n    spawn: 2,invalid\n    creature: 4242\n}\n");

    // Loaded again, the spawners replace those of the same ids.
    load(text);
    drain();
    ASSERT_NE(spawner(999), nullptr);
    EXPECT_EQ(spawner(999)->getSpawnDefs(), (std::vector<Def>{{5, goblin}, {2, 0}}));
    EXPECT_EQ(spawner(999)->getAllManagedCreatures(), (std::vector<uint64_t>{4242}));
    EXPECT_EQ(spawner(999)->getNextSpawnTick(), now() + 50);
    // The file only lists creatures under their spawner; the lookup from a creature back to its
    // spawner has to agree with that list after the load.
    EXPECT_EQ(spawners().getCreatureCreatureManager(4242), 999u);
    EXPECT_EQ(spawner(1000)->getNextSpawnTick(), 0u) << "a spawner without definitions schedules nothing";
    EXPECT_EQ(save("again.txt"), text);
}

TEST_F(HexSpawnLoaderTest, AnIdleSpawnerWithDefinitionsIsScheduledAfreshAndTheLastValueCounts) {
    // "Pos" and "spawnx" are near misses of real keys: the first must not move the spawner to
    // 9,9,9 and the second must not add another definition.
    load("8\n{\n    pos: 2,2,1\n    spawn: 1,goblin\n    spawn_delay: 5\n    next_spawn_tick: 0\n    Pos: 9,9,9\n"
         "    spawnx: 1,goblin\n    max_population: 7\n    num_creatures: 3\n    num_creatures: 4\n}\n");
    ASSERT_NE(spawner(8), nullptr);
    EXPECT_EQ(spawner(8)->getSpawnPos(), HexCoord(2, 2, 1)) << "keys are compared whole and with case";
    EXPECT_EQ(spawner(8)->getSpawnDefs(), (std::vector<Def>{{1, goblin}}));
    EXPECT_EQ(spawner(8)->getNumCreatures(), 4u) << "the last value counts";
    EXPECT_EQ(spawner(8)->getMaxPopulation(), 7u);
    // The file says 0, but the spawner has a definition and none of its 4 creatures, so the load
    // gives it a tick in the future instead of keeping the 0.
    EXPECT_GT(spawner(8)->getNextSpawnTick(), now());
}

// A spawner without its keys, or with limits no spawn definition gives (a
// wrapped -1 would let it fill the world), stops the load.
TEST_F(HexSpawnLoaderTest, MissingKeysAndLimitsBeyondAnyDefinitionStopTheLoad) {
    const std::string more = ": the number is more than 2147483647.";
    // LIMITS already gives every limit a good value, so the line appended after it is the second
    // one for its key and, as the last value counts, the one that is judged. 4294967295 is -1
    // wrapped to 32 bits, and 2147483648 is one past the largest value allowed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7\n{\n    pos: 2,2,1\n}\n", "Error: key \"num_creatures\" is missing."},
        {"7\n{\n    pos: 2,2,1\n" + LIMITS + "    num_creatures: 4294967295\n}\n", "Error" + more},
        {"7\n{\n    pos: 2,2,1\n" + LIMITS + "    max_population: -1\n}\n", "Error" + more},
        {"7\n{\n    pos: 2,2,1\n" + LIMITS + "    spawn_delay: 2147483648\n}\n", "Error" + more},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(errorText([&] { load(text); }), error) << text;
        EXPECT_EQ(spawner(7), nullptr) << text;
    }
    load("7\n{\n    pos: 2,2,1\n" + LIMITS + "    num_creatures: 2147483647\n}\n");
    ASSERT_NE(spawner(7), nullptr);
    EXPECT_EQ(spawner(7)->getNumCreatures(), 2147483647u) << "the largest a definition gives";
}

TEST_F(HexSpawnLoaderTest, AnIdleSpawnerThatKeepsItsFullCountStaysIdle) {
    // Section, its limit, delay and creatures, and whether it is scheduled afresh: only while short of its limit.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"20", "    num_creatures: 1\n    spawn_delay: 5\n    creature: 77\n", false},
        {"21", "    num_creatures: 1\n    spawn_delay: 0\n    creature: 78\n", false},
        {"22", "    num_creatures: 2\n    spawn_delay: 5\n    creature: 79\n", true},
        {"23", "    num_creatures: 1\n    spawn_delay: 0\n", true},
    };
    // The creatures have to be in the world before the loads, which refuse a creature line for one
    // that is not there.
    for (uint64_t creature : {77, 78, 79}) addCreature(creature, HexCoord(4, 4, 1));
    // Sections 20 and 21 hold 1 creature of 1 and keep tick 0, whatever their delay. Section 22
    // holds 1 of 2 and section 23 holds 0 of 1, so both get a new tick, the latter even with a
    // delay of 0.
    for (const auto& [name, pairs, scheduled] : cases) {
        const std::string text =
            name + "\n{\n    pos: 2,2,1\n    spawn: 1,goblin\n    next_spawn_tick: 0\n    max_population: 0\n" + pairs +
            "}\n";
        load(text);
        drain();
        ASSERT_NE(spawner(std::stoull(name)), nullptr);
        EXPECT_EQ(spawner(std::stoull(name))->getNextSpawnTick() != 0, scheduled) << text;
    }
    // Saved right after the load, the full ones read as they were written.
    const std::string again = save("again.txt");
    EXPECT_NE(again.find("20\n{\n    pos: 2,2,1\n    num_creatures: 1\n    max_population: 0\n    spawn_delay: 5\n"
                         "    next_spawn_tick: 0\n"),
              std::string::npos)
        << again;
}

TEST_F(HexSpawnLoaderTest, ASpawnDefinitionOfAnyOtherShapeStopsTheLoad) {
    // ",goblin" does have two parts, so it gets as far as the number conversion, and the empty
    // first part fails there with the text of std::stoul itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"goblin", "Error: invalid spawn def: goblin."},
        {"1,goblin,2", "Error: invalid spawn def: 1,goblin,2."},
        {"1,", "Error: invalid spawn def: 1,."},
        {"1,,goblin", "Error: invalid spawn def: 1,,goblin."},
        {",goblin", "stoul"},
    };
    for (const auto& [value, error] : cases) {
        EXPECT_EQ(errorText([&] { load("5\n{\n    pos: 1,1,1\n" + LIMITS + "    spawn: " + value + "\n}\n"); }), error)
            << value;
    }
    EXPECT_EQ(spawner(5), nullptr);
    // Spawners of earlier sections stay.
    EXPECT_EQ(errorText([&] { load("1\n{\n    pos: 1,1,1\n" + LIMITS + "}\n2\n{\n    pos: 1,2\n" + LIMITS + "}\n"); }),
              "Error: invalid coord: 1,2.");
    EXPECT_NE(spawner(1), nullptr);
    EXPECT_EQ(errorText([&] { load("x\n{\n    pos: 1,1,1\n" + LIMITS + "}\n"); }), "stoull");
}

TEST_F(HexSpawnLoaderTest, ASpawnerOffTheWorldOrOfCreaturesThatAreNotThereStopsTheLoad) {
    addCreature(4242, HexCoord(3, 3, 1));
    // The world spans 0 to 15 in q and r and 0 to 63 in z, so each bad position is a single step
    // outside; 15,15,63 is accepted below. In the last case the first creature exists and the
    // second does not, and still no spawner may remain.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"    pos: 16,0,1\n", "Error: position outside the world: 16,0,1."},
        {"    pos: 0,-1,1\n", "Error: position outside the world: 0,-1,1."},
        {"    pos: 0,0,64\n", "Error: position outside the world: 0,0,64."},
        {"    pos: 1,1,1\n    creature: 4242\n    creature: 4243\n", "Error: no creature 4243."},
    };
    for (const auto& [pairs, error] : cases) {
        EXPECT_EQ(errorText([&] { load("6\n{\n" + pairs + LIMITS + "}\n"); }), error) << pairs;
        EXPECT_EQ(spawner(6), nullptr) << pairs;
    }
    // std::stoull accepts a minus sign and would wrap -6 to a huge id, so the sign needs a check
    // of its own.
    EXPECT_EQ(errorText([&] { load("-6\n{\n    pos: 1,1,1\n" + LIMITS + "}\n"); }), "Error: negative id: -6.");
    // Creature 4242 was also named by the refused section above, and a good section can still take
    // it.
    load("6\n{\n    pos: 15,15,63\n    creature: 4242\n" + LIMITS + "}\n");
    ASSERT_NE(spawner(6), nullptr);
    EXPECT_EQ(spawner(6)->getAllManagedCreatures(), (std::vector<uint64_t>{4242}));
}
