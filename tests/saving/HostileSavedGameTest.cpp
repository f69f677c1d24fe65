// Hostile saved files, kept as tables: a file of a saved world that is
// missing, no regular file, damaged, out of the world's range or pointing at
// nothing stops the start with one "Error." line that names the file and the
// key (status 1), and leaves the save as it was; the save restored, the world
// starts again. And a final save that fails ends the process with status 1.
#include "../GameProcess.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"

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

// The keys every section of these files holds, before the one a case is about.
const std::string SPAWNER_KEYS = "    pos: 1,1,1\n    num_creatures: 1\n    max_population: 0\n    spawn_delay: 10\n"
                                 "    next_spawn_tick: 0\n";
const std::string DAMAGE_KEYS = "    creature_id: 0\n";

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

// Creates the world "w1" in the root and gives its uid, which names the
// folder of its local player's own files; empty when that failed.
std::string createdWorldsUid(const std::shared_ptr<GameRoot>& root) {
    GameProcess first(CREATE, root);
    if (first.wait() != 0) {
        ADD_FAILURE() << first.errors();
        return {};
    }
    const std::string worldFile = TemporaryFolder::read((root->saves() / "w1" / "world.txt").string());
    const std::size_t at = worldFile.find("world_uid: ");
    if (at == std::string::npos) {
        ADD_FAILURE() << worldFile;
        return {};
    }
    return worldFile.substr(at + 11, 100);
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
        {"a creature id that is no number", "creatures.txt", appended("abc\n{\n    base: 1\n}\n"),
         ": section \"abc\": not a number (stoull)."},
        {"a spawn definition without its weight", "spawns.txt", appended("7\n{\n" + SPAWNER_KEYS + "    spawn: 5\n}\n"),
         ": key \"spawn\" of section \"7\" holds \"5\": invalid spawn def: 5."},
        {"a city that lists a room it does not have", "cities.txt",
         appended("9\n{\n    type: city\n    room: 42\n}\n"),
         ": key \"room\" of section \"9\" holds \"42\": invalid room id: 42."},
        {"a master that is no number", "creature_masters.txt", appended("5\n{\n    master_id: q\n}\n"),
         ": key \"master_id\" of section \"5\" holds \"q\": not a number (stoull)."},
        {"a distance beyond 64 bits", "respawns.txt",
         appended("4\n{\n    pos: 1,1,1\n    dist: 99999999999999999999\n}\n"),
         ": key \"dist\" of section \"4\" holds \"99999999999999999999\": a number out of range (stoull)."},
        {"an unknown decay", "damage_over_time.txt", appended("3\n{\n" + DAMAGE_KEYS + "    decay_type: sideways\n}\n"),
         ": key \"decay_type\" of section \"3\" holds \"sideways\": unknown damage over time decay type "
         "\"sideways\"."},
        {"a spawner tick that is no number", "spawns.txt",
         appended("8\n{\n" + SPAWNER_KEYS + "    spawn_delay: soon\n}\n"),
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
        {"a spawner off the world", "spawns.txt", appended("7\n{\n" + SPAWNER_KEYS + "    pos: 99,1,1\n}\n"),
         ": key \"pos\" of section \"7\" holds \"99,1,1\": position outside the world: 99,1,1."},
        {"a spawner of a creature that is not there", "spawns.txt",
         appended("7\n{\n" + SPAWNER_KEYS + "    creature: 123456\n}\n"),
         ": key \"creature\" of section \"7\" holds \"123456\": no creature 123456."},
        {"a plant above the highest level", "plants.txt", appended("1,1,64\n{\n    plant_id: x\n}\n"),
         ": section \"1,1,64\": position outside the world: 1,1,64."},
        {"a tile respawn off the world", "tile_respawn.txt", appended("-1,0,0\n{\n    respawn_tick: 5\n}\n"),
         ": section \"-1,0,0\": position outside the world: -1,0,0."},
        {"a checkpoint off the world", "respawns.txt", appended("4\n{\n    pos: 1,16,1\n    dist: 3\n}\n"),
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

// Every entity of the entity files has the keys its writer always gives it.
// Before, an empty section loaded silently in each file (a creature, an item,
// a spawner of default values) and was carried into the next save.
TEST(HostileSavedGameTest, AnEntitySectionWithoutItsKeysStopsTheStart) {
    const std::string empty = ": section \"999999\" holds no keys; the file is damaged.";
    std::vector<HostileCase> cases;
    for (const char* file : {"creatures.txt", "damage_over_time.txt", "creature_masters.txt", "experience_stats.txt",
                             "containers.txt", "items.txt", "item_creators.txt", "abilities.txt", "cities.txt",
                             "spawns.txt", "plants.txt", "tile_respawn.txt", "effects.txt", "respawns.txt",
                             "custom_sprites.txt"}) {
        cases.push_back({file, file, appended("999999\n{\n}\n"), empty});
    }
    const std::vector<HostileCase> partial = {
        {"a creature without its properties", "creatures.txt", appended("999999\n{\n    pos: 1,1,1\n}\n"),
         ": section \"999999\": key \"base\" is missing."},
        {"an item without its properties", "items.txt", appended("999999\n{\n    type: apple\n    pos: 1,1,1\n}\n"),
         ": section \"999999\": key \"properties\" is missing."},
        {"a container without its owner", "containers.txt", appended("999999\n{\n    7: 0\n}\n"),
         ": section \"999999\": key \"owner_item_id\" or \"owner_creature_id\" is missing."},
        {"a spawner without its limits", "spawns.txt", appended("999999\n{\n    pos: 1,1,1\n}\n"),
         ": section \"999999\": key \"num_creatures\" is missing."},
        {"a checkpoint without its reach", "respawns.txt", appended("999999\n{\n    pos: 1,1,1\n}\n"),
         ": section \"999999\": key \"dist\" is missing."},
        {"a city section that says not what it is", "cities.txt", appended("999999\n{\n    area: 1,1,1\n}\n"),
         ": section \"999999\": key \"type\" is missing."},
    };
    cases.insert(cases.end(), partial.begin(), partial.end());
    expectEachCaseStopsTheStart(cases);
}

// No file holds more entities than its world has room for, and the count is
// taken before the file is parsed: a creatures file of sections without end
// (each a dozen bytes in the file, hundreds in memory) stops at once.
TEST(HostileSavedGameTest, MoreEntitiesThanTheWorldCanHoldStopTheStart) {
    // 65,536 for every world, and one per cell of the 16 x 16 x 64.
    const int cap = 65536 + 16 * 16 * 64;
    std::string creatures;
    for (int id = 2000000; id <= 2000000 + cap; ++id) {
        creatures += std::to_string(id) + "\n{\n    base: 1\n}\n";
    }
    expectEachCaseStopsTheStart({
        {"a creature more than the world holds", "creatures.txt", replaced(creatures),
         ": " + std::to_string(cap + 1) + " sections or more, more than the " + std::to_string(cap) +
             " entities a world of size 16 can hold; the file is damaged."},
    });
}

// Values no writer gives, that were loaded and carried into the next save:
// each stops the start with one line that names the file and the key.
TEST(HostileSavedGameTest, ValuesOutsideWhatTheWorldCanHaveStopTheStart) {
    const auto version = [](const fs::path& path) {
        std::string text = TemporaryFolder::read(path.string());
        const std::size_t at = text.find("major: ");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, text.find('\n', at) - at, "major: 99");
        std::ofstream(path, std::ios::trunc) << text;
    };
    expectEachCaseStopsTheStart({
        {"an unknown ability type", "abilities.txt", appended("999999\n{\n    type: no_such_ability\n}\n"),
         ": key \"type\" of section \"999999\" holds \"no_such_ability\": no ability type is named no_such_ability."},
        {"a spawner keeping 4294967295 creatures", "spawns.txt",
         appended("7\n{\n" + SPAWNER_KEYS + "    num_creatures: 4294967295\n}\n"),
         ": key \"num_creatures\" of section \"7\" holds \"4294967295\": the number is more than 2147483647."},
        {"a negative checkpoint reach", "respawns.txt", appended("4\n{\n    pos: 1,1,1\n    dist: -2147483648\n}\n"),
         ": key \"dist\" of section \"4\" holds \"-2147483648\": "},
        {"a negative respawn tick", "tile_respawn.txt",
         appended("2,3,1\n{\n    tile_type_id: grass\n    respawn_tick: -5\n}\n"),
         ": key \"respawn_tick\" of section \"2,3,1\" holds \"-5\": "},
        {"a city of no type", "cities.txt", appended("9\n{\n    type: city\n    city_type_id: 4000000000\n}\n"),
         ": key \"city_type_id\" of section \"9\" holds \"4000000000\": no city type has the id 4000000000."},
        {"a creature named like a path", "creatures.txt",
         appended("999999\n{\n    name: ../../x\n    base: 1\n    active: 1\n    pos: 1,1,1\n    type: goblin\n}\n"),
         ": key \"name\" of section \"999999\" holds \"../../x\": invalid creature name."},
        {"a plant of no kind", "plants.txt",
         appended("2,2,1\n{\n    plant_id: no_such_plant\n    current_tile: 0\n    growth_tick: 0\n}\n"),
         ": key \"plant_id\" of section \"2,2,1\" holds \"no_such_plant\": no plant is named no_such_plant."},
        {"a sprite of no parent", "custom_sprites.txt",
         appended("x.png@1\n{\n    parent_name: nothing.png\n    colors: 1,2,3,4\n}\n"),
         ": key \"parent_name\" of section \"x.png@1\" holds \"nothing.png\": Custom sprite x.png@1 has no valid "
         "parent image."},
        {"a save of a later format", "world.txt", version,
         ": key \"major\" of section \"version\" is 99, a later format than this program's 0; the save cannot be "
         "read."},
    });
}

namespace {

// ",0" as many times: the rest of a saved property array.
std::string zeros(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += ",0";
    return text;
}

} // namespace

// A name or number that names nothing the data holds, and sections of no
// kind the writer gives: each was loaded without a word and dropped or
// written back as "invalid" by the next save, and now stops the start.
TEST(HostileSavedGameTest, ReferencesToNothingAndSectionsOfNoKindStopTheStart) {
    expectEachCaseStopsTheStart({
        {"a city section of no kind", "cities.txt", appended("9\n{\n    type: cty\n}\n"),
         ": key \"type\" of section \"9\" holds \"cty\": unknown kind of section: cty; a section is a city, a room "
         "or a plot."},
        {"a city on a ground of no tile", "cities.txt",
         appended("9\n{\n    type: city\n    ground_tile_id: 99999\n}\n"),
         ": key \"ground_tile_id\" of section \"9\" holds \"99999\": no tile type has the id 99999."},
        {"a city with roads of no tile", "cities.txt", appended("9\n{\n    type: city\n    road_tile_id: 254\n}\n"),
         ": key \"road_tile_id\" of section \"9\" holds \"254\": no tile type has the id 254."},
        {"an item of no type", "items.txt",
         appended("999999\n{\n    properties: 1" + zeros(HexItem::NUM_PROPERTIES - 1) +
                  "\n    type: no_such_item\n    pos: 1,1,1\n    pos_index: 0\n}\n"),
         ": key \"type\" of section \"999999\" holds \"no_such_item\": no item type is named no_such_item."},
        {"a creature of no type", "creatures.txt",
         appended("999999\n{\n    base: 0" + zeros(HexCreature::NUM_PROPERTIES - 1) + "\n    active: 0" +
                  zeros(HexCreature::NUM_PROPERTIES - 1) + "\n    pos: 1,1,1\n    base_type: no_such_kind\n}\n"),
         ": key \"base_type\" of section \"999999\" holds \"no_such_kind\": no creature type is named no_such_kind."},
        {"a spawn of a negative weight", "spawns.txt",
         appended("7\n{\n" + SPAWNER_KEYS + "    spawn: -5,skeleton\n}\n"),
         ": key \"spawn\" of section \"7\" holds \"-5,skeleton\": negative weight: -5."},
        {"a spawn of no creature type", "spawns.txt",
         appended("7\n{\n" + SPAWNER_KEYS + "    spawn: 1,no_such_type\n}\n"),
         ": key \"spawn\" of section \"7\" holds \"1,no_such_type\": no creature type is named no_such_type."},
        {"an effect of no kind", "effects.txt", appended("999999\n{\n    pos: 1,1,1\n}\n"),
         ": section \"999999\": key \"type\" is missing."},
        {"an effect of an unknown kind", "effects.txt", appended("999999\n{\n    type: EffectFly\n}\n"),
         ": key \"type\" of section \"999999\" holds \"EffectFly\": unknown effect type: EffectFly."},
        {"experience of no creature", "experience_stats.txt", appended("999999\n{\n    health_spent: 1\n}\n"),
         ": section \"999999\": no creature 999999."},
        {"a container of no slot", "containers.txt", appended("987654\n{\n    owner_item_id: 5\n}\n"),
         ": section \"987654\": the container has no slot."},
    });
}

// The player's own files beside the save: a bar of more slots than any
// player builds, markers off the world or not cells at all, and an explored
// map cut short. Before, each was taken (or, for the map, named and the
// start went on).
TEST(HostileSavedGameTest, ThePlayersFilesOutsideTheirRangeStopTheStart) {
    auto root = std::make_shared<GameRoot>();
    const std::string uid = createdWorldsUid(root);
    ASSERT_FALSE(uid.empty());
    const fs::path local = root->saves() / "w1" / "local" / uid;
    const fs::path named = root->path() / "bin" / ".." / "saves" / "w1" / "local" / uid;
    std::string slots;
    for (int i = 0; i < 100000; ++i) slots += i == 0 ? "5" : ",5";
    struct Case {
        const char* what;
        std::string markers, shortcuts, explored; // the three files' bytes
        std::string error;                         // the start of the one error line
    };
    const std::string words8(8, '\0');
    std::string hundredThousandMarkers = "markers\n{\n";
    for (int i = 0; i < 100000; ++i) hundredThousandMarkers += "    1,1,1: 3\n";
    hundredThousandMarkers += "}\n";
    const std::vector<Case> cases = {
        {"a hundred thousand shortcuts", "", "shortcuts\n{\n    shortcuts: " + slots + "\n}\n", words8,
         "Error. " + (named / "ability_shortcuts.txt").string() + ": key \"shortcuts\" of section \"shortcuts\""},
        {"a marker off the world", "markers\n{\n    99999,1,1: 3\n}\n", "", words8,
         "Error. " + (named / "minimap_markers.txt").string() + ": key \"99999,1,1\" of section \"markers\""},
        {"a marker that is no cell", "markers\n{\n    x,y,z: 3\n}\n", "", words8,
         "Error. " + (named / "minimap_markers.txt").string() + ": key \"x,y,z\" of section \"markers\""},
        {"a marker of no type", "markers\n{\n    1,1,1: 3000000003\n}\n", "", words8,
         "Error. " + (named / "minimap_markers.txt").string() +
             ": key \"1,1,1\" of section \"markers\" holds \"3000000003\": no marker is of the type 3000000003."},
        {"a section without markers", "markers\n{\n}\n", "", words8,
         "Error. " + (named / "minimap_markers.txt").string() + ": section \"markers\": the section holds no markers."},
        {"a hundred thousand markers", hundredThousandMarkers, "", words8,
         "Error. " + (named / "minimap_markers.txt").string() +
             ": section \"markers\": 100000 markers, more than the 10000 a player keeps."},
        {"an explored map of three bytes", "", "", "abc",
         "Error. The explored map file " + (named / "explored.bin").string() + " is damaged (3 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(local);
        std::ofstream(local / "minimap_markers.txt", std::ios::trunc) << c.markers;
        std::ofstream(local / "ability_shortcuts.txt", std::ios::trunc) << c.shortcuts;
        std::ofstream(local / "explored.bin", std::ios::trunc | std::ios::binary) << c.explored;
        const auto before = contents(root->saves());
        GameProcess again(CREATE, root);
        EXPECT_EQ(again.wait(std::chrono::seconds(60)), 1);
        const std::string said = again.output() + again.errors();
        EXPECT_EQ(again.errors().rfind(c.error, 0), 0u) << said;
        std::size_t lines = 0;
        std::istringstream text(said);
        for (std::string each; std::getline(text, each);) lines += each.rfind("Error.", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1u) << said;
        EXPECT_TRUE(contents(root->saves()) == before) << "the save changed";
    }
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
    const std::string uid = createdWorldsUid(root);
    ASSERT_FALSE(uid.empty());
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
    // The first run's lines must not pass for the server's own: the server
    // empties the file only once it runs.
    fs::remove(root->file("stdout.txt"));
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
