// Hostile saved files, kept as tables: a file of a saved world that is
// missing, no regular file, damaged, out of the world's range or pointing at
// nothing stops the start with one "Error." line that names the file and the
// key (status 1), and leaves the save as it was; the save restored, the world
// starts again. And a final save that fails ends the process with status 1.
#include "../GameProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> CREATE = {"--disable_graphics", "--flat_terrain", "--world_size", "16",
                                         "--world_name", "w1", "--create_only"};

// Every regular file under the folder with its bytes, and every other entry by kind.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status)) {
            files[entry.path().string()] = TemporaryFolder::read(entry.path().string());
        } else if (!fs::is_directory(status)) {
            files[entry.path().string()] = "<" + std::to_string(static_cast<int>(status.type())) + ">";
        }
    }
    return files;
}

struct HostileCase {
    const char* what;
    std::string file;                // under the save folder
    std::function<void(const fs::path& path)> damage;
    std::string error;               // what follows "Error. " or "Error. Could not open file " and the path
};

std::function<void(const fs::path&)> appended(const std::string& text) {
    return [text](const fs::path& path) { std::ofstream(path, std::ios::app) << text; };
}

std::function<void(const fs::path&)> replaced(const std::string& text) {
    return [text](const fs::path& path) { std::ofstream(path, std::ios::trunc) << text; };
}

std::function<void(const fs::path&)> removed() {
    return [](const fs::path& path) { fs::remove(path); };
}

// A world saved once, then started once per case on a damaged copy of one
// file: status 1, one "Error." line that starts as the case says, no save
// written, the save folder as it was. Then the file is put back.
void expectEachCaseStopsTheStart(const std::vector<HostileCase>& cases) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const fs::path save = root->saves() / "w1";
    const fs::path named = root->path() / "bin" / ".." / "saves" / "w1";
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = save / c.file;
        ASSERT_TRUE(fs::is_regular_file(path)) << c.file;
        const std::string kept = TemporaryFolder::read(path.string());
        c.damage(path);
        const auto before = contents(root->saves());
        GameProcess again(CREATE, root);
        EXPECT_EQ(again.wait(std::chrono::seconds(60)), 1);
        const std::string said = again.output() + again.errors();
        const std::string line = "Error. " + (named / c.file).string() + c.error;
        const std::string openLine = "Error. Could not open file " + (named / c.file).string() + c.error;
        const std::string err = again.errors();
        EXPECT_TRUE(err.rfind(line, 0) == 0 || err.rfind(openLine, 0) == 0) << said << "\nexpected: " << line;
        std::size_t lines = 0;
        std::istringstream text(said);
        for (std::string each; std::getline(text, each);) lines += each.rfind("Error.", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1u) << said;
        EXPECT_EQ(again.output().find("Saving world"), std::string::npos) << said;
        EXPECT_EQ(contents(root->saves()), before);
        std::error_code ignored;
        fs::remove_all(path, ignored);
        std::ofstream(path, std::ios::binary) << kept;
    }
    // Put back, the save starts again.
    GameProcess last(CREATE, root);
    EXPECT_EQ(last.wait(std::chrono::seconds(60)), 0) << last.errors();
}

} // namespace

// Every file of a save is needed; what stands in its place must be a regular
// file. Before, these loaded without a word and the next save wrote them empty.
TEST(HostileSavedGameTest, AMissingOrIrregularFileOfTheSaveStopsTheStart) {
    const std::string missing = " is missing; the save is not complete and is left as it is.";
    const std::string irregular = ": not a regular file.";
    expectEachCaseStopsTheStart({
        {"cities missing", "cities.txt", removed(), missing},
        {"spawns missing", "spawns.txt", removed(), missing},
        {"respawns missing", "respawns.txt", removed(), missing},
        {"plants missing", "plants.txt", removed(), missing},
        {"tile respawns missing", "tile_respawn.txt", removed(), missing},
        {"control missing", "control.txt", removed(), missing},
        {"effects missing", "effects.txt", removed(), missing},
        {"damage over time missing", "damage_over_time.txt", removed(), missing},
        {"custom sprites missing", "custom_sprites.txt", removed(), missing},
        {"item creators missing", "item_creators.txt", removed(), missing},
        {"spawns a link to an endless device",
         "spawns.txt", [](const fs::path& p) { fs::remove(p); fs::create_symlink("/dev/zero", p); }, irregular},
        {"cities a FIFO", "cities.txt", [](const fs::path& p) { fs::remove(p); ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         irregular},
        {"control a folder", "control.txt", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); }, irregular},
        {"plants a dangling link", "plants.txt", [](const fs::path& p) { fs::remove(p); fs::create_symlink("nowhere", p); },
         irregular},
    });
}

// A bad value names the file, the key or section, and the value. Before,
// these said only "stoull" or "invalid spawn def: 5." with no file.
TEST(HostileSavedGameTest, ABadValueNamesTheFileTheKeyAndTheValue) {
    expectEachCaseStopsTheStart({
        {"a creature id that is no number", "creatures.txt", appended("abc\n{\n}\n"),
         ": section \"abc\": not a number (stoull)."},
        {"a spawn definition without its weight", "spawns.txt", appended("7\n{\n    spawn: 5\n}\n"),
         ": key \"spawn\" of section \"7\" holds \"5\": invalid spawn def: 5."},
        {"a city that lists a room it does not have", "cities.txt",
         appended("9\n{\n    type: city\n    room: 42\n}\n"),
         ": key \"room\" of section \"9\" holds \"42\": invalid room id: 42."},
        {"a master that is no number", "creature_masters.txt", appended("5\n{\n    master_id: q\n}\n"),
         ": key \"master_id\" of section \"5\" holds \"q\": not a number (stoull)."},
        {"a distance beyond 64 bits", "respawns.txt", appended("4\n{\n    dist: 99999999999999999999\n}\n"),
         ": key \"dist\" of section \"4\" holds \"99999999999999999999\": a number out of range (stoull)."},
        {"an unknown decay", "damage_over_time.txt", appended("3\n{\n    decay_type: sideways\n}\n"),
         ": key \"decay_type\" of section \"3\" holds \"sideways\": unknown damage over time decay type "
         "\"sideways\"."},
        {"a spawner tick that is no number", "spawns.txt", appended("8\n{\n    spawn_delay: soon\n}\n"),
         ": key \"spawn_delay\" of section \"8\" holds \"soon\": not a number (stoul)."},
    });
}

// Cells off the world, ids of nothing and containers beyond any size are
// refused. Before, they loaded silently and most were written again.
TEST(HostileSavedGameTest, ReferencesAndSizesOutOfTheWorldStopTheStart) {
    std::string hugeContainer = "5000\n{\n    owner_creature_id: 0\n";
    for (int slot = 0; slot < 5000; ++slot) hugeContainer += "    7: 0\n";
    hugeContainer += "}\n";
    expectEachCaseStopsTheStart({
        {"a spawner off the world", "spawns.txt", appended("7\n{\n    pos: 99,1,1\n}\n"),
         ": key \"pos\" of section \"7\" holds \"99,1,1\": position outside the world: 99,1,1."},
        {"a spawner of a creature that is not there", "spawns.txt",
         appended("7\n{\n    pos: 1,1,1\n    creature: 123456\n}\n"),
         ": key \"creature\" of section \"7\" holds \"123456\": no creature 123456."},
        {"a plant above the highest level", "plants.txt", appended("1,1,64\n{\n    plant_id: x\n}\n"),
         ": section \"1,1,64\": position outside the world: 1,1,64."},
        {"a tile respawn off the world", "tile_respawn.txt", appended("-1,0,0\n{\n    respawn_tick: 5\n}\n"),
         ": section \"-1,0,0\": position outside the world: -1,0,0."},
        {"a checkpoint off the world", "respawns.txt", appended("4\n{\n    pos: 1,16,1\n}\n"),
         ": key \"pos\" of section \"4\" holds \"1,16,1\": position outside the world: 1,16,1."},
        {"a creature linked to a checkpoint that is not there", "respawns.txt",
         appended("4\n{\n    creature_id: 5\n    checkpoint_id: 77\n}\n"),
         ": section \"4\": no checkpoint 77."},
        {"a city floor off the world", "cities.txt", appended("9\n{\n    type: city\n    floor: 3,3,-2\n}\n"),
         ": key \"floor\" of section \"9\" holds \"3,3,-2\": position outside the world: 3,3,-2."},
        {"a container larger than any", "containers.txt", appended(hugeContainer),
         ": section \"5000\": 5001 lines, more than the owner and the 4096 slots a container may have."},
    });
}

// Ids read before the file that makes their objects are checked once it is
// read (the controlled creature, a container's owner item), and no id is
// written with a sign. Before, each of these loaded without a word and was
// carried into the next save.
TEST(HostileSavedGameTest, IdsOfNothingReadBeforeTheirObjectsAndNegativeIdsStopTheStart) {
    const std::string negative = "\": negative id: ";
    expectEachCaseStopsTheStart({
        {"control of a creature that is not there", "control.txt", replaced("control\n{\n    control: 999999\n}\n"),
         ": key \"control\" of section \"control\" holds \"999999\": no creature 999999."},
        {"control of a negative id", "control.txt", replaced("control\n{\n    control: -3\n}\n"),
         ": key \"control\" of section \"control\" holds \"-3\", not a whole number from 0."},
        {"a container owned by an item that is not there", "containers.txt",
         appended("987654\n{\n    owner_item_id: 777777\n    7: 0\n}\n"),
         ": key \"owner_item_id\" of section \"987654\" holds \"777777\": no item 777777."},
        {"a container owned by a negative item", "containers.txt", appended("987654\n{\n    owner_item_id: -1\n}\n"),
         ": key \"owner_item_id\" of section \"987654\" holds \"-1" + negative + "-1."},
        {"a container slot holding a negative item", "containers.txt",
         appended("987654\n{\n    owner_creature_id: 0\n    7: -1\n}\n"),
         ": key \"7\" of section \"987654\" holds \"-1" + negative + "-1."},
        {"a slave of a negative master", "creature_masters.txt", appended("5\n{\n    master_id: -2\n}\n"),
         ": key \"master_id\" of section \"5\" holds \"-2" + negative + "-2."},
        {"damage over time on a negative creature", "damage_over_time.txt",
         appended("3\n{\n    creature_id: -1\n}\n"),
         ": key \"creature_id\" of section \"3\" holds \"-1" + negative + "-1."},
        {"an item made by a negative creature", "item_creators.txt", appended("4\n{\n    creator_id: -4\n}\n"),
         ": key \"creator_id\" of section \"4\" holds \"-4" + negative + "-4."},
        {"a city inhabitant of a negative id", "cities.txt",
         appended("9\n{\n    type: city\n    inhabitant: -1,0\n}\n"),
         ": key \"inhabitant\" of section \"9\" holds \"-1,0" + negative + "-1."},
    });
}

// A file larger than its world can need is refused before it is read: a
// container file of a million slot lines in a small world. Before, it was
// read whole and made 200,000 containers.
TEST(HostileSavedGameTest, AFileLargerThanItsWorldCanNeedStopsTheStart) {
    std::string containers;
    for (int id = 1000000; id < 1200000; ++id) {
        containers += std::to_string(id) + "\n{\n    owner_creature_id: 0\n";
        for (int slot = 0; slot < 5; ++slot) containers += "    7: 0\n";
        containers += "}\n";
    }
    // 8 MiB for every world, 256 bytes a column of the 16 x 16.
    const std::string cap = std::to_string((8u << 20) + 256u * 16u * 16u);
    expectEachCaseStopsTheStart({
        {"a million slot lines", "containers.txt", replaced(containers),
         ": " + std::to_string(containers.size()) + " bytes, more than the " + cap +
             " bytes this file may hold in a world of size 16; the file is damaged."},
    });
}

// The player's explored map is one word a column of the largest world at
// most; a larger file is refused before it is read. Before, a 50 MB file
// was looked at and left aside without a word.
TEST(HostileSavedGameTest, AnExploredMapLargerThanTheLargestWorldsStopsTheStart) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const std::string worldFile = TemporaryFolder::read((root->saves() / "w1" / "world.txt").string());
    const std::size_t at = worldFile.find("world_uid: ");
    ASSERT_NE(at, std::string::npos) << worldFile;
    const std::string uid = worldFile.substr(at + 11, 100);
    const fs::path local = root->saves() / "w1" / "local" / uid;
    fs::create_directories(local);
    std::ofstream(local / "minimap_markers.txt").flush();
    std::ofstream(local / "ability_shortcuts.txt").flush();
    std::ofstream(local / "explored.bin").flush();
    fs::resize_file(local / "explored.bin", 50u << 20);
    const auto before = contents(root->saves());

    GameProcess again(CREATE, root);
    EXPECT_EQ(again.wait(std::chrono::seconds(60)), 1);
    const fs::path named = root->path() / "bin" / ".." / "saves" / "w1" / "local" / uid / "explored.bin";
    EXPECT_EQ(again.errors().rfind("Error. " + named.string() + ": 52428800 bytes, more than the 33554440 bytes "
                                   "the explored map of the largest world takes; the file is damaged.",
                                   0),
              0u)
        << again.output() << again.errors();
    // Not EXPECT_EQ: a failure would print the 50 MB.
    EXPECT_TRUE(contents(root->saves()) == before) << "the save changed";

    // An empty map of the right shape (no words) is only not taken.
    fs::resize_file(local / "explored.bin", 8);
    GameProcess last(CREATE, root);
    EXPECT_EQ(last.wait(std::chrono::seconds(60)), 0) << last.errors();
}

// The final save is the one that keeps the session: when it fails the
// process says so and ends with status 1, for a world and for a blueprint.
TEST(HostileSavedGameTest, AFinalSaveThatFailsEndsWithStatusOne) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "w1"}, root);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n", std::chrono::seconds(60)))
        << server.output() << server.errors();
    // The save folder is moved away and a file put in its place: the save
    // cannot be written there.
    fs::rename(root->saves() / "w1", root->saves() / "elsewhere");
    std::ofstream(root->saves() / "w1") << "in the way";
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(60)), 1) << server.output() << server.errors();
    EXPECT_NE(server.output().find("Saving world...Error. Could not save"), std::string::npos) << server.output();
    EXPECT_NE(server.errors().find("Error. The final save failed"), std::string::npos) << server.errors();
    EXPECT_EQ(TemporaryFolder::read((root->saves() / "w1").string()), "in the way");

    auto blueprintRoot = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    GameProcess editor({"--disable_graphics", "--blueprint", "new_shed"}, blueprintRoot);
    ASSERT_TRUE(editor.waitForOutput("World initialization complete.\n", std::chrono::seconds(60)))
        << editor.output() << editor.errors();
    fs::remove_all(blueprintRoot->data() / "blueprints");
    std::ofstream(blueprintRoot->data() / "blueprints") << "not a folder";
    editor.send("stop\n");
    EXPECT_EQ(editor.wait(std::chrono::seconds(60)), 1) << editor.output() << editor.errors();
    EXPECT_NE(editor.output().find("failed; the previous blueprint file is kept.\n"), std::string::npos)
        << editor.output();
    EXPECT_NE(editor.errors().find("Error. The final save failed"), std::string::npos) << editor.errors();

    // A final save that works still ends with status 0.
    fs::remove(root->saves() / "w1");
    fs::rename(root->saves() / "elsewhere", root->saves() / "w1");
    GameProcess again({"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "w1"}, root);
    ASSERT_TRUE(again.waitForOutput("World initialization complete.\n", std::chrono::seconds(60)));
    again.send("stop\n");
    EXPECT_EQ(again.wait(std::chrono::seconds(60)), 0) << again.errors();
}
