// Blueprint mode: a world named after its blueprint, drawn on scaffolding,
// that loads the blueprint file at start and writes it back on every save,
// and the start-up's refusals of names and files it cannot use.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A world manager in blueprint mode over its own copy of the shipped data,
// so that the blueprints it saves never touch the shipped files.
class BlueprintModeTest : public ::testing::Test {
protected:
    // The flags, the tick handler and the event handler belong to the whole process, so they are
    // put back for the next test. The manager goes first, while the event handler it was started
    // with still stands as it was.
    void TearDown() override {
        manager.reset();
        hex_running = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        EventHandler::getInstance()->reset();
    }

    // Brings up a manager in this process as a start with the given blueprint name would. The
    // flags and the ticking are set before the manager is built, so that nothing left by an
    // earlier start counts. The start's messages are captured and thrown away.
    void start(const std::string& name) {
        hex_running = true;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        testing::internal::CaptureStdout();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->initializeWorld(3, 32, BLUEPRINT_TERRAIN, true, false, name, "", 0, 0, "player");
        testing::internal::GetCapturedStdout();
    }
    // Sets the flag that asks for a save and runs one tickAndSave(), which carries it out at once;
    // returns what that printed. Needs a manager made by start().
    std::string save() {
        force_save = true;
        testing::internal::CaptureStdout();
        manager->tickAndSave();
        return testing::internal::GetCapturedStdout();
    }
    std::filesystem::path blueprintFile(const std::string& name) const {
        return root.data() / "blueprints" / (name + ".txt");
    }
    std::string tileAt(const HexCoord& cell) const {
        HexTerrain* terrain = manager->getWorld()->getTerrain();
        return HexTileLibrary::getInstance()->getTileName(terrain->getTile(cell).getTypeId());
    }

    // The order of these fields matters: program takes its path from root, argv[0] points into
    // program's characters, and the manager is given argv. Fields are destroyed in reverse, so the
    // manager goes before what it may point to. Don't change program after construction, as that
    // could move the characters argv[0] points to.
    GameRoot root{GameRoot::COPIED_DATA};
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager;
};

TEST_F(BlueprintModeTest, LoadsItsBlueprintAtStartAndSavesTheBlueprintInsteadOfTheWorld) {
    // This name has a shipped blueprint in the copied data, so the start finds a file to load.
    start("orc_totem");
    HexWorld* world = manager->getWorld();
    EXPECT_EQ(world->getName(), "orc_totem");
    // The file's origin cell 0,0,0 lies at 16,16,32 in the world: its gravel has replaced the
    // scaffolding there, while the layer below is still scaffolding.
    EXPECT_EQ(tileAt(HexCoord(16, 16, 32)), "gravel");
    EXPECT_EQ(tileAt(HexCoord(16, 16, 31)), "scaffolding");
    const HexColumn::ItemList& items = world->getTerrain()->getTile(HexCoord(16, 16, 32)).getItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(HexItemLibrary::getInstance()->getItemName(world->getItem(items[0])->getProperty(HexItem::TYPE)),
              "orc_totem");

    // The file holds cells relative to the origin 16,16,32, so this one is written as 2-16, 3-16,
    // 33-32, which is -14,-13,1.
    world->getTerrain()->setTile(HexCoord(2, 3, 33), HexTileLibrary::getInstance()->getTileId("stone"));
    const std::string out = save();
    EXPECT_NE(out.find("Saving blueprint...done.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Saving world"), std::string::npos) << out;
    // The world bears the blueprint's name, so a normal save would have made a folder of that
    // name.
    EXPECT_FALSE(std::filesystem::exists(root.saves() / "orc_totem")) << "no saved game is written";
    const std::string saved = TemporaryFolder::read(blueprintFile("orc_totem").string());
    EXPECT_NE(saved.find("    -14,-13,1: stone\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    0,0,0: orc_totem,2\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    0,0,0: gravel\n"), std::string::npos) << saved;
    EXPECT_FALSE(TickHandler::getInstance()->isPaused()) << "the game resumes after the save";
}

TEST_F(BlueprintModeTest, ANewBlueprintStartsAsScaffoldingAndAFailedSaveLetsTheSessionGoOn) {
    start("new_hall");
    EXPECT_EQ(tileAt(HexCoord(5, 5, 32)), "scaffolding");
    EXPECT_EQ(tileAt(HexCoord(5, 5, 33)), "air");
    EXPECT_NE(save().find("Saving blueprint...done.\n"), std::string::npos);
    // The whole file is compared: the scaffolding the world starts with is not written as tiles,
    // and with nothing drawn there is no tiles or items section either.
    EXPECT_EQ(TemporaryFolder::read(blueprintFile("new_hall").string()),
              "blueprint\n{\n    world_size: 32\n    origin: 16,16,32\n}\n");

    // The blueprints folder is now a file: it cannot be made.
    std::filesystem::remove_all(root.data() / "blueprints");
    { std::ofstream(root.data() / "blueprints") << "not a folder"; }
    // The same session saves again, now with a plain file where the folder belongs. The message
    // must break off before "done." and go on with the error on its own line.
    const std::string out = save();
    EXPECT_NE(out.find("Saving blueprint...\nError. Could not save the blueprint: "), std::string::npos) << out;
    EXPECT_NE(out.find("failed; the previous blueprint file is kept.\n"), std::string::npos) << out;
    // A failed save must also end the pause, or the session would stand still with the drawing
    // unsaved.
    EXPECT_FALSE(TickHandler::getInstance()->isPaused());
    EXPECT_NO_THROW(manager->tick());
}

// Start-up in blueprint mode from the command line, in a root of its own data.
struct StartCase {
    // Names the case in the messages of failed checks.
    const char* what;
    std::string name;
    std::string file;     // written as the blueprint's file unless empty
    std::string message;  // on standard error
};

// Each case runs the real program and expects exit code 1 within 60 seconds and a piece of text in
// its error output. The first case needs no file, since the name itself is refused; the others get
// as far as reading one.
TEST(BlueprintStartUpTest, NamesAndFilesItCannotUseEndTheStartWithTheirError) {
    const std::vector<StartCase> cases = {
        {"a name that leaves the blueprints folder", "../../saves/x", "", "Error. Invalid blueprint name \"../../saves/x\""},
        {"a world size that is no number", "bad_size", "blueprint\n{\n    world_size: huge\n}\n",
         "Error. Could not read the blueprint bad_size: stoul.\n"},
        {"a world size beyond the largest world", "too_big", "blueprint\n{\n    world_size: 100000\n}\n",
         "Error. The blueprint too_big records the world size 100000, larger than the largest world"},
        {"a tile key that is no cell", "bad_key", "blueprint\n{\n    world_size: 8\n}\ntiles\n{\n    0,0: stone\n}\n",
         "could not be loaded: Error: invalid coord: 0,0."},
    };
    for (const StartCase& c : cases) {
        auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        // The file must be there before the process starts, or the name would count as a new
        // blueprint and the start would succeed.
        if (!c.file.empty()) {
            std::ofstream(root->data() / "blueprints" / (c.name + ".txt")) << c.file;
        }
        GameProcess process({"--disable_graphics", "--blueprint", c.name}, root);
        EXPECT_EQ(process.wait(std::chrono::seconds(60)), 1) << c.what;
        EXPECT_NE(process.errors().find(c.message), std::string::npos) << c.what << ":\n" << process.errors();
    }
}

TEST(BlueprintStartUpTest, ABlueprintOpenedAndStoppedOnTheConsoleIsWrittenBackUnchanged) {
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    const std::filesystem::path file = root->data() / "blueprints" / "orc_forge.txt";
    // Read before the start, because stopping the editor writes the same file again.
    const std::string before = TemporaryFolder::read(file.string());
    GameProcess editor({"--disable_graphics", "--blueprint", "orc_forge"}, root);
    // The console command is sent only once the world stands, so that it stops a loaded blueprint
    // and not a start still under way.
    ASSERT_TRUE(editor.waitForOutput("World initialization complete.\n")) << editor.output() << editor.errors();
    editor.send("stop\n");
    ASSERT_EQ(editor.wait(), 0) << editor.errors();
    EXPECT_NE(editor.output().find("Saving blueprint...done.\n"), std::string::npos) << editor.output();
    EXPECT_EQ(TemporaryFolder::read(file.string()), before);
    EXPECT_FALSE(std::filesystem::exists(root->saves() / "orc_forge"));
}

} // namespace

namespace {

// Both commands go in one write and are handled in order, so the save already finds the crate.
// Stopping saves once more, and the file is read after the process has ended, when no further
// write can change it.
TEST(BlueprintStartUpTest, AnItemSpawnedOnTheConsoleIsSavedIntoTheBlueprint) {
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    GameProcess editor({"--disable_graphics", "--blueprint", "drawn"}, root);
    // The blueprint's own creature is taken over on one of the first ticks;
    // the item is put down in front of it.
    ASSERT_TRUE(editor.waitForOutput("controlled_creature_id: ")) << editor.output() << editor.errors();
    editor.send("spawn_item crate\nsave\n");
    ASSERT_TRUE(editor.waitForOutput("Saving blueprint...done.\n", std::chrono::seconds(10))) << editor.output();
    editor.send("stop\n");
    ASSERT_EQ(editor.wait(), 0) << editor.errors();
    const std::string saved = TemporaryFolder::read((root->data() / "blueprints" / "drawn.txt").string());
    EXPECT_NE(saved.find("items\n{\n"), std::string::npos) << saved;
    // The cell and the number after the name are left open, since the crate lands wherever the
    // creature happens to face.
    EXPECT_NE(saved.find(": crate,"), std::string::npos) << saved;
}

} // namespace

namespace {

TEST(BlueprintStartUpTest, TheWorldTakesTheSizeTheBlueprintRecordsElseTheGivenSizeElse32) {
    struct Case {
        const char* what;
        std::string file; // the blueprint's file before the start, none when empty
        // Further command line arguments, put after the blueprint's name.
        std::vector<std::string> more;
        const char* savedSize;
    };
    // In order of rank: a recorded 12 beats a given 40; a recorded 0 counts as no size and falls
    // to 32; without a file the given 20 is taken; with neither it is 32 again.
    const std::vector<Case> cases = {
        {"recorded", "blueprint\n{\n    world_size: 12\n}\n", {"--world_size", "40"}, "world_size: 12\n"},
        {"recorded as 0", "blueprint\n{\n    world_size: 0\n}\n", {}, "world_size: 32\n"},
        {"none recorded, one given", "", {"--world_size", "20"}, "world_size: 20\n"},
        {"none at all", "", {}, "world_size: 32\n"},
    };
    for (const Case& c : cases) {
        auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        const std::filesystem::path file = root->data() / "blueprints" / "sized.txt";
        if (!c.file.empty()) std::ofstream(file) << c.file;
        std::vector<std::string> arguments = {"--disable_graphics", "--blueprint", "sized"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        GameProcess editor(arguments, root);
        ASSERT_TRUE(editor.waitForOutput("World initialization complete.\n")) << c.what << editor.errors();
        editor.send("stop\n");
        ASSERT_EQ(editor.wait(), 0) << c.what << editor.errors();
        // The size is read from the file that the stop wrote, which records the size the world
        // really had.
        EXPECT_NE(TemporaryFolder::read(file.string()).find(c.savedSize), std::string::npos) << c.what;
    }
}

} // namespace
