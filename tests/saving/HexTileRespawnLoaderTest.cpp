// "tile_respawn.txt": the exact bytes, the round trip, a looted tile that
// grows back at its saved tick after a load, and the sections skipped or
// refused.
#include "saving/HexTileRespawnLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "terrain/HexTileRespawnManager.h"

#include <gtest/gtest.h>

namespace {

using Respawn = HexTileRespawnManager::TileRespawnDef;
using flat_world::tileId;

// Runs the loader against the flat world of the base class. Each call makes a new loader, so only
// the world's respawn manager carries state from one save or load to the next.
class HexTileRespawnLoaderTest : public flat_world::FlatWorldTest {
protected:
    HexTileRespawnManager& respawns() { return *world.getTileRespawnManager(); }
    std::string save(const std::string& name) {
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // gives a string.
        EXPECT_TRUE(HexTileRespawnLoader(&world).saveTilesRespawnToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) {
        HexTileRespawnLoader(&world).loadTilesRespawnFromDisk(folder.write("tile_respawn.txt", text));
    }

    TemporaryFolder folder;
};

} // namespace

TEST_F(HexTileRespawnLoaderTest, PendingRespawnsAreWrittenByCellAndGrowBackAtTheirTick) {
    // With nothing pending the save still succeeds and leaves an empty file.
    EXPECT_EQ(save("none.txt"), "");
    respawns().scheduleTileRespawn(HexCoord(2, 3, 2), tileId("berry_bush"), now() + 40);
    respawns().scheduleTileRespawn(HexCoord(10, 3, 2), tileId("wheat_ripe"), 4000000000u);
    const std::string text = save("two.txt");
    // Sections stand in text order, so "10,3,2" comes before "2,3,2". The tick 1040 is now() + 40
    // with the clock at 1000, and 4000000000 must be written unsigned, being beyond a signed
    // 32-bit int.
    EXPECT_EQ(text, "10,3,2\n{\n    tile_type_id: wheat_ripe\n    respawn_tick: 4000000000\n}\n"
                    "2,3,2\n{\n    tile_type_id: berry_bush\n    respawn_tick: 1040\n}\n");
    const std::map<HexCoord, Respawn> saved = respawns().getAllTileRespawns();

    // A second world that never had these respawns scheduled, so what it holds after the load can
    // only come from the file.
    HexWorld other(16, true, "other_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    HexTileRespawnLoader(&other).loadTilesRespawnFromDisk(folder.file("two.txt"));
    EXPECT_EQ(other.getTileRespawnManager()->getAllTileRespawns(), saved);
    // Stops at tick 1039, one short of the saved 1040, where the cell must still be air; the
    // single tick after it brings the bush.
    runUntil(now() + 39);
    EXPECT_EQ(other.getTerrain()->getTile(HexCoord(2, 3, 2)).getTypeId(), tileId("air"));
    runTick(now() + 1);
    EXPECT_EQ(other.getTerrain()->getTile(HexCoord(2, 3, 2)).getTypeId(), tileId("berry_bush"));
}

TEST_F(HexTileRespawnLoaderTest, UnknownTypesAreSkippedAndTicksKeepTheirLow32Bits) {
    // Both "3,3,2" and "03,3,2" parse to the same cell. The tick 4294972296 is 2^32 + 5000, so
    // 5000 is kept. The two unknown types drop their own sections without stopping the load.
    load("1,1,2\n{\n    tile_type_id: no_such_tile\n    respawn_tick: 5000\n}\n"
         "2,2,2\n{\n    tile_type_id: invalid\n    respawn_tick: 5000\n}\n"
         "3,3,2\n{\n    tile_type_id: berry_bush\n    respawn_tick: 4294972296\n    other: x\n}\n"
         "03,3,2\n{\n    tile_type_id: wheat_ripe\n    respawn_tick: 6000\n}\n");
    // "3,3,2" is read after "03,3,2" and replaces it.
    EXPECT_EQ(respawns().getAllTileRespawns(),
              (std::map<HexCoord, Respawn>{{HexCoord(3, 3, 2), Respawn{HexCoord(3, 3, 2), tileId("berry_bush"), 5000}}}));
    EXPECT_EQ(errorText([&] { load("4,4\n{\n    tile_type_id: berry_bush\n}\n"); }), "Error: invalid coord: 4,4.");
    // The number conversion's own message comes through, with no file or key added.
    EXPECT_EQ(errorText([&] { load("4,4,2\n{\n    tile_type_id: berry_bush\n    respawn_tick: soon\n}\n"); }),
              "stoull");
    // The refused loads neither added the cell 4,4,2 nor dropped the respawn loaded before them.
    EXPECT_EQ(respawns().getAllTileRespawns().size(), 1u);
    // Both keys are in every section; a tick is never negative.
    EXPECT_EQ(errorText([&] { load("4,4,2\n{\n    respawn_tick: 5\n}\n"); }), "Error: key \"tile_type_id\" is missing.");
    // The sign needs its own check: std::stoull accepts "-5" and wraps it, and the low 32 bits
    // would then be the far-off tick 4294967291.
    EXPECT_EQ(errorText([&] { load("4,4,2\n{\n    tile_type_id: berry_bush\n    respawn_tick: -5\n}\n"); }),
              "Error: a tick is never negative.");
    EXPECT_EQ(respawns().getAllTileRespawns().size(), 1u);
}
