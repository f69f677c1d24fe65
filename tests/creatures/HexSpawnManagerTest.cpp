// Spawners on the flat world: their timing and limits, adopted creatures,
// the spawn manager's records and its pass over a threat map, and the
// population counts the spawners read.
#include "../terrain_generation/ShippedBiomes.h"
#include "FlatWorldFixture.h"
#include "HexIdMaker.h"
#include "ShippedCreatureTypes.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexPopulationManager.h"
#include "creatures/HexSpawnLibrary.h"
#include "creatures/HexSpawnManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using flat_world::EventRecorder;
using flat_world::FlatWorldTest;
using SpawnDef = HexCreatureManager::SpawnDef;

// The name must already be loaded into the library. An id of 0 counts as not found, and because
// EXPECT doesn't stop anything, the caller then carries on with 0.
uint64_t creatureType(const std::string& name) {
    const uint64_t id = HexCreatureLibrary::getInstance()->getCreatureId(name);
    EXPECT_NE(id, 0u) << name;
    return id;
}

// The shipped spawn definitions in the process-wide library, as at start-up.
void loadShippedSpawns() {
    // Creature types load before the spawn definitions, which hold creature type ids, as the {1,
    // goblin} comparison at the end of the last test shows.
    shipped::loadBiomes();
    loadShippedCreatureTypes();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        // argv needs writable characters, which data() gives without a cast. The string outlives
        // the call that reads it.
        char* argv[] = {executable.data()};
        HexSpawnLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}

// Gives each test a flat world with the shipped creature types. Spawners act only when ticks run,
// and their lists and the population counts follow deaths only once events are dispatched, so
// tests go through the helpers below instead of calling the world directly.
class HexSpawnerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        loadShippedCreatureTypes();
        FlatWorldTest::SetUp();
        spawns = world.getSpawnManager();
        populations = world.getPopulationManager();
        // A fatal failure in SetUp keeps the test body from running, so tests use both pointers
        // unchecked.
        ASSERT_NE(spawns, nullptr);
        ASSERT_NE(populations, nullptr);
        // A fixed seed makes the random first ticks and weighted picks repeat from run to run.
        HexRandom::seed(17);
    }

    // A new spawner filed with the spawn manager.
    HexCreatureManager* addSpawner(std::vector<SpawnDef> defs, uint32_t maxCreatures, uint32_t maxPopulation,
                                   uint32_t delay, const HexCoord& pos = HexCoord(4, 4, 1)) {
        auto spawner = std::make_unique<HexCreatureManager>(&world, pos, std::move(defs), maxCreatures,
                                                            maxPopulation, delay);
        // Taken before the move, which empties the unique_ptr. The spawn manager owns the spawner
        // from then on, so the pointer is good only until that manager drops or replaces it.
        HexCreatureManager* raw = spawner.get();
        spawns->addCreatureManager(std::move(spawner));
        return raw;
    }
    // Runs every tick up to t, with the creation output kept off the log.
    void runQuietlyUntil(uint32_t t) {
        // Only one stdout capture can be active at a time, so callers must not hold one of their
        // own around this helper.
        testing::internal::CaptureStdout();
        runUntil(t);
        testing::internal::GetCapturedStdout();
    }
    // Runs to the spawner's scheduled step.
    void runToStep(const HexCreatureManager* spawner) {
        // An ASSERT in a helper returns from the helper alone: for an idle spawner no tick runs,
        // the failure is recorded, and the test continues.
        ASSERT_NE(spawner->getNextSpawnTick(), 0u) << "not scheduled";
        runQuietlyUntil(spawner->getNextSpawnTick());
    }
    // Draining at once lets the spawner's list and the population counts take note of the death
    // before the caller checks them.
    void destroy(uint64_t creatureId) {
        world.destroyCreature(creatureId);
        drain();
    }

    // Both are borrowed from the world and set in SetUp.
    HexSpawnManager* spawns = nullptr;
    HexPopulationManager* populations = nullptr;
};

// With room for 2 and a delay of 500, steps fall at first and first + 500, then the spawner idles.
// The death at first + 700 schedules first + 1200; the one at first + 800 finds that step pending
// and changes nothing. The step at 1200 fills one of two places, so the next is due at 1700.
TEST_F(HexSpawnerTest, ASpawnerFillsUpADelayApartThenWaitsForADeath) {
    const uint64_t goblin = creatureType("goblin");
    EventRecorder spawned({HexEvent::CREATURE_SPAWNED_EVENT});
    HexCreatureManager* spawner = addSpawner({{1, goblin}}, 2, 0, 500);
    const uint32_t first = spawner->getNextSpawnTick();
    // The first step comes 1 to 100 ticks after filing, even though the delay is 500.
    EXPECT_GE(first, START_TICK + 1);
    EXPECT_LE(first, START_TICK + 100);

    // Stopping one tick short proves that the step doesn't come early.
    runQuietlyUntil(first - 1);
    EXPECT_TRUE(spawner->getAllManagedCreatures().empty());
    runQuietlyUntil(first);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(spawner->getAllManagedCreatures().size(), 1u);
    const uint64_t one = spawner->getAllManagedCreatures()[0];
    EXPECT_EQ(world.getCreature(one)->getPos(), HexCoord(4, 4, 1)) << "exactly at the spawn cell";
    EXPECT_EQ(world.getCreature(one)->getProperty(HexCreature::TYPE, flat_world::EFFECTIVE),
              static_cast<int32_t>(goblin));
    EXPECT_EQ(spawns->getCreatureCreatureManager(one), spawner->getId());
    const std::vector<flat_world::Recorded> announced = spawned.take();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].event->getValue<uint64_t>(HexEvent::CREATURE_MANAGER_ID), spawner->getId());
    EXPECT_EQ(spawner->getNextSpawnTick(), first + 500);
    EXPECT_EQ(populations->getCreatureTypePopulation(goblin), 1u);

    runQuietlyUntil(first + 500);
    ASSERT_EQ(spawner->getAllManagedCreatures().size(), 2u);
    const uint64_t two = spawner->getAllManagedCreatures()[1];
    EXPECT_EQ(spawner->getNextSpawnTick(), 0u) << "full: idle";

    // The spawner is idle here, so no step is passed over. The tick matters because the new step
    // counts from the death: 700 + 500 = 1200.
    runTick(first + 700);
    destroy(one);
    EXPECT_EQ(spawner->getAllManagedCreatures(), std::vector<uint64_t>{two});
    EXPECT_EQ(spawns->getCreatureCreatureManager(one), 0u);
    EXPECT_EQ(spawner->getNextSpawnTick(), first + 1200);
    runTick(first + 800);
    destroy(two);
    // Had the second death restarted the delay, this would read first + 1300.
    EXPECT_EQ(spawner->getNextSpawnTick(), first + 1200) << "a scheduled step stays";
    runQuietlyUntil(first + 1200);
    EXPECT_EQ(spawner->getAllManagedCreatures().size(), 1u);
    EXPECT_EQ(spawner->getNextSpawnTick(), first + 1700);
}

TEST_F(HexSpawnerTest, ADelayOfZeroSpawnsOnceOnTheNextTickAndNeverAgain) {
    // Room for 3 means that the limit can't be what stops it after one creature.
    HexCreatureManager* spawner = addSpawner({{1, creatureType("goblin")}}, 3, 0, 0);
    EXPECT_EQ(spawner->getNextSpawnTick(), START_TICK + 1);
    runQuietlyUntil(START_TICK + 1);
    ASSERT_EQ(spawner->getAllManagedCreatures().size(), 1u);
    EXPECT_EQ(spawner->getNextSpawnTick(), 0u);
    destroy(spawner->getAllManagedCreatures()[0]);
    EXPECT_EQ(spawner->getNextSpawnTick(), 0u) << "not even a death reschedules it";
    runQuietlyUntil(START_TICK + 300);
    EXPECT_TRUE(spawner->getAllManagedCreatures().empty());

    // Rebuilt from a save while idle, it spawns once more.
    auto reloaded = std::make_unique<HexCreatureManager>(spawner->getId(), &world, spawner->getSpawnPos(),
                                                         spawner->getSpawnDefs(), 3, 0, 0, 0);
    // The last two arguments are the delay and the saved tick, both 0. A saved tick of 0 doesn't
    // keep the spawner idle: filing it schedules the next tick, just as for a new one.
    HexCreatureManager* again = reloaded.get();
    // The old spawner gives way here, so only again may be used below, not spawner.
    spawns->addCreatureManager(std::move(reloaded));
    EXPECT_EQ(spawns->getCreatureManager(again->getId()), again) << "replaces the spawner of its id";
    runQuietlyUntil(now() + 1);
    EXPECT_EQ(again->getAllManagedCreatures().size(), 1u);
}

TEST_F(HexSpawnerTest, LimitsUnknownTypesAndZeroWeightsSpawnNothing) {
    struct Case {
        const char* what;
        std::vector<SpawnDef> defs;
        uint32_t maxCreatures;
        // Tells a full spawner, which goes idle, from one that has room but created nothing, which
        // tries again a delay later.
        bool scheduledAfterStep;
    };
    // With a maximum of 0 the spawner is full at 0 creatures and stops after its first step. The
    // others have 0 of 2, so a failed pick leaves them scheduled.
    const std::vector<Case> cases = {
        {"max creatures 0", {{1, creatureType("goblin")}}, 0, false},
        {"an unknown creature type", {{1, 987654}}, 2, true},
        {"type 0 from a save", {{5, 0}}, 2, true},
        {"weights all 0", {{0, creatureType("goblin")}, {0, creatureType("skeleton")}}, 2, true},
    };
    // Spawners of earlier cases stay filed and may step again during later ones, which is harmless
    // to the counts as none of them creates anything.
    for (const Case& c : cases) {
        // Counting the whole world also catches a creature that was made but never adopted by its
        // spawner.
        const std::size_t before = world.getAllCreatures().size();
        HexCreatureManager* spawner = addSpawner(c.defs, c.maxCreatures, 0, 50);
        runToStep(spawner);
        EXPECT_TRUE(spawner->getAllManagedCreatures().empty()) << c.what;
        EXPECT_EQ(world.getAllCreatures().size(), before) << c.what;
        EXPECT_EQ(spawner->getNextSpawnTick() != 0, c.scheduledAfterStep) << c.what;
    }
    HexCreatureManager* empty = addSpawner({}, 5, 0, 50);
    EXPECT_EQ(empty->getNextSpawnTick(), 0u) << "without definitions never scheduled";
}

TEST_F(HexSpawnerTest, APopulationCapPausesEveryTypeOfTheSpawnerUntilTheCountFalls) {
    const uint64_t goblin = creatureType("goblin");
    const uint64_t skeleton = creatureType("skeleton");
    // Puts one skeleton into the world from elsewhere: the cap looks at the type's count in the
    // whole world, not at the spawner's own creatures.
    HexCreatureManager* other = addSpawner({{1, skeleton}}, 1, 0, 0, HexCoord(10, 10, 1));
    runToStep(other);
    ASSERT_EQ(populations->getCreatureTypePopulation(skeleton), 1u);

    HexCreatureManager* capped = addSpawner({{1, goblin}, {1, skeleton}}, 5, 1, 200);
    // Read before running, since the step itself overwrites the scheduled tick.
    const uint32_t step = capped->getNextSpawnTick();
    runToStep(capped);
    EXPECT_TRUE(capped->getAllManagedCreatures().empty()) << "skeletons are at the cap, so goblins wait too";
    EXPECT_EQ(capped->getNextSpawnTick(), step + 200) << "retries a delay later";

    HexCreatureManager* uncapped = addSpawner({{1, skeleton}}, 5, 0, 200);
    runToStep(uncapped);
    EXPECT_EQ(uncapped->getAllManagedCreatures().size(), 1u) << "max population 0 ignores the counts";

    // Both skeletons must go: with one left the count would still equal the cap of 1. The uncapped
    // spawner first stepped after the capped one and has the same delay, so it can't add another
    // skeleton before the retry at step + 200.
    destroy(other->getAllManagedCreatures()[0]);
    destroy(uncapped->getAllManagedCreatures()[0]);
    EXPECT_EQ(populations->getCreatureTypePopulation(skeleton), 0u);
    runToStep(capped);
    EXPECT_EQ(capped->getAllManagedCreatures().size(), 1u);
}

// Counts change when creation events are dispatched, not at the moment of spawning. Both spawners
// therefore read 0, below the cap of 1, and the cap can be overshot by spawners that share a tick.
TEST_F(HexSpawnerTest, TwoSpawnersOfOneTypeAtOneTickSeeTheCountFromBeforeThatTick) {
    const uint64_t goblin = creatureType("goblin");
    // Rebuilt with a saved tick, both step at the same one.
    const uint32_t tick = START_TICK + 5;
    // The ids must differ, or the second spawner would replace the first.
    for (uint64_t id : {HexIdMaker::getInstance()->getUniqueId(), HexIdMaker::getInstance()->getUniqueId()}) {
        spawns->addCreatureManager(std::make_unique<HexCreatureManager>(id, &world, HexCoord(3, 3, 1),
                                                                       std::vector<SpawnDef>{{1, goblin}}, 3, 1,
                                                                       100, tick));
    }
    runQuietlyUntil(tick);
    EXPECT_EQ(populations->getCreatureTypePopulation(goblin), 2u) << "both spawned under a cap of 1";
}

TEST_F(HexSpawnerTest, SavedSpawnersKeepTheirTickAndReadoptTheirCreatures) {
    const uint64_t goblin = creatureType("goblin");
    testing::internal::CaptureStdout();
    // Created directly in the world, so no spawner has it until addCreature below.
    const uint64_t kept = world.createCreature(goblin, HexCoord(6, 6, 1));
    testing::internal::GetCapturedStdout();
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    auto saved = std::make_unique<HexCreatureManager>(id, &world, HexCoord(6, 6, 1), std::vector<SpawnDef>{{2, goblin}},
                                                      1, 0, 300, START_TICK + 40);
    // Adopted before filing, as when loading a save; the manager's lookup from creature to spawner
    // must then know it.
    saved->addCreature(kept);
    spawns->addCreatureManager(std::move(saved));
    drain();
    const HexCreatureManager* spawner = spawns->getCreatureManager(id);
    // A nonzero saved tick is kept, with no new random first tick drawn.
    EXPECT_EQ(spawner->getNextSpawnTick(), START_TICK + 40);
    EXPECT_EQ(spawns->getCreatureCreatureManager(kept), id);
    EXPECT_EQ(spawner->getTotalWeight(), 2u);
    // At this step 1 creature meets the maximum of 1, so nothing spawns and the spawner goes idle.
    runQuietlyUntil(START_TICK + 40);
    EXPECT_EQ(spawner->getAllManagedCreatures(), std::vector<uint64_t>{kept}) << "already full";
    EXPECT_EQ(spawner->getNextSpawnTick(), 0u);
}

// A lookup of an unknown id gives a usable empty spawner, so a null check can't tell whether an id
// exists. The lookup by creature answers 0 instead.
TEST_F(HexSpawnerTest, UnknownSpawnerIdsShareOnePlaceholderThatNeverSpawns) {
    const HexCreatureManager* first = spawns->getCreatureManager(123456789);
    const HexCreatureManager* second = spawns->getCreatureManager(987654321);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->getSpawnDefs().empty());
    EXPECT_EQ(first->getNextSpawnTick(), 0u);
    EXPECT_EQ(first->getSpawnPos(), HexCoord(0, 0, 0));
    EXPECT_EQ(spawns->getCreatureCreatureManager(5), 0u);
}

TEST(HexSpawnerIsolationTest, APlayerWithinFourteenColumnsAndTwoLevelsBlocksSpawning) {
    const HexCoord spawn(20, 20, 10);
    struct Case {
        HexCoord player;
        bool blocks;
    };
    // Distance is counted in hex steps: offsets of 8 and -7 make 8 steps, not 15, so (28,13)
    // blocks. Offsets of -14 and 7 make 14, just inside, and -15 and 7 make 15, just outside.
    // Levels are checked separately: 2 up or down blocks, 3 doesn't, even in the same column.
    const std::vector<Case> cases = {
        {HexCoord(34, 20, 12), true},  {HexCoord(20, 34, 8), true},   {HexCoord(35, 20, 10), false},
        {HexCoord(20, 20, 13), false}, {HexCoord(20, 20, 7), false},  {HexCoord(27, 13, 10), true},
        {HexCoord(28, 13, 10), true},  {HexCoord(6, 27, 10), true},   {HexCoord(5, 27, 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexCreatureManager::blocksSpawning(c.player, spawn), c.blocks)
            << c.player.q << "," << c.player.r << "," << c.player.z;
    }
}

// Needs no shipped types, as its creatures are built by hand with plain type numbers.
class HexPopulationTest : public FlatWorldTest {};

TEST_F(HexPopulationTest, CountsFollowCreationsAndDestructionsAndNeverGoBelowZero) {
    HexPopulationManager* populations = world.getPopulationManager();
    // Alive and healthy, so that nothing but the test destroys them.
    HexCreature::Properties values{};
    values[HexCreature::VALID] = 1;
    values[HexCreature::ALIVE] = 1;
    values[HexCreature::MAX_HEALTH] = 10;
    values[HexCreature::CURRENT_HEALTH] = 10;
    values[HexCreature::HEALTH_TICK] = static_cast<int32_t>(now());
    values[HexCreature::TYPE] = 7;
    world.addCreature(std::make_unique<HexCreature>(101, values));
    world.addCreature(std::make_unique<HexCreature>(102, values));
    values[HexCreature::TYPE] = -2;
    world.addCreature(std::make_unique<HexCreature>(103, values));
    EXPECT_EQ(populations->getCreatureTypePopulation(7), 0u) << "not yet dispatched";
    drain();
    EXPECT_EQ(populations->getCreatureTypePopulation(7), 2u);
    world.destroyCreature(101);
    drain();
    EXPECT_EQ(populations->getCreatureTypePopulation(7), 1u);
    world.destroyCreature(102);
    drain();
    // Uses at(), which doesn't insert, so it proves that the entry itself survived.
    EXPECT_EQ(populations->getAllPopulations().at(7), 0u) << "a type keeps its entry at 0";
    // Widened with its sign, -2 becomes 18446744073709551614; without it the key would be
    // 4294967294.
    EXPECT_EQ(populations->getAllPopulations().count(static_cast<uint64_t>(int64_t{-2})), 1u)
        << "widened with its sign";

    // The order of these three checks matters: the population getter inserts the missing type,
    // while count() only looks.
    EXPECT_EQ(populations->getAllPopulations().count(55), 0u);
    EXPECT_EQ(populations->getCreatureTypePopulation(55), 0u);
    EXPECT_EQ(populations->getAllPopulations().count(55), 1u) << "asking enters the type";

    // A destruction whose creation was never counted leaves 0, not a wrapped count.
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(102));
    drain();
    EXPECT_EQ(populations->getCreatureTypePopulation(7), 0u);
}

// Each test builds a world of its own size as a local, so SetUp must ready the event bus and tick
// first, and the world is already gone when TearDown resets the bus.
class HexThreatMapSpawnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadShippedSpawns();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(10);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }
};

TEST_F(HexThreatMapSpawnerTest, AnEmptyMapMakesNoSpawnerAndTheWorldSaysSo) {
    HexWorld world(16, true, "threat_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    const std::string out = testing::internal::GetCapturedStdout();
    // Matched as one string, so the count must directly follow its progress line.
    EXPECT_NE(out.find("@progress 0.850 Spawning creatures\n0 spawners created\n"), std::string::npos) << out;
    EXPECT_TRUE(world.getSpawnManager()->getAllCreatureManagers().empty());
    EXPECT_TRUE(world.getTerrain()->getThreatLevels().empty());
}

TEST_F(HexThreatMapSpawnerTest, ASampleOfWalkableCellsBecomesSpawnersOfTheirRelativeThreat) {
    HexWorld world(200, true, "threat_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    HexSpawnManager* spawns = world.getSpawnManager();
    std::map<HexCoord, int32_t> threats;
    for (int32_t q = 0; q < 200; ++q) {
        for (int32_t r = 0; r < 200; ++r) {
            // Even columns carry the highest threat and odd ones none, so a spawner's column tells
            // which definitions it should have.
            threats[HexCoord(q, r, 1)] = q % 2 == 0 ? 10 : 0; // walkable grass
            threats[HexCoord(q, r, 6)] = 10;                  // air: never a spawner
        }
    }
    // Seeded just before sampling, so draws made while building the world can't shift the result.
    HexRandom::seed(5);
    const int created = spawns->createCreatureManagers(world.getTerrain(), threats);
    EXPECT_EQ(created, static_cast<int>(spawns->getAllCreatureManagers().size()));
    // 40000 walkable cells, each taken with a chance of 10000 in 1000001.
    EXPECT_GT(created, 300);
    // About 400 are expected, with a standard deviation near 20, so the bounds lie five deviations
    // out. Sampling the air cells as well would give about 800.
    EXPECT_LT(created, 500);
    const uint64_t goblin = creatureType("goblin");
    for (const auto& [id, spawner] : spawns->getAllCreatureManagers()) {
        const HexCoord pos = spawner->getSpawnPos();
        ASSERT_EQ(pos.z, 1);
        // 10 of a highest 10 reads as 10 / 12 of the grassland's top level,
        // which picks its level-8 raiders; 0 picks the herds.
        const bool raiders = spawner->getSpawnDefs() == std::vector<SpawnDef>{{1, goblin}};
        EXPECT_EQ(raiders, pos.q % 2 == 0) << pos.q << "," << pos.r;
        EXPECT_NE(spawner->getNextSpawnTick(), 0u);
    }
}

} // namespace
