/*
 * Checks the plant library, which reads plant definitions from text files, and the plant manager,
 * which puts a plant's first stage into the terrain and replaces it stage by stage as ticks pass.
 * The library tests parse into an instance of their own; the manager tests take ids from the
 * shared library. A manager test plants or restores, runs chosen ticks, then compares tiles, kept
 * records and posted events.
 */
#include "../items/ShippedLootAndCrafting.h"
#include "TemporaryFolder.h"

#include "events/HexEvent.h"
#include "plants/HexPlantManager.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

using flat_world::EventRecorder;
using flat_world::tileId;

namespace {

// Each test parses into a new library, so ids start at 1. The shipped data comes first because
// tile names and substrate lists are resolved while a plant is parsed.
class HexPlantLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { shipped::loadLootAndCrafting(); }
    HexPlantLibrary plants;
};

class HexPlantManagerTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        // The shared library outlives a single test, and loading the same names again would be
        // reported as duplicates, so the static initialiser loads them once per process. It
        // follows the shipped data, whose tiles and soil list these plants use.
        static const bool loaded = [] {
            TemporaryFolder folder;
            testing::internal::CaptureStdout();
            HexPlantLibrary::getInstance()->loadPlantFile(folder.write(
                "t.txt", "t_single\n{\n    PLANT_TILE: wheat_ripe\n    SUBSTRATE: soil\n}\n"
                         "t_negative\n{\n    PLANT_TILE: wheat_sprout, -50\n    PLANT_TILE: wheat_ripe\n"
                         "    SUBSTRATE: soil\n}\n"
                         "t_swinging\n{\n    PLANT_TILE: wheat_sprout, 100, 11\n    PLANT_TILE: wheat_ripe\n"
                         "    SUBSTRATE: soil\n}\n"
                         "t_short\n{\n    PLANT_TILE: wheat_sprout, 5, 3\n    PLANT_TILE: wheat_ripe\n"
                         "    SUBSTRATE: soil\n}\n"
                         "t_rootless\n{\n    PLANT_TILE: wheat_sprout\n}\n"));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            return true;
        }();
        (void)loaded;
        flat_world::FlatWorldTest::SetUp();
        manager = world.getPlantManager();
    }
    static uint64_t plant(const std::string& name) {
        // Planting id 0 does nothing, so without this check a misspelt name would look like a
        // planting that was refused.
        const uint64_t id = HexPlantLibrary::getInstance()->getPlantId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    uint64_t tileAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }
    static uint32_t nextDraw() { return static_cast<uint32_t>(HexRandom::getGenerator()()); }
    // Tells whether exactly `draws` generator values were used since the seed was set: takes the
    // next value, reseeds, skips that many and compares. With 1 draw, the value taken must be the
    // seed's second. The check itself leaves the generator reseeded and advanced.
    static ::testing::AssertionResult drewSince(uint32_t seed, int draws) {
        const uint32_t actual = nextDraw();
        HexRandom::seed(seed);
        for (int i = 0; i < draws; ++i) nextDraw();
        if (actual == nextDraw()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not " << draws << " draws";
    }

    HexPlantManager* manager = nullptr;
    const HexCoord field{5, 5, 2}; // the air above a grass cell
};

} // namespace

TEST_F(HexPlantLibraryTest, StagesAndSubstrateAreReadAndBadPlantsAreSkipped) {
    TemporaryFolder folder;
    // Wheat covers the lenient cases: a stage without numbers, one with a surplus field, one with
    // a time only, and two SUBSTRATE lines of which the last counts. Each later entry has one
    // fault.
    folder.write("a.txt", "wheat\n{\n    PLANT_TILE: wheat_sprout\n    PLANT_TILE: wheat_young, 300, 4, extra\n"
                          "    PLANT_TILE: wheat_ripe, 7\n    SUBSTRATE: walls\n    SUBSTRATE: soil\n}\n"
                          "bare\n{\n    SUBSTRATE: soil\n}\n"
                          "bad_tile\n{\n    PLANT_TILE: roses, 5\n}\n"
                          "bad_list\n{\n    PLANT_TILE: wheat_ripe\n    SUBSTRATE: clouds\n}\n"
                          "bad_key\n{\n    plant_tile: wheat_ripe\n}\n"
                          "bad_time\n{\n    PLANT_TILE: wheat_ripe, soon\n}\n");
    folder.write("b.txt", "wheat\n{\n    PLANT_TILE: wheat_ripe\n}\nrootless\n{\n    PLANT_TILE: wheat_ripe\n}\n");
    testing::internal::CaptureStdout();
    plants.loadPlants(folder.path().string());
    const auto line = [&](const std::string& entry, const std::string& reason) {
        return "Error. Failed to parse plant " + entry + ". " + reason + " [HexPlantLibrary, entry " + entry + " of " +
               folder.file("a.txt") + "]\n";
    };
    // Errors come in name order within a file, not as written: bare stands second in a.txt but is
    // reported last.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              line("bad_key", "Error. Unknown property plant_tile.") +
                  line("bad_list", "Error. Invalid tile_list_id clouds.") +
                  line("bad_tile", "Error. Invalid tile_id roses, 5.") +
                  line("bad_time", "stoi: a value is not a number, or out of range.") +
                  line("bare", "Error. A plant needs at least one PLANT_TILE.") +
                  "Error. Duplicate plant name wheat. [HexPlantLibrary, entry wheat of " + folder.file("b.txt") + "]\n");
    // Rejected entries use up no id: five bad plants and a duplicate lie between these two.
    EXPECT_EQ(plants.getPlantId("wheat"), 1u);
    EXPECT_EQ(plants.getPlantId("rootless"), 2u);
    const HexPlantLibrary::PlantDef& wheat = plants.getPlantDef(1);
    ASSERT_EQ(wheat.tiles.size(), 3u);
    EXPECT_EQ(wheat.tiles[0].tile_id, tileId("wheat_sprout"));
    EXPECT_EQ(wheat.tiles[0].growth_time, 1u);
    EXPECT_EQ(wheat.tiles[0].growth_variation, 1);
    EXPECT_EQ(wheat.tiles[1].growth_time, 300u);
    EXPECT_EQ(wheat.tiles[1].growth_variation, 4);
    EXPECT_EQ(wheat.tiles[2].growth_time, 7u);
    EXPECT_EQ(wheat.substrate_tile_list_id, HexTileListLibrary::getInstance()->getTileListId("soil"));
    EXPECT_EQ(plants.getPlantDef(2).substrate_tile_list_id, 0u);
    EXPECT_TRUE(plants.getPlantDef(0).tiles.empty());
    EXPECT_EQ(plants.getPlantName(2), "rootless");
    EXPECT_EQ(plants.getPlantName(9), "invalid");
}

TEST_F(HexPlantManagerTest, WheatGrowsStageByStageOnItsTicks) {
    EventRecorder events({HexEvent::PLANT_PLANTED_EVENT, HexEvent::PLANT_GROWN_EVENT});
    HexRandom::seed(21);
    manager->addPlant(field, plant("wheat"), 0);
    drain();
    EXPECT_EQ(tileAt(field), tileId("wheat_sprout"));
    EXPECT_TRUE(drewSince(21, 0)) << "a variation of 1 draws nothing";
    std::vector<flat_world::Recorded> posted = events.take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, HexEvent::PLANT_PLANTED_EVENT);
    EXPECT_EQ(posted[0].event->getValue<HexCoord>(HexEvent::POS), field);
    EXPECT_EQ(posted[0].event->getValue<uint64_t>(HexEvent::PLANT_TILE_ID), tileId("wheat_sprout"));
    ASSERT_EQ(manager->getAllPlants().count(field), 1u);
    // current_tile is the index of the stage to grow next, not of the one standing: the sprout is
    // stage 0, so 1 points at wheat_young.
    EXPECT_EQ(manager->getAllPlants().at(field).current_tile, 1);
    EXPECT_EQ(manager->getAllPlants().at(field).growth_tick, static_cast<int32_t>(START_TICK + 6000));

    runTick(START_TICK + 5999);
    EXPECT_EQ(tileAt(field), tileId("wheat_sprout"));
    runTick(START_TICK + 6000);
    EXPECT_EQ(tileAt(field), tileId("wheat_young"));
    // The next stage takes 12000 ticks moved by twice one draw over -1200..1200.
    // The world's tile actions draw in the same tick first, so the draw is
    // not predicted from a seed here.
    const auto ripe = static_cast<uint32_t>(manager->getAllPlants().at(field).growth_tick);
    // The variation of 2 multiplies the draw, so the shift is even and at most 2 * 1200 = 2400
    // either way: wheat ripens 9600 to 14400 ticks after it turned young.
    const int64_t moved = static_cast<int64_t>(ripe) - (START_TICK + 6000 + 12000);
    EXPECT_LE(moved, 2400);
    EXPECT_GE(moved, -2400);
    EXPECT_EQ(moved % 2, 0);

    runTick(ripe);
    EXPECT_EQ(tileAt(field), tileId("wheat_ripe"));
    EXPECT_TRUE(manager->getAllPlants().empty());
    // The recorder was last emptied after planting, so a single event here also shows that the
    // middle stage posted none.
    posted = events.take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, HexEvent::PLANT_GROWN_EVENT);
    EXPECT_EQ(posted[0].event->getValue<uint64_t>(HexEvent::PLANT_TILE_ID), tileId("wheat_ripe"));
}

TEST_F(HexPlantManagerTest, PlantingNeedsSubstrateBelowAndAirAtTheCell) {
    EventRecorder events({HexEvent::PLANT_PLANTED_EVENT, HexEvent::PLANT_GROWN_EVENT});
    // Above air, and a plant without substrate: nothing at all.
    manager->addPlant(HexCoord(5, 5, 3), plant("wheat"), 0);
    manager->addPlant(field, plant("t_rootless"), 0);
    manager->addPlant(field, 0, 0);
    drain();
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(tileAt(field), tileId("air"));

    // A cell that is not air: announced, but nothing is written or kept.
    const HexCoord blocked(6, 5, 2);
    terrain->setTile(blocked, tileId("stone"));
    manager->addPlant(blocked, plant("wheat"), 0);
    drain();
    EXPECT_EQ(tileAt(blocked), tileId("stone"));
    EXPECT_TRUE(manager->getAllPlants().empty());
    EXPECT_EQ(events.takeTypes(), std::vector<HexEvent::EventType>{HexEvent::PLANT_PLANTED_EVENT});

    // Planting again over a growing plant ends both; the stage stays.
    manager->addPlant(field, plant("wheat"), 0);
    // The cell no longer holds air, so this call keeps nothing and drops the first plant's record
    // too. Tick START_TICK + 6000, when that plant was due to turn young, then passes without a
    // change.
    manager->addPlant(field, plant("wheat"), 0);
    EXPECT_TRUE(manager->getAllPlants().empty());
    runTick(START_TICK + 6000);
    EXPECT_EQ(tileAt(field), tileId("wheat_sprout"));

    // A cell changed by someone else ends the plant at its next step.
    const HexCoord trampled(7, 5, 2);
    // Planted at START_TICK + 6000, so its first step is due at START_TICK + 12000. That step
    // finds air instead of the sprout and drops the record without writing wheat_young.
    manager->addPlant(trampled, plant("wheat"), 0);
    terrain->setTile(trampled, tileId("air"));
    runTick(START_TICK + 12000);
    EXPECT_EQ(tileAt(trampled), tileId("air"));
    EXPECT_TRUE(manager->getAllPlants().empty());
}

TEST_F(HexPlantManagerTest, OddDelaysAndSingleStagePlants) {
    EventRecorder events({HexEvent::PLANT_PLANTED_EVENT, HexEvent::PLANT_GROWN_EVENT});
    // One stage: full-grown at once, announced before the planting.
    manager->addPlant(field, plant("t_single"), 0);
    drain();
    EXPECT_EQ(tileAt(field), tileId("wheat_ripe"));
    EXPECT_EQ(events.takeTypes(),
              (std::vector<HexEvent::EventType>{HexEvent::PLANT_GROWN_EVENT, HexEvent::PLANT_PLANTED_EVENT}));
    EXPECT_TRUE(manager->getAllPlants().empty());

    // A negative time, or a variation that swings below zero, grows on the next tick.
    const HexCoord a(6, 6, 2), b(7, 6, 2), c(8, 6, 2);
    manager->addPlant(a, plant("t_negative"), 0);
    // A negative delay is raised to 1, so -50 does not put the due tick in the past.
    EXPECT_EQ(manager->getAllPlants().at(a).growth_tick, static_cast<int32_t>(START_TICK + 1));
    bool below = false;
    // Looks for a seed whose draw makes the delay negative. Only g = -10 does: 100 + 11 * -10 =
    // -10, while g = -9 still leaves 1. The draw reaches a tenth of the time either way, here 10.
    for (uint32_t seed = 1; seed < 40 && !below; ++seed) {
        HexRandom::seed(seed);
        const int32_t g = HexRandom::getUniformInt(-10, 10);
        below = 100 + 11 * g < 0;
        if (!below) continue;
        // The trial draw used up a value; seeding again lets addPlant make the same draw.
        HexRandom::seed(seed);
        manager->addPlant(b, plant("t_swinging"), 0);
        EXPECT_EQ(manager->getAllPlants().at(b).growth_tick, static_cast<int32_t>(START_TICK + 1));
    }
    ASSERT_TRUE(below);
    // A time of 5 with variation 3 still draws once, and g is always 0.
    HexRandom::seed(77);
    // A tenth of 5 is 0 in whole numbers, so the draw is over 0..0 and the delay stays 5.
    manager->addPlant(c, plant("t_short"), 0);
    EXPECT_TRUE(drewSince(77, 1));
    EXPECT_EQ(manager->getAllPlants().at(c).growth_tick, static_cast<int32_t>(START_TICK + 5));
    runTick(START_TICK + 1);
    EXPECT_EQ(tileAt(a), tileId("wheat_ripe"));
    EXPECT_EQ(tileAt(b), tileId("wheat_ripe"));
}

TEST_F(HexPlantManagerTest, RestoredPlantsGrowOnWithoutTouchingTheTerrain) {
    terrain->setTile(field, tileId("wheat_young"));
    // The record holds the plant's id, the index of its next stage and the due tick. Index 2 is
    // wheat_ripe, so the cell must already hold wheat_young, or the step would end the plant as it
    // does for a trampled one.
    manager->loadPlant(field, HexPlantManager::PlantInfo{plant("wheat"), 2, static_cast<int32_t>(START_TICK + 50)});
    EXPECT_EQ(tileAt(field), tileId("wheat_young"));
    runTick(START_TICK + 50);
    EXPECT_EQ(tileAt(field), tileId("wheat_ripe"));

    // A saved tick already past grows on the next tick; a stage past the end
    // writes nothing.
    const HexCoord late(6, 5, 2), beyond(7, 5, 2);
    terrain->setTile(late, tileId("wheat_sprout"));
    manager->loadPlant(late, HexPlantManager::PlantInfo{plant("wheat"), 1, 10});
    // Wheat has stages 0 to 2, so index 3 names no tile, and the step only drops the record.
    manager->loadPlant(beyond, HexPlantManager::PlantInfo{plant("wheat"), 3, static_cast<int32_t>(START_TICK + 51)});
    runTick(START_TICK + 51);
    EXPECT_EQ(tileAt(late), tileId("wheat_young"));
    EXPECT_EQ(tileAt(beyond), tileId("air"));
    // Only this cell is looked up, because the plant at `late` is still kept and waits to ripen.
    EXPECT_EQ(manager->getAllPlants().count(beyond), 0u);
}
