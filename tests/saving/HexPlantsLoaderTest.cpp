// "plants.txt": the exact bytes, the round trip, a plant that grows on from
// its saved stage after a load, and how numbers and names read back.
#include "saving/HexPlantsLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "../items/ShippedLootAndCrafting.h"
#include "SavingTestSupport.h"
#include "plants/HexPlantLibrary.h"
#include "plants/HexPlantManager.h"

#include <gtest/gtest.h>

namespace {

using Plant = HexPlantManager::PlantInfo;
using flat_world::tileId;

// Compares the plants field by field. With the sizes equal, finding each cell of a in b is enough,
// since b then has no room for an extra cell.
bool samePlants(const std::map<HexCoord, Plant>& a, const std::map<HexCoord, Plant>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [cell, plant] : a) {
        const auto other = b.find(cell);
        if (other == b.end() || other->second.plant_id != plant.plant_id ||
            other->second.current_tile != plant.current_tile || other->second.growth_tick != plant.growth_tick) {
            return false;
        }
    }
    return true;
}

class HexPlantsLoaderTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        flat_world::FlatWorldTest::SetUp();
        wheat = HexPlantLibrary::getInstance()->getPlantId("wheat");
        // Ends the set-up here if wheat has no id, because the tests build their plants and
        // section texts on that kind.
        ASSERT_NE(wheat, 0u);
    }
    HexPlantManager& plants() { return *world.getPlantManager(); }
    // Returns the exact text written. Saving and loading each use a fresh loader, so nothing
    // passes from one to the other except through the world and the file.
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexPlantsLoader(&world).savePlantsToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) { HexPlantsLoader(&world).loadPlantsFromDisk(folder.write("plants.txt", text)); }

    uint64_t wheat = 0;
    TemporaryFolder folder;
};

} // namespace

TEST_F(HexPlantsLoaderTest, PlantsAreWrittenByCellAndGrowOnFromTheirSavedStage) {
    EXPECT_EQ(save("none.txt"), "");
    plants().loadPlant(HexCoord(2, 3, 4), Plant{wheat, -1, 1200});
    // No plant in the library has the id 999, so its name is written as "invalid". 4000000000 does
    // not fit a signed 32-bit tick and is held as -294967296, yet the file shows the unsigned
    // number again, while current_tile keeps its sign and is written as -1. Cells are sorted as
    // text, which puts 10,3,4 before 2,3,4.
    plants().loadPlant(HexCoord(10, 3, 4), Plant{999, 2, static_cast<int32_t>(4000000000u)});
    EXPECT_EQ(save("two.txt"), "10,3,4\n{\n    plant_id: invalid\n    current_tile: 2\n    growth_tick: 4000000000\n}\n"
                               "2,3,4\n{\n    plant_id: wheat\n    current_tile: -1\n    growth_tick: 1200\n}\n");

    // A plant of no kind is written, but no load takes it back.
    save("invalid.txt");
    EXPECT_EQ(errorText([&] { HexPlantsLoader(&world).loadPlantsFromDisk(folder.file("invalid.txt")); }),
              "Error: no plant is named invalid.");
    // Replaces the plant of no kind on this cell. Left in place, it would be written to field.txt
    // too, and the load into the second world would be refused.
    plants().loadPlant(HexCoord(10, 3, 4), Plant{wheat, 2, 1200});

    // A field of wheat: sprouted in the first world, saved, grown on in another.
    const HexCoord field(5, 5, 2);
    plants().addPlant(field, wheat, 0);
    drain();
    ASSERT_EQ(terrain->getTile(field).getTypeId(), tileId("wheat_sprout"));
    // Taken after the first stage has been reached, so growth_tick is now the tick at which the
    // next stage is due. The checks at the end are timed by it.
    const Plant sprouted = plants().getAllPlants().at(field);
    save("field.txt");

    // A second world has none of these plants, so whatever it holds after the load came from the
    // file.
    HexWorld other(16, true, "other_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // The terrain is saved with the stage already written.
    other.getTerrain()->setTile(field, tileId("wheat_sprout"));
    HexPlantsLoader(&other).loadPlantsFromDisk(folder.file("field.txt"));
    std::map<HexCoord, Plant> expected = plants().getAllPlants();
    EXPECT_TRUE(samePlants(other.getPlantManager()->getAllPlants(), expected));
    // The boundary is exact: one tick before growth_tick the tile is still a sprout, and on that
    // tick it turns young. Loading must therefore neither restart the growth nor run it early.
    runUntil(static_cast<uint32_t>(sprouted.growth_tick) - 1);
    EXPECT_EQ(other.getTerrain()->getTile(field).getTypeId(), tileId("wheat_sprout"));
    runTick(static_cast<uint32_t>(sprouted.growth_tick));
    EXPECT_EQ(other.getTerrain()->getTile(field).getTypeId(), tileId("wheat_young"));
}

TEST_F(HexPlantsLoaderTest, NumbersKeepTheirLow32BitsAndKeysAreComparedWhole) {
    // 4294967295 is 2^32 - 1 and reads back as -1, while the low 32 bits of 4294967296 are all
    // zero. Plant_id differs from plant_id only in case, and plant_idx only by one letter at the
    // end. Were either taken for the real key, the name "nothing" would stop the load.
    load("1,1,2\n{\n    plant_id: wheat\n    current_tile: 4294967295\n    growth_tick: 4294967296\n}\n"
         "2,2,2\n{\n    plant_id: wheat\n    Plant_id: nothing\n    plant_idx: nothing\n    current_tile: 1\n"
         "    growth_tick: 5000\n}\n");
    const std::map<HexCoord, Plant>& loaded = plants().getAllPlants();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at(HexCoord(1, 1, 2)).plant_id, wheat);
    EXPECT_EQ(loaded.at(HexCoord(1, 1, 2)).current_tile, -1);
    EXPECT_EQ(loaded.at(HexCoord(2, 2, 2)).plant_id, wheat);
    EXPECT_EQ(errorText([&] { load("3,3,2\n{\n    plant_id: wheat\n    current_tile: 1\n    growth_tick: soon\n}\n"); }),
              "stoull");
    // The section lacks two keys as well, yet the error is about its name, so the cell is checked
    // before the missing keys are reported.
    EXPECT_EQ(errorText([&] { load("3,3\n{\n    plant_id: wheat\n}\n"); }), "Error: invalid coord: 3,3.");
    // Every plant has its three keys and is of a kind the library holds.
    EXPECT_EQ(errorText([&] { load("3,3,2\n{\n    plant_id: wheat\n}\n"); }), "Error: key \"current_tile\" is missing.");
    EXPECT_EQ(errorText([&] { load("3,3,2\n{\n    plant_id: nothing\n    current_tile: 1\n    growth_tick: 5\n}\n"); }),
              "Error: no plant is named nothing.");
    EXPECT_EQ(loaded.size(), 2u);
}
