/*
 * Writes small tile definition files to a scratch folder, loads them into a HexTileLibrary and
 * checks the ids, names, properties and messages that result. Names belong to the library
 * instance, but the property rows go into the static table HexTile::type_properties, which all
 * instances share, so the fixture saves and restores it around a test. Problems take two forms:
 * malformed values and a missing folder throw out of the load, while duplicates, unknown names and
 * a full table are printed and loading goes on. Loot names need a separate call after loading.
 */
#include "TestPaths.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include "SkippedEntryLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A scratch tile folder and a library of its own; the shared type table is
// restored afterwards so other tests see it as they left it.
class HexTileLibraryTest : public testing::Test {
protected:
    // The shared table is saved before anything is loaded. The folder name joins the process id
    // and the test name, so test processes running side by side do not share files, and leftovers
    // under the same name are removed first. The data/tiles level is the layout that initialize()
    // expects next to a bin folder.
    void SetUp() override {
        saved = HexTile::type_properties;
        folder = fs::temp_directory_path() /
                 ("quillmarsh_tiles_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data" / "tiles");
    }
    void TearDown() override {
        HexTile::type_properties = saved;
        fs::remove_all(folder);
    }

    // Opening the stream truncates an existing file, so writing the same name again replaces its
    // content. The temporary stream closes at the end of the statement, which puts the text on
    // disk before a load reads it.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder / "data" / "tiles" / name) << text;
    }
    // Loads the folder and returns what the library printed.
    std::string load() {
        testing::internal::CaptureStdout();
        try {
            library.loadTiles((folder / "data" / "tiles").string());
        } catch (...) {
            // The capture has to end before the exception leaves, because GoogleTest allows only
            // one stdout capture at a time and the next one would abort the program.
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }

    fs::path folder;
    HexTileLibrary library;
    std::array<HexTile::PropertyRow, HexTile::NUM_TYPES> saved;
};

// An empty body gives a block without keys, which is still a complete definition.
std::string block(const std::string& name, const std::string& body = "") {
    return name + "\n{\n" + body + "}\n";
}

} // namespace

TEST_F(HexTileLibraryTest, IdsFollowFilePathThenBlockName) {
    // z stands before y in the file, yet y gets id 1 and z id 2, so blocks are numbered by name
    // within a file. x comes last because its file sorts after a.txt. Numbering starts at 1, as 0
    // stands for no tile.
    write("a.txt", block("z") + block("y"));
    write("b.txt", block("x"));
    EXPECT_EQ(load(), "");
    EXPECT_EQ(library.getTileId("y"), 1u);
    EXPECT_EQ(library.getTileId("z"), 2u);
    EXPECT_EQ(library.getTileId("x"), 3u);
    EXPECT_EQ(library.getNextId(), 4u);
    EXPECT_EQ(library.getTileName(3), "x");
    EXPECT_EQ(library.getTileTypeProperty(2, HexTile::TYPE_ID), 2);
}

TEST_F(HexTileLibraryTest, DuplicateNameKeepsTheFirstAndUsesNoId) {
    write("a.txt", block("stone", "WALKABLE: 1\n"));
    // wood follows the duplicate in this file, so its id of 2 shows that the refused block did not
    // use up a number. The differing WALKABLE values show which of the two stone blocks was kept.
    write("b.txt", block("stone", "WALKABLE: 0\n") + block("wood"));
    const std::string out = load();
    EXPECT_EQ(out, "Error. Duplicate tile name stone. [HexTileLibrary, entry stone of " +
                       (folder / "data" / "tiles" / "b.txt").string() + "]\n");
    EXPECT_EQ(library.getTileId("stone"), 1u);
    EXPECT_EQ(library.getTileTypeProperty(1, HexTile::WALKABLE), 1);
    EXPECT_EQ(library.getTileId("wood"), 2u);
}

TEST_F(HexTileLibraryTest, BlockWithoutKeysGetsTheDefaults) {
    write("a.txt", block("bare"));
    load();
    const HexTile::PropertyRow& row = HexTile::getTypeProperties(1);
    // Goes through the whole row, so a property added later with a default other than 0 fails here
    // until it gets its own case.
    for (int slot = 0; slot < HexTile::NUM_PROPERTIES; ++slot) {
        switch (slot) {
        case HexTile::WALK_SPEED: EXPECT_EQ(row[slot], 100); break;
        case HexTile::VALID: EXPECT_EQ(row[slot], 1); break;
        case HexTile::TYPE_ID: EXPECT_EQ(row[slot], 1); break;
        case HexTile::NAME: EXPECT_NE(row[slot], 0); break;
        default: EXPECT_EQ(row[slot], 0) << "slot " << slot;
        }
    }
    EXPECT_EQ(library.getTileName(1), "bare");
    EXPECT_EQ(library.getTileDescription(1), "");
}

TEST_F(HexTileLibraryTest, ValuesOfEveryKind) {
    // One block covers the value rules. Repeated DESCRIPTION lines are joined with a line break,
    // "50 slow" is read as 50, and LADDER 2 and ROPE_ANCHOR -1 both count as set because they are
    // not zero. An image that does not exist leaves GRAPHICS at 0 without a message, and the
    // unknown COLOUR is reported while the rest of the block is kept.
    write("a.txt", block("door", "DESCRIPTION: Old\nDESCRIPTION: door\nWALK_SPEED: 50 slow\n"
                                 "DRAW_TYPE: SPRITE\nLAYER: OVERLAY\nLADDER: 2\nROPE_ANCHOR: -1\n"
                                 "LOOTABLE: 1\nWALKABLE: 0\nWALKABLE: 1\nGRAPHICS: no_such_image.png\n"
                                 "DOOR_TO: door\nCOLOUR: red\n"));
    EXPECT_EQ(withFileNamesOnly(load()), "Error. Unknown property COLOUR. [HexTileLibrary, entry door of a.txt]\n");
    uint64_t id = library.getTileId("door");
    EXPECT_EQ(library.getTileDescription(id), "Old\ndoor");
    EXPECT_EQ(library.getTileTypeProperty(id, HexTile::WALK_SPEED), 50);
    EXPECT_EQ(library.getTileTypeProperty(id, HexTile::DRAW_TYPE), 4);
    EXPECT_EQ(library.getTileTypeProperty(id, HexTile::WALKABLE), 1); // the last line wins
    EXPECT_EQ(library.getTileTypeProperty(id, HexTile::GRAPHICS), 0);
    EXPECT_TRUE(library.isOverlay(id));
    EXPECT_TRUE(library.isTileLadder(id));
    EXPECT_TRUE(library.isTileRopeAnchor(id));
    EXPECT_TRUE(library.isTileLootable(id));
    EXPECT_EQ(library.getDoorSwitchTarget(id), id); // a door may switch to itself
}

TEST_F(HexTileLibraryTest, MalformedValuesStopLoading) {
    struct Case {
        std::string body;
        std::string message;
    };
    // The last two cases carry only "stoi" because the message of the std::stoi exception is
    // passed through unchanged: yes has no digits, and 99999999999 is too large for an int.
    const Case cases[] = {
        {"DRAW_TYPE: sprite\n", "Error: draw type sprite is invalid."},
        {"LAYER: TOP\n", "Error: layer TOP is invalid."},
        {"WALKABLE: yes\n", "stoi"},
        {"WALK_SPEED: 99999999999\n", "stoi"},
    };
    for (const Case& c : cases) {
        // A new library per case keeps the remains of a load that broke off from affecting the
        // next one.
        HexTileLibrary fresh;
        write("a.txt", block("bad", c.body));
        testing::internal::CaptureStdout();
        try {
            fresh.loadTiles((folder / "data" / "tiles").string());
            // ADD_FAILURE lets the loop go on, so the capture is still ended below. FAIL would
            // return from the test with the capture open.
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(HexTileLibraryTest, NonPositiveWalkSpeedIsRefused) {
    // Zero is a well-formed number, so it does not stop the load like the malformed values do; the
    // default of 100 takes its place.
    write("a.txt", block("glue", "WALK_SPEED: 0\n"));
    EXPECT_EQ(withFileNamesOnly(load()),
              "Error. WALK_SPEED 0 is not positive, walk speed 100 used instead. [HexTileLibrary, entry glue of a.txt]\n");
    EXPECT_EQ(library.getTileTypeProperty(1, HexTile::WALK_SPEED), 100);
}

TEST_F(HexTileLibraryTest, UnknownDoorTargetLeavesNoDoor) {
    write("a.txt", block("gate", "DOOR_TO: nowhere\n"));
    // The message names no entry or file, unlike the one for a bad WALK_SPEED. The tile itself
    // stays defined, with 0 as its switch target.
    EXPECT_EQ(load(), "Error. Invalid DOOR_TO name nowhere.\n");
    EXPECT_EQ(library.getDoorSwitchTarget(1), 0u);
}

TEST_F(HexTileLibraryTest, LootNamesAreResolvedLater) {
    write("a.txt", block("chest", "LOOT: no_such_loot\nLOOTABLE: 1\n"));
    load();
    // Loading keeps the loot name aside and leaves the id at 0; initialize_loot_map() looks the
    // name up and reports it if it is unknown.
    EXPECT_EQ(library.getTileLoot(1), 0u);
    testing::internal::CaptureStdout();
    library.initialize_loot_map();
    library.initialize_loot_map(); // the names are gone after the first call
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error. Invalid LOOT name no_such_loot.\n");
    EXPECT_EQ(library.getTileLoot(1), 0u);
}

TEST_F(HexTileLibraryTest, NamedIdsAndLookUpsOfUnknowns) {
    // In name order default_ocean comes before dirt, which makes the ids 1, 2 and 3 for air,
    // default_ocean and dirt.
    write("a.txt", block("air") + block("dirt") + block("default_ocean"));
    load();
    EXPECT_EQ(library.getAirTileId(), 1u);
    EXPECT_EQ(library.getOceanTileId(), 2u);
    EXPECT_EQ(library.getDirtTileId(), 3u);
    EXPECT_EQ(library.getTileId("lava"), 0u);
    EXPECT_EQ(library.getTileId(""), 0u);
    EXPECT_EQ(library.getTileName(0), "invalid");
    // 300 lies beyond the 256 rows of the table, while 100 is inside it but belongs to no loaded
    // tile. Both have to give the same answer.
    EXPECT_EQ(library.getTileName(300), "invalid");
    EXPECT_EQ(library.getTileName(100), "invalid");
}

TEST_F(HexTileLibraryTest, CapacityIsReportedAndTheInvalidRowIsNeverOverwritten) {
    // The number is padded to three digits so that name order equals number order. Block t253
    // therefore gets id 254.
    auto manyBlocks = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "t%03d", i);
            text += block(name, "WALKABLE: 1\n");
        }
        return text;
    };
    // Ids 1 to 253 are used and the next one is 254, which is still free, so nothing is printed.
    write("a.txt", manyBlocks(253));
    EXPECT_EQ(load(), "");

    HexTileLibrary second;
    // The 254th block takes id 254, the last one available. The next id is then 255, which
    // triggers the message, but the tile itself is loaded.
    write("a.txt", manyBlocks(254));
    testing::internal::CaptureStdout();
    second.loadTiles((folder / "data" / "tiles").string());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("current_id: 255 Error. Too many tile types defined "), std::string::npos) << out;
    EXPECT_EQ(second.getTileId("t253"), 254u);

    HexTileLibrary third;
    // Blocks t254 and t255 find no id and are skipped, so the next id stays at 255. The blocks all
    // set WALKABLE to 1, so a 0 in row 255 shows that neither was written there.
    write("a.txt", manyBlocks(256));
    testing::internal::CaptureStdout();
    third.loadTiles((folder / "data" / "tiles").string());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. No tile type id left for tile t254, tile type skipped. [HexTileLibrary, entry t254 of "),
              std::string::npos)
        << out;
    EXPECT_EQ(third.getTileId("t254"), 0u);
    EXPECT_EQ(third.getNextId(), 255u);
    EXPECT_EQ(HexTile::getTypeProperties(255)[HexTile::WALKABLE], 0);
    EXPECT_EQ(HexTile::getTypeProperties(255)[HexTile::TYPE_ID], 0);
}

TEST_F(HexTileLibraryTest, SetTileRefusesUndefinedIds) {
    write("a.txt", block("rock"));
    load();
    HexColumn column;
    // Type 9 is put in first, so the 0 found after the first refused id must come from setTile: a
    // refused id clears the level instead of leaving the old tile.
    column.setTileType(5, 9);
    // 0 stands for no tile, 2 is the first id not yet given out, and 257 would become 1, the valid
    // rock, if it were cut down to a byte before the check.
    for (uint64_t id : {uint64_t{0}, uint64_t{2}, uint64_t{256 + 1}}) {
        testing::internal::CaptureStdout();
        library.setTile(column, 5, id);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("tile_id: " + std::to_string(id) + " Error. Invalid tile_id requested to be set "),
                  std::string::npos)
            << out;
        EXPECT_EQ(column.getTileTypeByte(5), 0);
        EXPECT_TRUE(column.isTileFree(5));
    }
    testing::internal::CaptureStdout();
    library.setTile(column, 5, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(column[5].getTypeId(), 1u);
}

TEST_F(HexTileLibraryTest, InitializeReadsTheFolderOnce) {
    write("a.txt", block("one"));
    fs::create_directories(folder / "bin");
    // The folder is derived from the program path in argv[0], from bin to data/tiles beside it.
    // The string has to outlive argv, which points into its buffer.
    std::string executable = (folder / "bin" / "quillmarsh").string();
    char* argv[] = {executable.data()};
    testing::internal::CaptureStdout();
    library.initialize(1, argv);
    write("b.txt", block("two"));
    // b.txt exists by now, so a second read would define two. Its id of 0 below shows that the
    // repeated call did not load again.
    library.initialize(1, argv);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(library.getTileId("one"), 1u);
    EXPECT_EQ(library.getTileId("two"), 0u);
}

TEST_F(HexTileLibraryTest, MissingFolderRaises) {
    EXPECT_THROW(library.loadTiles((folder / "nothing_here").string()), std::filesystem::filesystem_error);
}

TEST_F(HexTileLibraryTest, ShippedTilesLoadCleanly) {
    testing::internal::CaptureStdout();
    library.loadTiles((fs::path(QUILLMARSH_SOURCE_DIR) / "data" / "tiles").string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* name : {"air", "grass", "dirt", "scaffolding", "default_ocean", "stone", "water",
                             "stone_wall", "stone_floor", "ladder", "wooden_door_open", "wooden_door_closed"})
        EXPECT_NE(library.getTileId(name), 0u) << name;
    // The two doors name each other, so whichever is defined first refers to a tile that comes
    // later. Their targets can be resolved only once both have ids.
    uint64_t open = library.getTileId("wooden_door_open");
    uint64_t closed = library.getTileId("wooden_door_closed");
    EXPECT_EQ(library.getDoorSwitchTarget(open), closed);
    EXPECT_EQ(library.getDoorSwitchTarget(closed), open);
    EXPECT_EQ(library.getTileTypeProperty(closed, HexTile::PASSABLE_CREATURES), 0);
    EXPECT_EQ(library.getTileTypeProperty(open, HexTile::PASSABLE_CREATURES), 1);
    EXPECT_TRUE(library.isTileLadder(library.getTileId("ladder")));
    EXPECT_EQ(library.getTileTypeProperty(library.getTileId("grass"), HexTile::WALKABLE), 1);
    EXPECT_EQ(library.getTileTypeProperty(library.getAirTileId(), HexTile::PASSABLE_CREATURES), 1);
}
