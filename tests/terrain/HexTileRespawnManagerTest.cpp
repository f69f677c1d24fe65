// Looted tiles growing back: the respawn definitions, the drawn due tick and
// the pending respawns of the manager on the flat world.
#include "../abilities/BeamWorldFixture.h"
#include "TemporaryFolder.h"
#include "random/HexRandom.h"
#include "terrain/HexTileLootManager.h"
#include "terrain/HexTileRespawnLibrary.h"
#include "terrain/HexTileRespawnManager.h"

#include <gtest/gtest.h>

namespace {

using beam_world::BeamWorldTest;
using Respawn = HexTileRespawnManager::TileRespawnDef;

// The shipped respawn delays in the process-wide library, as at start-up:
// after the tiles they name, whichever test of the process runs first.
void loadShippedRespawns() {
    // A function-local static runs its initialiser once per process, so later tests reuse the
    // filled library instead of reading the files again. The tiles go first because each respawn
    // line is looked up by tile name.
    static const bool loaded = [] {
        flat_world::loadShippedTiles();
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexTileRespawnLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}

// Each test fills a library object of its own, so the made-up delays here never reach the
// process-wide library the manager tests use. Tile names are still resolved through the shared
// tile types.
class HexTileRespawnLibraryTest : public BeamWorldTest {
protected:
    // Loads the files into a library of the test's own; returns what it printed.
    std::string load(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, text] : files) folder.write(name, text);
        // Capture starts after the files are written and ends right after the load, so the
        // returned text is the loader's output alone and can be compared as a whole.
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }
    uint32_t delayOf(const std::string& name) { return library.getTileRespawnDelay(tile(name)); }

    TemporaryFolder folder;
    HexTileRespawnLibrary library;
};

// Block a shows that a third value is tolerated and that lines before a bad one stay in force:
// apple_tree is kept, while grass after it is never read. Blocks b, c and d are still read after
// the errors before them.
TEST_F(HexTileRespawnLibraryTest, LinesNameATileAndItsDelayAndAnErrorEndsOnlyItsBlock) {
    const std::string out = load({{"a.txt",
                                   "a\n{\n    berry_bush, 100, 7\n    apple_tree, -1\n    stone\n    grass, 5\n}\n"
                                   "b\n{\n    nothing, many\n    dirt, 9\n}\n"
                                   "c\n{\n    nothing, 12\n}\n"
                                   "d\n{\n    wheat_ripe, 40\n    berry_bush, 200\n}\n"},
                                  {"b.txt", "x\n{\n    wheat_ripe, 50: comment after a colon\n}\n"}});
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return "Error. Failed to parse tile respawn " + entry + ". " + reason + " [HexTileRespawnLibrary, entry " +
               entry + " of " + folder.file("a.txt") + "]\n";
    };
    // The match is exact, so it also fixes the order of the messages and rules out any others.
    // Block b has both a bad name and a bad number, and the number is what gets reported, so it is
    // converted before the name is looked up.
    EXPECT_EQ(out, line("a", "Error. Unknown entry stone.") +
                       line("b", "stoi: a value is not a number, or out of range.") +
                       line("c", "Error. Invalid tile name nothing."));
    EXPECT_EQ(delayOf("apple_tree"), 0xFFFFFFFFu) << "kept as its unsigned pattern";
    EXPECT_FALSE(library.isTileRespawnable(tile("grass"))) << "after the bad line";
    EXPECT_FALSE(library.isTileRespawnable(tile("dirt")));
    EXPECT_EQ(delayOf("berry_bush"), 200u) << "the line read last wins";
    EXPECT_EQ(delayOf("wheat_ripe"), 50u) << "across files too";
    // A tile without an accepted line reports 0, so a delay of 0 does not tell a missing entry
    // from a listed one.
    EXPECT_EQ(delayOf("stone"), 0u);
}

TEST(HexTileRespawnDrawTest, TheDueTickLiesBetweenTheNextTickAndTwiceTheDelay) {
    HexRandom::seed(11);
    EXPECT_EQ(HexTileRespawnManager::drawRespawnTick(500, 0), 501u);
    // Read as signed, 0xFFFFFFFF is -1; it is treated like 0 and gives the next tick rather than a
    // huge wait.
    EXPECT_EQ(HexTileRespawnManager::drawRespawnTick(500, 0xFFFFFFFFu), 501u) << "a negative delay";
    int64_t sum = 0;
    constexpr int DRAWS = 2000;
    for (int i = 0; i < DRAWS; ++i) {
        const uint32_t due = HexTileRespawnManager::drawRespawnTick(1000, 3000);
        ASSERT_GE(due, 1001u);
        // The top of the range is the current tick plus 1 plus twice the delay: 1000 + 1 + 6000 =
        // 7001.
        ASSERT_LE(due, 7001u);
        sum += due - 1000;
    }
    // Offsets run from 1 to 6001, so their middle is 3001. For an even spread the mean of 2000
    // draws has a standard error of about 39, so the tolerance of 60 leans on the fixed seed;
    // another seed or an extra draw beforehand may miss it.
    EXPECT_NEAR(static_cast<double>(sum) / DRAWS, 3001.0, 60.0);
    // The largest delay neither wraps nor comes early; past the last tick it stays there.
    for (int i = 0; i < 50; ++i) {
        // Twice this delay is 4294967294, so adding it to tick 1001 can pass the 32-bit limit. A
        // wrapped sum would show up here as a tick before 1000.
        EXPECT_GT(HexTileRespawnManager::drawRespawnTick(1000, 0x7FFFFFFFu), 1000u);
        EXPECT_GE(HexTileRespawnManager::drawRespawnTick(0xFFFFFFF0u, 0x7FFFFFFFu), 0xFFFFFFF1u);
    }
}

// Every test starts with a berry bush in the same cell. Looting goes through the loot manager and
// the event queue, so the tests also cover the respawn manager learning of the loot by itself.
class HexTileRespawnManagerTest : public BeamWorldTest {
protected:
    void SetUp() override {
        loadShippedRespawns();
        BeamWorldTest::SetUp();
        respawns = world.getTileRespawnManager();
        ASSERT_NE(respawns, nullptr);
        bush = tile("berry_bush");
        terrain->setTile(cell, bush);
        drain();
    }
    void loot() {
        world.getTileLootManager()->lootTile(cell, 0);
        drain();
    }
    // Pending respawns are keyed by cell, and at() throws when the cell has none, so a dropped
    // entry fails the test instead of reading as tick 0.
    uint32_t dueTick() { return respawns->getAllTileRespawns().at(cell).respawnTick; }

    HexTileRespawnManager* respawns = nullptr;
    uint64_t bush = 0;
    const HexCoord cell{4, 4, 2};
};

TEST_F(HexTileRespawnManagerTest, ALootedBushGrowsBackAtItsDueTick) {
    ASSERT_TRUE(HexTileRespawnLibrary::getInstance()->isTileRespawnable(bush)) << "the shipped bushes grow back";
    loot();
    ASSERT_EQ(respawns->getAllTileRespawns().size(), 1u);
    const Respawn pending = respawns->getAllTileRespawns().at(cell);
    EXPECT_EQ(pending.position, cell);
    EXPECT_EQ(pending.tileTypeId, bush);
    EXPECT_GT(pending.respawnTick, now());
    // The bound follows from a shipped bush delay of 6000, at most 12001 ticks ahead, and has to
    // change along with that data.
    EXPECT_LE(pending.respawnTick, now() + 2 * 6000 + 1);

    runTick(pending.respawnTick - 1);
    EXPECT_EQ(tileAt(cell), tile("air"));
    runTick(pending.respawnTick);
    EXPECT_EQ(tileAt(cell), bush);
    EXPECT_TRUE(respawns->getAllTileRespawns().empty());

    // A type that does not grow back is not scheduled.
    terrain->setTile(cell, tile("wheat_ripe"));
    drain();
    loot();
    EXPECT_TRUE(respawns->getAllTileRespawns().empty());
}

TEST_F(HexTileRespawnManagerTest, ATakenCellWaitsForAFreshDelay) {
    loot();
    const uint32_t first = dueTick();
    terrain->setTile(cell, tile("stone"));
    drain();
    runTick(first);
    EXPECT_EQ(tileAt(cell), tile("stone"));
    // A due respawn that finds its cell taken stays pending under a new tick. It neither
    // overwrites the stone nor gives up.
    const uint32_t second = dueTick();
    EXPECT_GT(second, first);

    // A creature standing there holds it back too.
    terrain->setTile(cell, tile("air"));
    drain();
    addCreature(2403, cell);
    runTick(second);
    EXPECT_EQ(tileAt(cell), tile("air"));
    EXPECT_GT(dueTick(), second);
}

TEST_F(HexTileRespawnManagerTest, LootingAgainReplacesThePendingRespawn) {
    // Without a fixed seed the order is not certain: with delays of 6000 and 30000 the draws reach
    // 12001 and 60001 ticks, and the tree's may still fall first. The later check on the two due
    // ticks stops the test if that happens.
    HexRandom::seed(3); // the apple tree's delay is five times the bush's: due later
    loot();
    const uint32_t first = dueTick();
    // Something else grows there and is looted before the bush is due.
    terrain->setTile(cell, tile("apple_tree"));
    drain();
    loot();
    ASSERT_EQ(respawns->getAllTileRespawns().size(), 1u);
    EXPECT_EQ(respawns->getAllTileRespawns().at(cell).tileTypeId, tile("apple_tree"));
    ASSERT_GT(dueTick(), first);
    runTick(first);
    EXPECT_EQ(tileAt(cell), tile("air")) << "the bush's respawn was cancelled";
    runTick(dueTick());
    EXPECT_EQ(tileAt(cell), tile("apple_tree"));
}

TEST_F(HexTileRespawnManagerTest, ASavedRespawnFiresAtItsSavedTick) {
    const uint32_t due = now() + 40;
    terrain->setTile(cell, tile("air"));
    drain();
    // Loading stores the saved tick as it is, with no new draw, so a reloaded world keeps its
    // schedule.
    respawns->loadTileRespawn({cell, bush, due});
    EXPECT_EQ(respawns->getAllTileRespawns().at(cell), (Respawn{cell, bush, due}));
    runTick(due - 1);
    EXPECT_EQ(tileAt(cell), tile("air"));
    runTick(due);
    EXPECT_EQ(tileAt(cell), bush);

    // One whose tick has passed comes back on the next tick instead of never.
    terrain->setTile(cell, tile("air"));
    drain();
    respawns->loadTileRespawn({cell, bush, now() - 10});
    runTick(now() + 1);
    EXPECT_EQ(tileAt(cell), bush);
}

} // namespace
