// Blueprint files: the tile list with its cleared air, the stored world size
// and origin, building tiles and items with their warnings, saving a
// scaffolding world, placement with every rotation and the shape known
// before placing, and the shipped orc village blueprints.
#include "TemporaryFolder.h"
#include "items/ItemWorldFixture.h"
#include "saving/HexBlueprintFileHandler.h"
#include "saving/SavingTestSupport.h"

#include "HexFileLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Contents = HexBlueprintFileHandler::Contents;

// A flat 16 x 16 server world turned into scaffolding (levels 0 to 32), with
// blueprint files under a temporary game root.
class HexBlueprintFileHandlerTest : public item_world::ItemWorldTest {
protected:
    // The base set-up has to run first, since it provides the terrain that is refilled here. The
    // bin folder must really exist: the handler's path runs through bin/.., and POSIX systems
    // resolve the two dots only through an existing directory.
    void SetUp() override {
        item_world::ItemWorldTest::SetUp();
        terrain->generateScaffoldingTerrain();
        std::filesystem::create_directories(folder.path() / "bin");
    }

    // Each call builds a fresh handler, so nothing kept in one can carry over to the next. The
    // constructor checks the name and throws on a bad one.
    HexBlueprintFileHandler handler(const std::string& name) {
        return HexBlueprintFileHandler(1, argv, name);
    }
    // Writes data/blueprints/<name>.txt of the temporary root.
    void writeBlueprint(const std::string& name, const std::string& text) {
        folder.write("data/blueprints/" + name + ".txt", text);
    }
    std::string readBlueprint(const std::string& name) const {
        return TemporaryFolder::read(folder.file("data/blueprints/" + name + ".txt"));
    }
    // Goes through the library's name, so expectations use the same words as the blueprint text.
    std::string tileAt(const HexCoord& cell) {
        return HexTileLibrary::getInstance()->getTileName(terrain->getTile(cell).getTypeId());
    }
    // The type names and orientations of the items on a cell, "name,o" each.
    std::vector<std::string> itemsOn(const HexCoord& cell) {
        std::vector<std::string> texts;
        for (uint64_t id : itemsAt(cell)) {
            // The orientation is reported as stored, not reduced to 0 to 5, so a wrong turn cannot
            // hide behind an equal remainder.
            const HexItem* item = world.getItem(id);
            texts.push_back(HexItemLibrary::getInstance()->getItemName(item->getProperty(HexItem::TYPE)) + "," +
                            std::to_string(item->getProperty(HexItem::ORIENTATION)));
        }
        return texts;
    }
    // Runs the call and returns what it printed.
    template <typename F>
    static std::string printed(F&& call) {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }

    // The order of these three members matters: executable is built from the folder's path, and
    // argv points into executable's buffer. Members are initialised in declaration order, so
    // moving one up would read something not yet constructed.
    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
};

// Wraps the pairs as the tiles section of a parsed file, which lets the tile reader be tested
// without a file on disk.
BlueprintTileList tilesOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Contents contents;
    contents["tiles"] = pairs;
    return readTiles(contents);
}

// The solid top is the highest level of a non-air tile in the whole list, not per column. Each
// column is then filled with air from its lowest listed cell up to that level, skipping cells that
// are listed. With stone at 0,0,5 and air at 1,0,2 the top is 5, so column 1,0 gains levels 3, 4
// and 5 while column 0,0 gains nothing.
TEST(HexBlueprintTileListTest, ClearsEachListedColumnUpToTheHighestSolidLevel) {
    // A plain TEST has no fixture to prepare the tile library, so the tiles are loaded by hand.
    loadShippedTiles();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> tiles;
        BlueprintTileList expected;
    };
    // In the last case the one solid tile is at level -1, so the top is -1. Column -1,3 starts at
    // -2 and gains level -1; column -1,-3 starts at 0, already above the top, and gains nothing.
    const std::vector<Case> cases = {
        {"the gap between two solid cells of a column",
         {{"0,0,0", "stone"}, {"0,0,3", "wood"}},
         {{HexCoord(0, 0, 0), "stone"}, {HexCoord(0, 0, 3), "wood"}, {HexCoord(0, 0, 1), "air"},
          {HexCoord(0, 0, 2), "air"}}},
        {"an air column up to the solid top; a column starting at the top gets nothing",
         {{"0,0,5", "stone"}, {"1,0,2", "air"}},
         {{HexCoord(0, 0, 5), "stone"}, {HexCoord(1, 0, 2), "air"}, {HexCoord(1, 0, 3), "air"},
          {HexCoord(1, 0, 4), "air"}, {HexCoord(1, 0, 5), "air"}}},
        {"a column whose lowest cell is above the solid top",
         {{"0,0,1", "stone"}, {"1,0,4", "air"}},
         {{HexCoord(0, 0, 1), "stone"}, {HexCoord(1, 0, 4), "air"}}},
        {"only air: nothing is added", {{"0,0,0", "air"}, {"0,0,3", "air"}},
         {{HexCoord(0, 0, 0), "air"}, {HexCoord(0, 0, 3), "air"}}},
        {"an unknown name counts as solid", {{"0,0,2", "no_such_tile"}, {"1,0,0", "air"}},
         {{HexCoord(0, 0, 2), "no_such_tile"}, {HexCoord(1, 0, 0), "air"}, {HexCoord(1, 0, 1), "air"},
          {HexCoord(1, 0, 2), "air"}}},
        {"negative levels and columns in q, then r order",
         {{"2,0,-1", "stone"}, {"-1,3,-2", "air"}, {"-1,-3,0", "air"}},
         {{HexCoord(2, 0, -1), "stone"}, {HexCoord(-1, 3, -2), "air"}, {HexCoord(-1, -3, 0), "air"},
          {HexCoord(-1, 3, -1), "air"}}},
    };
    // Lists are compared in order: the listed tiles come first as given, then the added air,
    // column by column.
    for (const Case& c : cases) {
        EXPECT_EQ(tilesOf(c.tiles), c.expected) << c.what;
    }
    // A file without a tiles section is no error and yields an empty list.
    EXPECT_TRUE(readTiles(Contents{{"blueprint", {{"origin", "1,1,1"}}}}).empty());
    EXPECT_EQ(errorText([] { tilesOf({{"0,0", "stone"}}); }), "Error: invalid coord: 0,0.");
}

TEST_F(HexBlueprintFileHandlerTest, NamesAFileBesideTheExecutableAndRefusesNamesThatLeaveTheFolder) {
    // Path comparison is lexical, so the expected value has to spell out bin and the two dots just
    // as the handler joins them.
    EXPECT_EQ(handler("orc_hut_1").getPath(),
              folder.path() / "bin" / ".." / "data" / "blueprints" / "orc_hut_1.txt");
    EXPECT_FALSE(handler("orc_hut_1").blueprintFileExists());
    // The folder carries the full file name, extension included, so a check for mere existence
    // would wrongly accept it.
    std::filesystem::create_directories(folder.path() / "data" / "blueprints" / "a_folder.txt");
    EXPECT_FALSE(handler("a_folder").blueprintFileExists()) << "a folder is no blueprint file";
    writeBlueprint("there", "blueprint\n{\n}\n");
    EXPECT_TRUE(handler("there").blueprintFileExists());

    // The lambda does nothing but build the handler, so the refusal must come from the
    // constructor, before a path can be used. A leading space is refused along with separators and
    // dots.
    for (const std::string name : {"", "..", "../../saves/w", "a/b", "/etc/passwd", " x"}) {
        const std::string error = errorText([&] { handler(name); });
        EXPECT_NE(error.find("Invalid blueprint name"), std::string::npos) << "'" << name << "': " << error;
    }
}

// The first world_size counts when the key is repeated, whereas for origin the last one does. The
// result 0 stands for no stored size, be it a header without the key, no header, or no file.
TEST_F(HexBlueprintFileHandlerTest, ReadsTheFirstStoredWorldSize) {
    struct Case {
        const char* file;
        uint32_t size;
    };
    // Numbers are read as std::stoul reads them: leading spaces and a plus sign are accepted and
    // reading stops at the first non-digit, so 64abc gives 64.
    const std::vector<Case> cases = {
        {"blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\n", 32},
        {"blueprint\n{\n    world_size: 64abc\n}\n", 64},
        {"blueprint\n{\n    world_size:  +12\n    world_size: 99\n}\n", 12},
        {"blueprint\n{\n    origin: 1,1,1\n}\n", 0},
        {"tiles\n{\n    0,0,0: stone\n}\n", 0},
    };
    for (const Case& c : cases) {
        writeBlueprint("sized", c.file);
        EXPECT_EQ(handler("sized").readWorldSize(), c.size) << c.file;
    }
    EXPECT_EQ(handler("missing").readWorldSize(), 0u);
    writeBlueprint("sized", "blueprint\n{\n    world_size: big\n}\n");
    EXPECT_EQ(errorText([&] { handler("sized").readWorldSize(); }), "stoul");
    // This is 2 to the power 32, one more than a uint32_t holds. It must raise an error, because
    // wrapping would give 0, which means no stored size.
    writeBlueprint("sized", "blueprint\n{\n    world_size: 4294967296\n}\n");
    EXPECT_EQ(errorText([&] { handler("sized").readWorldSize(); }), "stoul");
}

// Offsets in the tiles section are added to the origin: with 4,5,20 as the last origin, the offset
// 1,0,-1 lands on 5,5,19.
TEST_F(HexBlueprintFileHandlerTest, LoadsAtTheLastOriginOrAtTheMiddleColumnOnLevelZero) {
    writeBlueprint("two_origins", "blueprint\n{\n    origin: 2,2,10\n    origin: 4,5,20\n}\n"
                                  "tiles\n{\n    0,0,0: stone\n    1,0,-1: wood\n}\n");
    handler("two_origins").loadBlueprint(&world);
    EXPECT_EQ(tileAt(HexCoord(4, 5, 20)), "stone");
    EXPECT_EQ(tileAt(HexCoord(5, 5, 19)), "wood");
    // The stone at offset level 0 is the solid top, and the column of the wood starts at -1, so
    // its level 0, here 20, is turned to air.
    EXPECT_EQ(tileAt(HexCoord(5, 5, 20)), "air") << "cleared up to the solid top";
    EXPECT_EQ(tileAt(HexCoord(2, 2, 10)), "scaffolding");

    writeBlueprint("no_header", "tiles\n{\n    0,0,0: stone\n}\n");
    handler("no_header").loadBlueprint(&world);
    // Without a stored origin, the 16-wide world gives column 16 / 2 = 8 in both directions, at
    // level 0.
    EXPECT_EQ(tileAt(HexCoord(8, 8, 0)), "stone");
    EXPECT_EQ(handler("no_header").readWorldSize(), 0u);

    // Finding the text at position 0 means the error starts with it. Loading a missing file
    // throws, while placing one merely warns and returns false.
    EXPECT_EQ(errorText([&] { handler("missing").loadBlueprint(&world); }).rfind("Error. Could not open file", 0), 0u);
}

TEST_F(HexBlueprintFileHandlerTest, SkipsUnknownTilesAndBadItemEntriesWithTheirWarnings) {
    const HexCoord target(5, 5, 10);
    // Of the six item entries the last is the good one. An entry needs a name and an orientation:
    // crate, crate,1,2 and a trailing comma fail on form, but ,3 passes that check with an empty
    // name and fails in the library lookup, which is why one expected warning has nothing after
    // the word item.
    const Contents contents = {
        {"tiles", {{"0,0,0", "stone"}, {"1,0,0", "marble"}}},
        {"items",
         {{"0,0,0", "crate"}, {"0,0,0", "crate,1,2"}, {"0,0,0", "crate,"}, {"0,0,0", ",3"},
          {"0,0,0", "golden_crown,1"}, {"0,0,0", "crate,4"}}},
    };
    const std::size_t itemsBefore = world.getAllItems().size();
    const std::string out = printed([&] { handler("bp").applyBlueprint(&world, contents, target, 0); });

    EXPECT_EQ(tileAt(target), "stone");
    EXPECT_EQ(tileAt(HexCoord(6, 5, 10)), "scaffolding") << "an unknown tile leaves its cell";
    for (const std::string warning :
         {"Blueprint bp refers to unknown tile marble\n", "Blueprint bp has an invalid item entry crate\n",
          "Blueprint bp has an invalid item entry crate,1,2\n", "Blueprint bp has an invalid item entry crate,\n",
          "Blueprint bp refers to unknown item \n", "Blueprint bp refers to unknown item golden_crown\n"}) {
        EXPECT_NE(out.find(warning), std::string::npos) << warning << " in:\n" << out;
    }
    EXPECT_EQ(out.rfind("Warning. HexBlueprintFileHandler:", 0), 0u) << out;
    EXPECT_EQ(itemsOn(target), (std::vector<std::string>{"crate,4"}));
    // The five bad entries must not leave unplaced items registered in the world.
    EXPECT_EQ(world.getAllItems().size(), itemsBefore + 1);
    EXPECT_TRUE(EventHandler::getInstance()->isInitialized()) << "an open bus stays open";
}

TEST_F(HexBlueprintFileHandlerTest, ItemsAreQueuedOnABusOpenedForThemAndClosedAgain) {
    // Starts with the event bus closed, the state in which applyBlueprint has to open it for the
    // items and restore it afterwards.
    EventHandler::getInstance()->terminate();
    const Contents contents = {{"tiles", {{"0,0,0", "stone"}}}, {"items", {{"0,0,0", "crate,0"}}}};
    flat_world::EventRecorder recorder({HexEvent::ITEM_PLACED_EVENT, HexEvent::TILE_UPDATE_EVENT});
    handler("bp").applyBlueprint(&world, contents, HexCoord(3, 3, 5), 0);
    EXPECT_FALSE(EventHandler::getInstance()->isInitialized());
    // Events queued during the build outlive the closing of the bus; opening it again and draining
    // hands them to the recorder.
    EventHandler::getInstance()->initialize();
    drain();
    const std::vector<HexEvent::EventType> types = recorder.takeTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), HexEvent::ITEM_PLACED_EVENT), 1);
    // The tile was set silently; only the item's count change follows it.
    EXPECT_EQ(std::count(types.begin(), types.end(), HexEvent::TILE_UPDATE_EVENT), 1);
}

TEST_F(HexBlueprintFileHandlerTest, AnOrientationThatIsNoNumberStopsTheBuildAndDropsItsItem) {
    EventHandler::getInstance()->terminate();
    // The bad entry stands in the middle, so the test can tell apart an item finished before the
    // error, the failing one, and one never reached.
    const Contents contents = {{"items", {{"0,0,0", "crate,2"}, {"1,0,0", "crate,north"}, {"2,0,0", "crate,3"}}}};
    const std::size_t itemsBefore = world.getAllItems().size();
    EXPECT_EQ(errorText([&] { handler("bp").applyBlueprint(&world, contents, HexCoord(3, 3, 32), 0); }), "stoi");
    EXPECT_EQ(world.getAllItems().size(), itemsBefore + 1) << "the item before the bad entry stays";
    EXPECT_EQ(itemsOn(HexCoord(3, 3, 32)), (std::vector<std::string>{"crate,2"}));
    EXPECT_TRUE(itemsOn(HexCoord(4, 3, 32)).empty());
    EXPECT_TRUE(EventHandler::getInstance()->isInitialized()) << "left switched on by the error";
}

TEST_F(HexBlueprintFileHandlerTest, AnItemOffTheTerrainIsWarnedAboutAndNeverRegistered) {
    const std::size_t itemsBefore = world.getAllItems().size();
    // The bad item comes first to show that the loop goes on after the warning. Offset 20,0,0
    // added to 3,3,32 gives 23,3,32, beyond the 16-wide terrain, and the warning names that world
    // cell rather than the offset.
    const Contents contents = {{"items", {{"20,0,0", "crate,0"}, {"0,0,0", "crate,0"}}}};
    const std::string out = printed([&] { handler("bp").applyBlueprint(&world, contents, HexCoord(3, 3, 32), 0); });
    EXPECT_NE(out.find("Blueprint bp places item crate outside the world at 23,3,32"), std::string::npos) << out;
    // Just the second crate is added; the first must not exist in the world without a cell.
    EXPECT_EQ(world.getAllItems().size(), itemsBefore + 1);
}

TEST(HexBlueprintOrientationTest, TurnsOneStepBackPerRotationAndWraps) {
    struct Case {
        int32_t orientation;
        int rotation;
        int32_t turned;
    };
    // The result is always 0 to 5. Orientation 2 turned by 3 gives -1, which wraps to 5. The
    // extreme values guard against overflow: INT_MIN - 5 does not fit an int, but INT_MIN leaves
    // remainder -2, the same as 4, and 4 - 5 wraps to 5.
    const std::vector<Case> cases = {
        {7, 0, 1}, {-1, 0, 5}, {2, 3, 5}, {1, 2, 5}, {5, 2, 3}, {4, 6, 4}, {4, -1, 5},
        {INT_MIN, 5, 5}, {INT_MAX, -5, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        const int32_t turned = HexBlueprintFileHandler::turnOrientation(c.orientation, c.rotation);
        EXPECT_EQ(turned, c.turned) << c.orientation << " turned by " << c.rotation;
    }
    // The same as the arithmetic written out, over a range of values.
    for (int32_t o = -13; o <= 13; ++o) {
        for (int rotation = -7; rotation <= 7; ++rotation) {
            // In C++ the remainder of a negative number is zero or negative, so 6 is added before
            // the second remainder: -13 - 7 = -20 gives -2, then 4. The values are small enough
            // for the plain subtraction.
            EXPECT_EQ(HexBlueprintFileHandler::turnOrientation(o, rotation), ((o - rotation) % 6 + 6) % 6);
        }
    }
}

// Cells are written relative to the origin, the middle column at the scaffolding's top level 32.
// An untouched world therefore yields a header and no sections for tiles or items.
TEST_F(HexBlueprintFileHandlerTest, SavesOnlyWhatDiffersFromTheScaffolding) {
    ASSERT_TRUE(handler("untouched").saveBlueprint(&world));
    EXPECT_EQ(readBlueprint("untouched"), "blueprint\n{\n    world_size: 16\n    origin: 8,8,32\n}\n");

    terrain->setTile(HexCoord(3, 4, 20), flat_world::tileId("air"));
    // Level 40 lies above the generated scaffolding, where air is the default, so scaffolding
    // there is itself a difference and must be written.
    terrain->setTile(HexCoord(3, 4, 40), flat_world::tileId("scaffolding"));
    terrain->setTile(HexCoord(0, 0, 32), flat_world::tileId("stone"));
    makeOn("crate", HexCoord(9, 9, 32))->setProperty(HexItem::ORIENTATION, 4);
    makeOn("wooden_chest", HexCoord(9, 9, 32))->setProperty(HexItem::ORIENTATION, -2);
    ASSERT_TRUE(handler("edited").saveBlueprint(&world));
    // The stone set at 0,0,32 becomes -8,-8,0 and comes first although it was set last: tiles
    // follow cell order, not the order of edits. Orientation -2 is written as stored, without
    // wrapping.
    EXPECT_EQ(readBlueprint("edited"), "blueprint\n"
                                       "{\n"
                                       "    world_size: 16\n"
                                       "    origin: 8,8,32\n"
                                       "}\n"
                                       "items\n"
                                       "{\n"
                                       "    1,1,0: crate,4\n"
                                       "    1,1,0: wooden_chest,-2\n"
                                       "}\n"
                                       "tiles\n"
                                       "{\n"
                                       "    -8,-8,0: stone\n"
                                       "    -5,-4,-12: air\n"
                                       "    -5,-4,8: scaffolding\n"
                                       "}\n");
}

TEST_F(HexBlueprintFileHandlerTest, ASavedBlueprintComesBackWithItsItemsAndItsSpaceCleared) {
    // The two edits work together: the air opens a column at level 30 and the stone elsewhere
    // raises the solid top to level 40.
    terrain->setTile(HexCoord(3, 4, 30), flat_world::tileId("air"));
    terrain->setTile(HexCoord(6, 6, 40), flat_world::tileId("stone"));
    makeOn("crate", HexCoord(9, 9, 32))->setProperty(HexItem::ORIENTATION, 4);
    ASSERT_TRUE(handler("round").saveBlueprint(&world));

    // A second world of the process is built and filled with the bus closed,
    // as the world manager builds one; nothing is dispatched to the first.
    EventHandler::getInstance()->terminate();
    HexWorld other(16, true, "other", 1, argv);
    // The capture keeps the start-up messages of the second world out of the test log.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.initializeWithoutEvents(BLUEPRINT_TERRAIN));
    testing::internal::GetCapturedStdout();
    handler("round").loadBlueprint(&other);
    HexTerrain* loaded = other.getTerrain();
    auto nameAt = [&](int z) {
        return HexTileLibrary::getInstance()->getTileName(loaded->getTile(HexCoord(3, 4, z)).getTypeId());
    };
    EXPECT_EQ(nameAt(29), "scaffolding");
    // Level 30 alone was dug out before saving. Levels 31 to 40 are covered by the clearing on
    // load, so 31 and 32, scaffolding in the saved world, come back as air.
    for (int z = 30; z <= 40; ++z) EXPECT_EQ(nameAt(z), "air") << z;
    EXPECT_EQ(HexTileLibrary::getInstance()->getTileName(loaded->getTile(HexCoord(6, 6, 40)).getTypeId()), "stone");
    const HexColumn::ItemList& items = loaded->getTile(HexCoord(9, 9, 32)).getItems();
    // Must stop the test on failure, because items[0] is read next.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(other.getItem(items[0])->getProperty(HexItem::ORIENTATION), 4);
    EXPECT_EQ(other.getItem(items[0])->getProperty(HexItem::TYPE), item_world::itemType("crate"));
}

// One step of rotation takes offset q,r to q+r,-q and keeps the level, so 1,0 becomes 1,-1 and
// then 0,-1. The item's orientation drops by one per step: 1 turned by 3 is -2, which wraps to 4.
// Rotation 6 equals 0, and -1 equals 5.
TEST_F(HexBlueprintFileHandlerTest, PlacesTheOriginOnTheCellTurnedBySixthTurns) {
    writeBlueprint("post", "blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\n"
                           "items\n{\n    1,0,2: crate,1\n}\n"
                           "tiles\n{\n    1,0,2: stone\n}\n");
    struct Case {
        int rotation;
        HexCoord cell;
        int32_t orientation;
    };
    const std::vector<Case> cases = {
        {0, HexCoord(11, 10, 22), 1}, {1, HexCoord(11, 9, 22), 0}, {2, HexCoord(10, 9, 22), 5},
        {3, HexCoord(9, 10, 22), 4},  {6, HexCoord(11, 10, 22), 1}, {-1, HexCoord(10, 11, 22), 2},
        {5, HexCoord(10, 11, 22), 2},
    };
    for (const Case& c : cases) {
        // Resets the tiles before each case, since several rotations share a cell and an earlier
        // stone would otherwise satisfy the check.
        terrain->generateScaffoldingTerrain();
        // The shape is asked for before placing, and the checks below then find the stone and the
        // crate on that same cell.
        EXPECT_EQ(handler("post").getPlacementShape(HexCoord(10, 10, 20), c.rotation), std::set<HexCoord>{c.cell})
            << c.rotation;
        // This has to be a copy: it is compared with the list after placing, and the new crate is
        // the id that it lacks.
        const HexColumn::ItemList before = itemsAt(c.cell);
        ASSERT_TRUE(handler("post").placeBlueprint(&world, HexCoord(10, 10, 20), c.rotation));
        EXPECT_EQ(tileAt(c.cell), "stone") << c.rotation;
        const HexColumn::ItemList& after = itemsAt(c.cell);
        ASSERT_EQ(after.size(), before.size() + 1) << c.rotation;
        for (uint64_t id : after) {
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                EXPECT_EQ(world.getItem(id)->getProperty(HexItem::ORIENTATION), c.orientation) << c.rotation;
            }
        }
    }
    // The stored origin plays no part: offset 0,0,0 lands on the given cell.
    writeBlueprint("marker", "blueprint\n{\n    origin: 16,16,32\n}\ntiles\n{\n    0,0,0: wood\n}\n");
    ASSERT_TRUE(handler("marker").placeBlueprint(&world, HexCoord(5, 5, 10), 0));
    EXPECT_EQ(tileAt(HexCoord(5, 5, 10)), "wood");
}

// The stone at 0,0,3 sets the solid top to 3, so column 0,0 gains levels 1 and 2, column 1,0 gains
// 2 and 3, and column 2,0 gains 1 to 3. An item adds its own cell without any clearing above it,
// as 0,2,0 shows.
TEST_F(HexBlueprintFileHandlerTest, TheShapeHoldsTheTileListAndEveryItemCell) {
    writeBlueprint("shaped", "items\n{\n    0,2,0: golden_crown,0\n    0,0,0: crate,0\n}\n"
                             "tiles\n{\n    0,0,0: stone\n    0,0,3: stone\n    1,0,1: air\n    2,0,0: marble\n}\n");
    const std::set<HexCoord> shape = handler("shaped").getPlacementShape(HexCoord(0, 0, 0), 0);
    const std::set<HexCoord> expected = {HexCoord(0, 0, 0), HexCoord(0, 0, 1), HexCoord(0, 0, 2), HexCoord(0, 0, 3),
                                         HexCoord(1, 0, 1), HexCoord(1, 0, 2), HexCoord(1, 0, 3), HexCoord(2, 0, 0),
                                         HexCoord(2, 0, 1), HexCoord(2, 0, 2), HexCoord(2, 0, 3), HexCoord(0, 2, 0)};
    EXPECT_EQ(shape, expected);

    // The unknown item's cell is in the shape; placing skips the item with its warning.
    const std::string out = printed([&] { handler("shaped").placeBlueprint(&world, HexCoord(4, 4, 10), 0); });
    EXPECT_NE(out.find("Blueprint shaped refers to unknown item golden_crown"), std::string::npos) << out;
    EXPECT_NE(out.find("Blueprint shaped refers to unknown tile marble"), std::string::npos) << out;
    EXPECT_TRUE(itemsOn(HexCoord(4, 6, 10)).empty());

    writeBlueprint("header_only", "blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\n");
    const std::size_t itemsBefore = world.getAllItems().size();
    EXPECT_TRUE(handler("header_only").getPlacementShape(HexCoord(4, 4, 4), 2).empty());
    // A file with nothing to build still counts as placed; false is kept for a file that does not
    // exist.
    EXPECT_TRUE(handler("header_only").placeBlueprint(&world, HexCoord(4, 4, 4), 2));
    EXPECT_EQ(world.getAllItems().size(), itemsBefore);
}

TEST_F(HexBlueprintFileHandlerTest, AMissingFileIsWarnedAboutOncePerCallAndBuildsNothing) {
    const std::string warning = "Blueprint gone does not exist\n";
    // Counts occurrences rather than testing for one, so a warning printed twice by nested calls
    // would fail the test.
    auto count = [&](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1)) ++n;
        return n;
    };
    // This and the filled shape below start as the opposite of what is expected, so the checks
    // pass only if the calls really return false and an empty set.
    bool placed = true;
    EXPECT_EQ(count(printed([&] { placed = handler("gone").placeBlueprint(&world, HexCoord(1, 1, 1), 0); })), 1u);
    EXPECT_FALSE(placed);
    std::set<HexCoord> shape = {HexCoord()};
    EXPECT_EQ(count(printed([&] { shape = handler("gone").getPlacementShape(HexCoord(1, 1, 1), 0); })), 1u);
    EXPECT_TRUE(shape.empty());
    EXPECT_EQ(tileAt(HexCoord(1, 1, 1)), "scaffolding");
}

// A cell far outside the blueprint's own world would make the space cleared
// above a building, and every site test, run over millions of cells; a key
// that is no cell would end world creation naming no file. Both are errors
// that name the file, before anything is built.
TEST_F(HexBlueprintFileHandlerTest, CellsOutsideTheBlueprintsOwnWorldAreAnErrorNamingTheFile) {
    // With size 32 and origin 16,16,32 the allowed offsets run from -16 to 15 in both directions
    // and from -32 to 31 in level, since 32 + 31 = 63 is the top level. The cases step just past
    // these limits.
    const std::string header = "blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\n";
    struct Case {
        std::string file;
        std::string reason;
    };
    // The first file lists a good tile before the distant one, so a check made while building
    // would already have changed the world. Without a size the limit is 2048 with origin 1024:
    // offset 1024 reaches 2048 and is outside.
    const std::vector<Case> cases = {
        {header + "tiles\n{\n    0,0,0: stone\n    -2000000,0,99999: stone\n}\n",
         "the tiles cell -2000000,0,99999 lies outside the blueprint's world (size 32, origin 16,16,32)"},
        {header + "items\n{\n    16,0,0: crate,0\n}\n",
         "the items cell 16,0,0 lies outside the blueprint's world (size 32, origin 16,16,32)"},
        {header + "tiles\n{\n    0,-17,0: stone\n}\n", "the tiles cell 0,-17,0 lies outside"},
        {header + "tiles\n{\n    0,0,32: stone\n}\n", "the tiles cell 0,0,32 lies outside"},
        {header + "tiles\n{\n    0,0,-33: stone\n}\n", "the tiles cell 0,0,-33 lies outside"},
        // Without a header: the largest world, origin its middle column at level 0.
        {"tiles\n{\n    0,0,-1: stone\n}\n", "the tiles cell 0,0,-1 lies outside the blueprint's world (size 2048, origin 1024,1024,0)"},
        {"tiles\n{\n    1024,0,0: stone\n}\n", "the tiles cell 1024,0,0 lies outside"},
        {header + "tiles\n{\n    0,0: stone\n}\n", "Error: invalid coord: 0,0."},
        {"blueprint\n{\n    origin: 1,2\n}\n", "Error: invalid coord: 1,2."},
        {"blueprint\n{\n    world_size: 100000\n}\n", "the world size 100000 is larger than the largest world (2048)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeBlueprint("damaged", c.file);
        const HexBlueprintFileHandler blueprint = handler("damaged");
        // Some reasons in the table are just the start of the message, so each error is compared
        // as a prefix: path first, then reason.
        const std::string named = "Error. The blueprint " + blueprint.getPath().string() + " could not be loaded: ";
        const std::string shapeError = errorText([&] { blueprint.getPlacementShape(HexCoord(5, 5, 10), 0); });
        EXPECT_EQ(shapeError.rfind(named + c.reason, 0), 0u) << shapeError;
        const std::string placeError = errorText([&] { blueprint.placeBlueprint(&world, HexCoord(5, 5, 10), 0); });
        EXPECT_EQ(placeError.rfind(named + c.reason, 0), 0u) << placeError;
        // Loading in blueprint mode raises the bare reason; the start-up names the file.
        const std::string loadError = errorText([&] { blueprint.loadBlueprint(&world); });
        EXPECT_EQ(loadError.rfind(c.reason, 0), 0u) << loadError;
        // 5,5,10 is where offset 0,0,0 would have been placed, so stone here would mean that
        // building began before the whole file was checked.
        EXPECT_EQ(tileAt(HexCoord(5, 5, 10)), "scaffolding") << "nothing is built";
    }

    // The corners of its own world are cells of it.
    writeBlueprint("corners", header + "tiles\n{\n    -16,-16,-32: stone\n    15,15,31: stone\n}\n");
    // Asking for the shape also proves that the lower corner is accepted, because a refused cell
    // would throw here.
    EXPECT_EQ(handler("corners").getPlacementShape(HexCoord(0, 0, 0), 0).count(HexCoord(15, 15, 31)), 1u);
}

// The blueprints the orc village builds from.
const std::vector<std::string> VILLAGE_BLUEPRINTS = {
    "orc_throne_room", "orc_city_statue", "orc_forge", "orc_stockpile", "orc_stockpile_2", "orc_barracks_1",
    "orc_barracks_2",  "orc_hut_1",       "orc_hut_2", "orc_hut_3",     "orc_hut_4",       "orc_hut_5",
    "orc_totem",       "orc_garden",      "orc_arena", "wicked_hut"};

TEST_F(HexBlueprintFileHandlerTest, ShippedVillageBlueprintsStandOnTheFloorAndSaveBackUnchanged) {
    // The executable path is given inside the source tree so that the handler, which looks beside
    // it, finds the blueprints shipped there.
    std::string shipped = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    char* shippedArgv[1] = {shipped.data()};
    for (const std::string& name : VILLAGE_BLUEPRINTS) {
        SCOPED_TRACE(name);
        const HexBlueprintFileHandler blueprint(1, shippedArgv, name);
        ASSERT_TRUE(blueprint.blueprintFileExists());
        EXPECT_EQ(blueprint.readWorldSize(), 32u);
        // Placed at 0,0,0 without rotation, the shape's cells equal the stored offsets, so their
        // levels can be checked directly.
        const std::set<HexCoord> shape = blueprint.getPlacementShape(HexCoord(0, 0, 0), 0);
        ASSERT_FALSE(shape.empty());
        bool onFloor = false;
        for (const HexCoord& cell : shape) {
            // Level 0 is the floor of the village's cave, which is five levels high.
            EXPECT_GE(cell.z, 0);
            EXPECT_LE(cell.z, 4);
            onFloor = onFloor || cell.z == 0;
        }
        EXPECT_TRUE(onFloor);

        // Built into a scaffolding world of its size, every tile and item is known ...
        EventHandler::getInstance()->terminate();
        // The size must match the stored 32: the save writes the world's own size and middle
        // column into the header, and another size would change the file.
        HexWorld editor(32, true, name, 1, shippedArgv);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(editor.initializeWithoutEvents(BLUEPRINT_TERRAIN));
        blueprint.loadBlueprint(&editor);
        const std::string out = testing::internal::GetCapturedStdout();
        // Unknown tiles or items are skipped with a warning, not an error, so the printed text has
        // to be searched for them.
        EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
        // ... and saved again it is the same file: the data is in the form the editor writes.
        ASSERT_TRUE(handler(name).saveBlueprint(&editor));
        // The clearing on load adds no lines to the save: with offsets of 0 and up from origin
        // level 32, added air lies at level 33 or higher, where plain scaffolding terrain is air
        // already.
        EXPECT_EQ(readBlueprint(name), TemporaryFolder::read(blueprint.getPath().string()));
    }
}

} // namespace
