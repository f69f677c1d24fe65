/*
 * Drives SaveFileHandler against a real directory tree under a temporary folder and checks both
 * what lands on disk and in which order the steps run. Some tests let real worlds write and read
 * their own files. Others swap the steps of the default orders for recorders that log into one
 * shared call list, so order, early stops and id sets can be compared as plain strings. Failures
 * are staged by failing recorders, by files put in odd places, or by a hook that makes removals
 * fail. Loading is partly a side effect of building a world and of setting its uid, so the order
 * of those calls matters throughout.
 */
#include "saving/SaveFileHandler.h"

#include "../TemporaryFolder.h"
#include "FileFaultHook.h"
#include "HexStringListLibrary.h"
#include "HexWorld.h"
#include "SavingTestSupport.h"
#include "control/HexAbilityShortcutManager.h"
#include "control/HexExploredMap.h"
#include "control/HexMinimapMarkerManager.h"
#include "events/EventHandler.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A player's markers are of the types its marker pictures have: the markers
// of these tests are of type 44, one picture of a rotating group that the
// world's markers are given here.
void knowMarkerTypes(HexWorld& world) {
    // A folder of its own keeps these two list files out of the save tree that the tests inspect.
    TemporaryFolder folder;
    HexStringListLibrary lists;
    lists.loadStringListFile(folder.write("arrow.txt", "arrow\n{\n    a\n    b\n    c\n    d\n    e\n    f\n}\n"));
    lists.loadStringListFile(
        folder.write("groups.txt", std::string(HexMinimapMarkerManager::ROTATING_GROUPS_LIST) + "\n{\n    arrow\n}\n"));
    // The lookup gives picture "a" the id 44 and the others 100 plus their character code, so "b"
    // becomes 198 and "f" 202. The six ids of the group stay distinct and none of the others
    // collides with 44.
    world.getMinimapMarkerManager()->loadRotatingMarkers(
        lists, [](const std::string& name) { return name == "a" ? uint64_t{44} : uint64_t{100} + name[0]; });
}

// A save folder under a temporary "bin/../saves", a world of 8 x 8 flat
// columns that is not initialised (its terrain is built here), and writers
// and readers that record their calls.
struct SaveFolderFixture : testing::Test {
    TemporaryFolder folder;
    // Members are initialised in declaration order: the folder must exist before this path is
    // formed, and the string before argv takes a pointer into its buffer. Moving argv above it
    // would leave argv[0] pointing into a string not yet built. No such executable is created, as
    // the handler needs the path alone.
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    std::vector<std::string> calls;

    SaveFolderFixture() {
        loadShippedTiles();
        // "bin" must really exist, because the system resolves "bin/../saves" by walking through
        // it. Without the directory, every access below that path would fail even if "saves" were
        // there.
        fs::create_directories(folder.path() / "bin");
    }

    // The ".." is kept and not normalised, since the handler's messages spell the path this way
    // and some tests compare them as text.
    fs::path savesFolder() const { return folder.path() / "bin" / ".." / "saves"; }

    SaveFileHandler::SaveStep recordingWriter(const std::string& entry, bool succeed = true) {
        // The step captures the fixture by pointer, so it must not run after the test that made it
        // has ended. The entry and the result are captured by value and stay fixed even if the
        // orders change later.
        return {entry, false,
                [this, entry, succeed](HexWorld&, const fs::path& path, const SaveFileHandler::CreatureSet& set) {
                    std::string call = "write ";
                    call += entry;
                    // The ids are appended in the iteration order of the set, so saving 3001 and
                    // 3002 logs "write creatures.txt 3001 3002". A world save logs the bare entry,
                    // which means that it passes an empty set.
                    for (uint64_t id : set) {
                        call += ' ';
                        call += std::to_string(id);
                    }
                    calls.push_back(call);
                    // A failing writer leaves no file at all, while a successful one leaves "new "
                    // and its entry, by which a test can tell a fresh save from text it planted
                    // itself. Even "terrain" becomes a plain file here, not a folder of pictures.
                    if (succeed) std::ofstream(path) << "new " << entry;
                    return succeed;
                }};
    }
    SaveFileHandler::LoadStep recordingReader(const std::string& entry, bool fail = false) {
        SaveFileHandler::LoadStep step;
        step.entry = entry;
        step.read = [this, entry, fail](HexWorld&, const fs::path&) {
            // The call is logged before the throw, so a reader that fails still shows up in the
            // list and the test can see how far the load came.
            calls.push_back("read " + entry);
            if (fail) throw std::runtime_error("Error. Could not open file " + entry + ".");
        };
        return step;
    }
    // Every step of the default orders replaced by a recorder of the same entry.
    SaveFileHandler::Orders recordingOrders() {
        SaveFileHandler::Orders o = SaveFileHandler::defaultOrders();
        // The entry is read and the recorder built before the assignment replaces the step, so
        // overwriting the element in place is fine. Order and number of steps stay those of the
        // defaults, which is what lets tests address steps by index.
        for (auto* steps : {&o.worldSave, &o.playerSave, &o.playerConfigSave})
            for (auto& step : *steps) step = recordingWriter(step.entry);
        // Steps that queue an event are left as they are; replacing them too would hide when
        // loading start and completion are announced.
        for (auto* steps : {&o.worldLoad, &o.playerLoad, &o.playerConfigLoad})
            for (auto& step : *steps)
                if (step.kind == SaveFileHandler::LoadStep::READ) {
                    // The flags must be carried over, since a fresh recorder has default ones.
                    // They take part in deciding whether an absent file is skipped or refused, and
                    // losing them would make the tests on missing files check different rules from
                    // the real ones.
                    auto recorder = recordingReader(step.entry);
                    recorder.onlyWhenPresent = step.onlyWhenPresent;
                    recorder.isFolder = step.isFolder;
                    recorder.clientOnly = step.clientOnly;
                    recorder.missingInAnyFormat = step.missingInAnyFormat;
                    step = recorder;
                }
        // The owner file of slaves has its own pair of steps outside the lists, so the loops above
        // do not reach it.
        o.slaveMastersSave = recordingWriter(o.slaveMastersSave.entry);
        o.slaveMastersLoad = recordingReader(o.slaveMastersLoad.entry);
        return o;
    }
};

std::vector<std::string> entries(const std::vector<SaveFileHandler::SaveStep>& steps) {
    std::vector<std::string> names;
    for (const auto& step : steps) names.push_back(step.entry);
    return names;
}

} // namespace

// Pins the default orders as literal lists, so any reordering has to be made on purpose. Other
// tests rely on the positions: in the world save, index 1 is "world.txt", 10 is "cities.txt" and
// 15 is "tick.txt"; in the world load, index 6 is "creatures.txt". Adding a step means adjusting
// those indexes and the expected call counts as well.
TEST_F(SaveFolderFixture, OrdersNameEveryEntryInItsPlace) {
    const SaveFileHandler::Orders o = SaveFileHandler::defaultOrders();
    EXPECT_EQ(entries(o.worldSave),
              (std::vector<std::string>{"terrain", "world.txt", "creatures.txt", "damage_over_time.txt",
                                        "creature_masters.txt", "experience_stats.txt", "containers.txt", "items.txt",
                                        "item_creators.txt", "abilities.txt", "cities.txt", "spawns.txt", "plants.txt",
                                        "tile_respawn.txt", "effects.txt", "tick.txt", "control.txt",
                                        "custom_sprites.txt", "respawns.txt", "online_players.txt"}));
    std::vector<std::string> load;
    // Event steps are shown as START and COMPLETE, so their place among the readers is compared
    // too. The terrain has no step in this list: it is read while the world is being built.
    for (const auto& step : o.worldLoad)
        load.push_back(step.kind == SaveFileHandler::LoadStep::READ                  ? step.entry
                       : step.kind == SaveFileHandler::LoadStep::QUEUE_LOADING_START ? "START"
                                                                                     : "COMPLETE");
    EXPECT_EQ(load, (std::vector<std::string>{"tick.txt",
                                              "world.txt",
                                              "START",
                                              "custom_sprites.txt",
                                              "control.txt",
                                              "abilities.txt",
                                              "creatures.txt",
                                              "damage_over_time.txt",
                                              "creature_masters.txt",
                                              "experience_stats.txt",
                                              "containers.txt",
                                              "items.txt",
                                              "item_creators.txt",
                                              "cities.txt",
                                              "spawns.txt",
                                              "plants.txt",
                                              "tile_respawn.txt",
                                              "effects.txt",
                                              "respawns.txt",
                                              "online_players.txt",
                                              "COMPLETE"}));
    // A player save has no "creature_masters.txt" in its list; that file is written for the slaves
    // alone, through the separate step.
    EXPECT_EQ(entries(o.playerSave), (std::vector<std::string>{"creatures.txt", "experience_stats.txt",
                                                               "containers.txt", "items.txt", "abilities.txt"}));
}

TEST_F(SaveFolderFixture, SavedGamesAndFolderChecks) {
    // The saves folder does not exist yet at this point, and that must give an empty list, not an
    // exception from the directory walk.
    EXPECT_TRUE(SaveFileHandler::getSavedGames(1, argv).empty());
    folder.write("saves/user_profile.txt", "x");
    fs::create_directories(folder.path() / "saves" / "alpha");
    fs::create_directories(folder.path() / "saves" / "beta world");
    folder.write("saves/gamma", "a file, not a save");
    fs::create_directories(folder.path() / "saves" / "trailing blank ");
    fs::create_directories(folder.path() / "saves" / "line\nbreak");
    auto games = SaveFileHandler::getSavedGames(1, argv);
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    // The two names with a trailing blank and a line break exist as folders but must not be
    // listed, just as the constructor refuses such names below.
    std::sort(games.begin(), games.end());
    EXPECT_EQ(games, (std::vector<std::string>{"alpha", "beta world"}));
    EXPECT_TRUE(SaveFileHandler(1, argv, "alpha").saveFileExists());
    EXPECT_TRUE(SaveFileHandler(1, argv, "beta world").saveFileExists());
    EXPECT_FALSE(SaveFileHandler(1, argv, "gamma").saveFileExists());
    EXPECT_FALSE(SaveFileHandler(1, argv, "delta").saveFileExists());

    char bare[] = "quillmarsh";
    char* bareArgv[1] = {bare};
    // An argv[0] without any directory part leads to a path relative to the working directory, so
    // the saves are looked for at "../saves".
    EXPECT_EQ(SaveFileHandler(1, bareArgv, "w").getSaveFolder(), fs::path("../saves/w"));
    // The name becomes a path component, so the constructor throws for names that are empty, that
    // would lead out of the saves folder or deeper into it, or that have blanks or line breaks at
    // an end.
    for (const char* name : {"", ".", "..", "../x", "a/b", " x", "x\n"})
        EXPECT_THROW(SaveFileHandler(1, argv, name), std::runtime_error) << name;
}

// Takes a real world through a full save and back with the default steps. The player folder and
// the notes are put in place before the first save, so the test also shows that a save carries
// over what it did not write itself.
TEST_F(SaveFolderFixture, WholeWorldSaveAndLoadThroughTheRealFiles) {
    HexWorld world(8, true, "w1", 1, argv);
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    world.getTerrain()->setRegionStarts({HexCoord(4, 4, 1)});
    world.setSeed(77);
    world.setWorldUid(uidOf('m'));
    SaveFileHandler handler(1, argv, "w1");
    fs::create_directories(handler.getSaveFolder() / "players" / uidOf('p'));
    folder.write("saves/w1/notes.txt", "kept");
    // Some of what is written depends on the random generator, so it is seeded right before the
    // save. The second save below has to seed it the same way for the byte comparison to hold.
    HexRandom::seed(5);
    ASSERT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::SAVED);
    const fs::path save = handler.getSaveFolder();
    EXPECT_TRUE(fs::is_directory(save / "players" / uidOf('p')));
    EXPECT_EQ(TemporaryFolder::read((save / "notes.txt").string()), "kept");
    // A finished save leaves no ".saving" entry behind in the save folder.
    EXPECT_FALSE(fs::exists(save / ".saving"));
    EXPECT_TRUE(fs::exists(save / "terrain" / "level_63.png"));
    for (const char* file :
         {"creatures.txt", "cities.txt", "spawns.txt", "plants.txt", "tile_respawn.txt", "respawns.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(save / file)) << file;
    }

    // Same seed, same data: byte-identical save folders.
    HexRandom::seed(5);
    SaveFileHandler other(1, argv, "w2");
    ASSERT_EQ(other.saveWorld(&world), SaveFileHandler::SaveResult::SAVED);
    for (const auto& entry : fs::directory_iterator(save / "terrain"))
        EXPECT_EQ(TemporaryFolder::read(entry.path().string()),
                  TemporaryFolder::read((other.getSaveFolder() / "terrain" / entry.path().filename()).string()));
    EXPECT_EQ(TemporaryFolder::read((save / "world.txt").string()),
              TemporaryFolder::read((other.getSaveFolder() / "world.txt").string()));

    // A world built under the same name finds the save: its terrain while the
    // managers are built, the rest once events flow.
    HexWorld loaded(3, true, "w1", 1, argv);
    testing::internal::CaptureStdout();
    // These two calls belong in this order. The first builds the managers and reads the terrain,
    // the second loads the rest, such as the seed and the uid checked below.
    ASSERT_TRUE(loaded.initializeWithoutEvents(FLAT_TERRAIN));
    loaded.initializeWithEvents();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded.getTerrain()->getSize().q, 8);
    EXPECT_EQ(loaded.getTerrain()->getRegionStarts(), (std::set<HexCoord>{HexCoord(4, 4, 1)}));
    EXPECT_EQ(loaded.getSeed(), 77u);
    EXPECT_EQ(loaded.getWorldUid(), uidOf('m'));
}

// A save is all or nothing: when one writer fails, the files that earlier writers of the same run
// produced must not reach the save folder.
TEST_F(SaveFolderFixture, AFailedWriterKeepsThePreviousSaveWhole) {
    HexWorld world(8, true, "w1", 1, argv);
    SaveFileHandler handler(1, argv, "w1");
    SaveFileHandler::Orders o = recordingOrders();
    handler.setOrders(o);
    ASSERT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::SAVED);
    EXPECT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls.front(), "write terrain");
    EXPECT_EQ(calls[15], "write tick.txt");

    // Index 10 is the eleventh step. The run must end there, so 11 calls are expected in place of
    // 20, and "effects.txt" or "tick.txt" is never attempted.
    o.worldSave[10] = recordingWriter("cities.txt", false);
    // The first save left "new world.txt" in this file. Other text is planted so that the last
    // check can tell the kept save from one rewritten by the failed run, whose "world.txt" writer
    // did succeed.
    folder.write("saves/w1/world.txt", "old world");
    handler.setOrders(o);
    calls.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::FAILED_PREVIOUS_KEPT);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error. Could not save cities.txt"), std::string::npos);
    EXPECT_EQ(calls.size(), 11u);
    EXPECT_EQ(TemporaryFolder::read(folder.file("saves/w1/world.txt")), "old world");
    EXPECT_FALSE(fs::exists(folder.path() / "saves" / "w1" / ".saving"));
}

TEST_F(SaveFolderFixture, LoadFollowsItsOrderAndStopsAtTheFirstError) {
    HexWorld world(8, true, "w1", 1, argv);
    SaveFileHandler handler(1, argv, "w1");
    SaveFileHandler::Orders o = recordingOrders();
    handler.setOrders(o);
    EventHandler* bus = EventHandler::getInstance();
    // The bus is one instance shared by the whole process, so leftovers of other tests would
    // otherwise be dispatched into the call list here.
    bus->processEvents(); // whatever earlier tests left queued
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // The returned subscription objects are kept in a vector that lives to the end of the test, so
    // the handlers stay registered over all the loads below.
    for (auto type : {HexEvent::WORLD_LOADING_START_EVENT, HexEvent::WORLD_LOADING_COMPLETE_EVENT})
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type,
            [this](HexEvent* e) {
                calls.push_back(e->getType() == HexEvent::WORLD_LOADING_START_EVENT ? "START" : "COMPLETE");
            },
            "test"));
    bus->initialize();
    // These eight files are required whatever format the save has, as the loop over both versions
    // shows further down.
    const std::vector<std::string> always = {
        "tick.txt",       "world.txt", "abilities.txt", "creatures.txt", "creature_masters.txt", "experience_stats.txt",
        "containers.txt", "items.txt"};
    for (const std::string& file : always) {
        folder.write("saves/w1/" + file, "");
    }
    // Saves written before the item creator, custom sprite, control,
    // damage-over-time, effect and place files existed lack them, and still
    // load without them, as long as they say they are of that older format.
    const std::vector<std::string> added = {
        "custom_sprites.txt", "control.txt", "damage_over_time.txt", "item_creators.txt", "cities.txt",
        "spawns.txt",         "plants.txt",  "tile_respawn.txt",     "effects.txt",       "respawns.txt"};
    // With this older format the ten later files may be absent. The load then makes 8 reads, and
    // the START and COMPLETE events bring the list to 10 calls.
    world.setSaveVersion(HexVersionNumber{0, 1, 2168, false});
    handler.loadWorld(&world);
    bus->processEvents();
    EXPECT_EQ(calls.size(), 10u);
    for (const std::string& file : added) {
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "read " + file), 0) << file;
    }
    // A save of the current format lacks none of its files: without one the
    // next save would write it empty, and its cities or spawners were lost.
    // Whatever the format, what stands there must be a regular file.
    const fs::path save = folder.path() / "bin" / ".." / "saves" / "w1";
    for (const std::string& file : added) {
        folder.write("saves/w1/" + file, "");
    }
    for (const HexVersionNumber version : {HEX_OWN_VERSION, HexVersionNumber{0, 0, 0, false}}) {
        world.setSaveVersion(version);
        for (const std::string& file : added) {
            SCOPED_TRACE(file);
            calls.clear();
            // The file has to go first for two reasons: its absence is the first case, and a
            // symbolic link cannot be created where a file already stands.
            fs::remove(folder.path() / "saves" / "w1" / file);
            if (version == HEX_OWN_VERSION) {
                EXPECT_EQ(errorText([&] { handler.loadWorld(&world); }),
                          "Error. " + (save / file).string() +
                              " is missing; the save is not complete and is left "
                              "as it is.");
            }
            // The link leads to a device that never runs out of data, so a reader that opened it
            // would not come to an end. The check must therefore follow the link, look at what it
            // leads to and refuse before any reader is called.
            fs::create_symlink("/dev/zero", folder.path() / "saves" / "w1" / file);
            EXPECT_EQ(errorText([&] { handler.loadWorld(&world); }),
                      "Error. Could not open file " + (save / file).string() + ": not a regular file.");
            fs::remove(folder.path() / "saves" / "w1" / file);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "read " + file), 0);
            // The file is put back so that the next round lacks just its own file. The event queue
            // is emptied as well, because a load that stopped after the START step has already
            // queued that event.
            folder.write("saves/w1/" + file, "");
            bus->processEvents();
        }
        for (const std::string& file : always) {
            SCOPED_TRACE(file);
            // The file is moved aside and not deleted, and the error must name it even under
            // version 0.0.0, where the later files are excused.
            fs::rename(folder.path() / "saves" / "w1" / file, folder.path() / "saves" / "w1" / "kept");
            EXPECT_EQ(errorText([&] { handler.loadWorld(&world); }),
                      "Error. " + (save / file).string() +
                          " is missing; the save is not complete and is left "
                          "as it is.");
            fs::rename(folder.path() / "saves" / "w1" / "kept", folder.path() / "saves" / "w1" / file);
            bus->processEvents();
        }
    }
    world.setSaveVersion(HEX_OWN_VERSION);
    calls.clear();
    handler.loadWorld(&world);
    // The START step comes third in the load order, yet it appears behind all readers in the list.
    // The step merely queues the event, and the handlers run when the queue is processed here.
    bus->processEvents();
    // Eighteen readers, then the two queued events as they are dispatched.
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[0], "read tick.txt");
    EXPECT_EQ(calls[1], "read world.txt");
    EXPECT_EQ(calls[17], "read respawns.txt");
    EXPECT_EQ(calls[18], "START");
    EXPECT_EQ(calls[19], "COMPLETE");
    // The list of the players stored with the save lists copies that the
    // other files hold in excess: a save of any format may lack it.
    folder.write("saves/w1/online_players.txt", "");
    calls.clear();
    handler.loadWorld(&world);
    bus->processEvents();
    // The optional list adds a nineteenth reader, so the list grows from 20 to 21 and the two
    // events move to indexes 19 and 20.
    ASSERT_EQ(calls.size(), 21u);
    EXPECT_EQ(calls[18], "read online_players.txt");

    // Index 6 is the reader of the creatures, four places after the START step. The start is thus
    // already queued when the exception leaves loadWorld, while the COMPLETE step is never reached
    // and nobody is told that loading finished.
    o.worldLoad[6] = recordingReader("creatures.txt", true);
    handler.setOrders(o);
    calls.clear();
    EXPECT_THROW(handler.loadWorld(&world), std::runtime_error);
    bus->processEvents();
    bus->terminate();
    EXPECT_EQ(calls.back(), "START");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "COMPLETE"), 0);
}

// Covers the folder of one player: which uids are accepted, how the player and his slaves are
// written apart, and how the creature id is found again from the stored files.
TEST_F(SaveFolderFixture, PlayerFolderRules) {
    HexWorld world(8, true, "w1", 1, argv);
    SaveFileHandler handler(1, argv, "w1");
    handler.setOrders(recordingOrders());
    const std::string uid = uidOf('u');
    EXPECT_FALSE(handler.isPlayerCreature(uid));
    // A malformed uid names no stored player; it is never turned into a path.
    for (const std::string& malformed :
         {std::string("../../x"), std::string(100, 'U'), std::string(99, 'u'), std::string(101, 'u'), std::string()}) {
        EXPECT_FALSE(handler.isPlayerCreature(malformed)) << malformed;
    }
    // The query above answers false for a malformed uid, but asking for the folder throws, because
    // there is no path it could return.
    EXPECT_THROW(handler.getPlayerFolder(std::string(100, 'U')), std::runtime_error);

    // The player's five files are written with his id alone, then the same five with the ids of
    // the slaves, and last the owner file for the slaves: 5 + 5 + 1 = 11 calls. The slaves go into
    // a subfolder, so their files do not overwrite the player's.
    ASSERT_TRUE(handler.savePlayerCreature(&world, 2001, {3001, 3002}, uid));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"write creatures.txt 2001", "write experience_stats.txt 2001",
                                        "write containers.txt 2001", "write items.txt 2001", "write abilities.txt 2001",
                                        "write creatures.txt 3001 3002", "write experience_stats.txt 3001 3002",
                                        "write containers.txt 3001 3002", "write items.txt 3001 3002",
                                        "write abilities.txt 3001 3002", "write creature_masters.txt 3001 3002"}));
    EXPECT_TRUE(handler.isPlayerCreature(uid));
    const fs::path player = handler.getPlayerFolder(uid);
    EXPECT_TRUE(fs::exists(player / "slaves" / "creature_masters.txt"));

    // A log-out without slaves leaves no slaves folder; the log-in finds none.
    ASSERT_TRUE(handler.savePlayerCreature(&world, 2001, {}, uid));
    EXPECT_FALSE(fs::exists(player / "slaves"));
    EXPECT_TRUE(handler.loadPlayerSlaves(&world, uid).empty());

    // The ids come from the section names of "creatures.txt", sorted as text
    // ("items.txt" is read for its ids too: the recorders wrote no data file).
    folder.write((player / "items.txt").lexically_relative(folder.path()).string(), "");
    folder.write((player / "creatures.txt").lexically_relative(folder.path()).string(),
                 "2001\n{\n    a: b\n}\n10\n{\n    a: b\n}\n");
    calls.clear();
    // The file lists 2001 first, but 10 is returned because "1" sorts before "2". The reading
    // order also differs from the writing order: abilities come first here, ahead of the
    // creatures.
    EXPECT_EQ(handler.loadPlayerCreature(&world, uid), 10u);
    EXPECT_EQ(calls, (std::vector<std::string>{"read abilities.txt", "read creatures.txt", "read experience_stats.txt",
                                               "read containers.txt", "read items.txt"}));
    folder.write((player / "creatures.txt").lexically_relative(folder.path()).string(), "");
    // A file without sections yields 0, which therefore stands for no creature found.
    EXPECT_EQ(handler.loadPlayerCreature(&world, uid), 0u);
    folder.write((player / "creatures.txt").lexically_relative(folder.path()).string(), "x1\n{\n    a: b\n}\n");
    // A damaged name says where it is.
    EXPECT_EQ(errorText([&] { handler.loadPlayerCreature(&world, uid); }),
              "Error. " + (player / "creatures.txt").string() + ": section \"x1\": not a number (stoull).");
}

// Local files lie under "local" and the uid of the world, so two worlds of the same name do not
// share them. The test writes as a client and as a server, then joins again as a client.
TEST_F(SaveFolderFixture, PlayerLocalFilesFollowTheWorldUid) {
    HexWorld client(8, false, "", 1, argv);
    ASSERT_TRUE(client.initializeWithoutEvents(FLAT_TERRAIN));
    // The terrain is generated by hand so that the client has something to copy; without a server
    // nothing else in this test would provide it.
    client.getTerrain()->generateFlatTerrain();
    client.setName("w1");
    client.setWorldUid(uidOf('c'));
    SaveFileHandler handler(1, argv, "w1");
    ASSERT_TRUE(handler.savePlayerConfig(&client));
    const fs::path local = handler.getSaveFolder() / "local" / uidOf('c');
    EXPECT_TRUE(fs::exists(local / "terrain" / "colormap.txt"));

    // A server writes no terrain copy.
    HexWorld server(8, true, "w1", 1, argv);
    server.setWorldUid(uidOf('s'));
    ASSERT_TRUE(handler.savePlayerConfig(&server));
    // The folder for the uid is still created for a server, so its existence says nothing about
    // whether a terrain copy is in it.
    EXPECT_TRUE(fs::is_directory(handler.getSaveFolder() / "local" / uidOf('s')));
    EXPECT_FALSE(fs::exists(handler.getSaveFolder() / "local" / uidOf('s') / "terrain"));

    // A client joining again reads its terrain copy when the uid is set.
    HexWorld again(3, false, "", 1, argv);
    ASSERT_TRUE(again.initializeWithoutEvents(FLAT_TERRAIN));
    // The name must be set before the uid. Setting the uid triggers the read, and the path it
    // reads from contains the name. The size goes from 3 to 8 as proof that the copy was taken.
    again.setName("w1");
    again.setWorldUid(uidOf('c'));
    EXPECT_EQ(again.getTerrain()->getSize().q, 8);
}

TEST_F(SaveFolderFixture, ThePlayersMarkersShortcutsAndExploredCellsComeBackWithTheWorldUid) {
    HexWorld world(8, true, "w1", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    world.setWorldUid(uidOf('k'));
    world.getMinimapMarkerManager()->addMarker(HexCoord(1, 2, 3), 44);
    // The first shortcut is an empty slot in front of a filled one. It has to survive the round
    // trip, or the second would move up to the first position.
    world.getAbilityShortcutManager()->setShortcuts({HexAbilityShortcut{}, HexAbilityShortcut{2, 0, 0, 901, 0}});
    world.getExploredMap()->markExplored(HexCoord(7, 7, 5));
    SaveFileHandler handler(1, argv, "w1");
    ASSERT_TRUE(handler.savePlayerConfig(&world));
    const fs::path local = handler.getSaveFolder() / "local" / uidOf('k');
    // The file holds 8 bytes at its start and then one 8-byte word for each of the 8 x 8 = 64
    // columns, 8 + 512 = 520 bytes in all.
    EXPECT_EQ(fs::file_size(local / "explored.bin"), 8u + 8u * 64u);
    // A folder without a complete save would be set aside at the next start.
    ASSERT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::SAVED);

    // Another world of the same uid reads them; one of another uid finds none.
    for (char uid : {'k', 'o'}) {
        HexWorld loaded(8, true, "w1", 1, argv);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loaded.initializeWithoutEvents(FLAT_TERRAIN));
        testing::internal::GetCapturedStdout();
        // The marker types must be known before the uid is set, since that call reads the marker
        // file. Every world that reads markers in these tests is prepared in this order.
        knowMarkerTypes(loaded);
        loaded.setWorldUid(uidOf(uid));
        const bool same = uid == 'k';
        // A position without a marker gives 0, so a world with another uid shows 0, an empty
        // shortcut list and an unexplored cell, and no error.
        EXPECT_EQ(loaded.getMinimapMarkerManager()->getMarker(HexCoord(1, 2, 3)), same ? 44u : 0u);
        EXPECT_EQ(loaded.getAbilityShortcutManager()->getShortcuts(),
                  same ? world.getAbilityShortcutManager()->getShortcuts() : std::vector<HexAbilityShortcut>{});
        EXPECT_EQ(loaded.getExploredMap()->isExplored(HexCoord(7, 7, 5)), same);
    }

    // Once the folder holds the player's files, none of them may be missing
    // or be anything but a regular file; an empty folder (a first save cut
    // short) holds nothing yet.
    for (const char* file : {"minimap_markers.txt", "ability_shortcuts.txt", "explored.bin"}) {
        SCOPED_TRACE(file);
        fs::rename(local / file, local / "kept");
        HexWorld loaded(8, true, "w1", 1, argv);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loaded.initializeWithoutEvents(FLAT_TERRAIN));
        testing::internal::GetCapturedStdout();
        knowMarkerTypes(loaded);
        EXPECT_EQ(errorText([&] { loaded.setWorldUid(uidOf('k')); }),
                  "Error. " + (local / file).string() + " is missing; the save is not complete and is left as it is.");
        // Opening a named pipe for reading waits until someone writes to it, which would hang the
        // load. The kind of the file must therefore be checked before it is opened. The same world
        // can be asked again because the first refusal left it usable.
        ASSERT_EQ(::mkfifo((local / file).c_str(), 0600), 0);
        EXPECT_EQ(errorText([&] { loaded.setWorldUid(uidOf('k')); }),
                  "Error. Could not open file " + (local / file).string() + ": not a regular file.");
        fs::remove(local / file);
        // The real file replaces the pipe again, so each round has a single defect and the message
        // can be tied to it.
        fs::rename(local / "kept", local / file);
    }
    fs::remove_all(local);
    // A folder with nothing but the ".saving" entry is what a first save cut short leaves. It
    // counts as empty, so setting the uid must throw nothing, which errorText reports as an empty
    // string.
    fs::create_directories(local / ".saving");
    HexWorld fresh(8, true, "w1", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fresh.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(errorText([&] { fresh.setWorldUid(uidOf('k')); }), "");
}

TEST_F(SaveFolderFixture, EveryExploredWordComesBackAndADamagedFileIsNamedAndLeftUnread) {
    HexWorld world(8, true, "w1", 1, argv);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(world.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    world.setWorldUid(uidOf('e'));
    HexExploredMap& explored = *world.getExploredMap();
    // The cells are chosen at the edges: levels 0 and 63 are the two ends of a 64-bit word, 31 and
    // 32 lie on both sides of its middle, and the columns include the first and the last. The
    // columns (7, 0) and (0, 7) would reveal swapped coordinates.
    for (const HexCoord& cell : {HexCoord(0, 0, 0), HexCoord(0, 0, 63), HexCoord(7, 7, 63), HexCoord(3, 5, 10),
                                 HexCoord(7, 0, 31), HexCoord(0, 7, 32)}) {
        explored.markExplored(cell);
    }
    world.getMinimapMarkerManager()->addMarker(HexCoord(1, 2, 3), 44);
    SaveFileHandler handler(1, argv, "w1");
    ASSERT_TRUE(handler.savePlayerConfig(&world));
    ASSERT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::SAVED);
    const fs::path file = handler.getSaveFolder() / "local" / uidOf('e') / "explored.bin";

    // Output is captured twice: what the build prints is dropped, and what setting the uid prints
    // is handed back, so the caller can require that a good file loads silently.
    auto loadAgain = [&](std::string& printed) {
        auto loaded = std::make_unique<HexWorld>(8, true, "w1", 1, argv);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(loaded->initializeWithoutEvents(FLAT_TERRAIN));
        testing::internal::GetCapturedStdout();
        knowMarkerTypes(*loaded);
        testing::internal::CaptureStdout();
        loaded->setWorldUid(uidOf('e'));
        printed = testing::internal::GetCapturedStdout();
        return loaded;
    };
    std::string printed;
    auto loaded = loadAgain(printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(loaded->getExploredMap()->getColumns(), explored.getColumns()) << "every word, every bit";

    // One byte short: the load stops with the one line that names it, and
    // the file stays as it was for the next start to meet again.
    fs::resize_file(file, fs::file_size(file) - 1);
    // This world is built by hand and not through the helper. There the exception would leave
    // between the start and the end of a capture, and standard output would stay captured for the
    // rest of the run.
    auto damaged = std::make_unique<HexWorld>(8, true, "w1", 1, argv);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(damaged->initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    knowMarkerTypes(*damaged);
    try {
        damaged->setWorldUid(uidOf('e'));
        // Reached when nothing was thrown; without it the test would pass silently if the short
        // file were accepted.
        ADD_FAILURE() << "a damaged explored map was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Error. The explored map file " + file.string() + " is damaged (" + std::to_string(8 + 8 * 64 - 1) +
                      " bytes, not 8 bytes and 8 per column word); the save is left as it is.");
    }
    // The length is now 8 + 512 - 1 = 519 bytes. Finding it unchanged shows that the failed load
    // neither repaired nor rewrote the file.
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(8 + 8 * 64 - 1));
}

namespace {

// The returned number is the error the operation fails with, and 0 lets it proceed. Renames still
// work, which is what allows a folder that cannot be removed to be moved aside.
int failEveryRemoval(FileFaultHook::Operation operation, const std::string&) {
    return operation == FileFaultHook::Operation::REMOVE ? EPERM : 0;
}

} // namespace

// Rebuilds by hand the states a killed save can leave, and checks what preparation makes of them.
// In the work folder ".new" is a save still being written, ".ready" a complete one waiting to take
// its place, and ".old" the one it replaced. The rule is that a complete save wins over an
// unfinished one, and the old one returns only if nothing newer is complete.
TEST_F(SaveFolderFixture, StartUpEndsCutShortSavesAndSetsAsideFoldersWithoutAWorldFile) {
    const fs::path work = savesFolder() / SAVE_WORK_FOLDER;
    SaveFileHandler handler(1, argv, "w1");
    struct Case {
        std::vector<std::string> files; // under the saves folder; "<work>" stands for the work folder
        bool saveExists;                // after the start-up's preparation
        std::string line;               // the one line it prints
    };
    const std::string w = "<work>/w1";
    const std::vector<Case> cases = {
        {{}, false, ""},
        {{"w1/world.txt"}, true, ""},
        // A first save killed while it was written, and one killed once complete.
        {{w + ".new/terrain/level_0.png"}, false, "Removed an unfinished first save of "},
        {{w + ".ready/world.txt"}, true, "Completed the interrupted save of "},
        // A later save: before the exchange, after it, and between two renames.
        {{"w1/world.txt", w + ".new/world.txt"}, true, "Removed an unfinished save of "},
        {{"w1/world.txt", w + ".ready/world.txt"}, true, "Removed a second copy of "},
        // A later save killed while the save it replaced was being removed.
        {{"w1/world.txt", w + ".old/world.txt"}, true, "Finished removing the previous save of "},
        {{w + ".ready/world.txt", w + ".old/world.txt"}, true, "Completed the interrupted save of "},
        {{w + ".old/world.txt"}, true, "Restored the previous save of "},
        // Player folders written before the first save, but no save.
        {{"w1/players/" + uidOf('p') + "/creatures.txt"}, false, "holds no complete save (no world.txt); moved it to "},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty saves folder, so the tree holds exactly the files it
        // names. The tree of the last case is left in place for the checks after the loop.
        fs::remove_all(savesFolder());
        for (std::string file : c.files) {
            // The marker "<work>" is 6 characters long, so "<work>/w1.old/world.txt" keeps
            // "/w1.old/world.txt" behind the real folder name.
            if (file.rfind("<work>", 0) == 0) file = SAVE_WORK_FOLDER + file.substr(6);
            folder.write("saves/" + file, "x");
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(handler.prepareSaveFolder(), c.saveExists) << c.files.size();
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.line.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
            // One newline means one message, even where two things are repaired: with both
            // ".ready" and ".old" present, completing the save and dropping the old one are told
            // in a single line.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
        EXPECT_EQ(handler.saveFileExists(), c.saveExists);
        // Whatever the start state, no stage may remain, or the next start would take it for
        // another interrupted save.
        for (const char* stage : {"w1.new", "w1.ready", "w1.old"}) EXPECT_FALSE(fs::exists(work / stage)) << stage;
    }
    // The folder without a save is kept whole where the line says, and is no saved game.
    EXPECT_EQ(TemporaryFolder::read((work / "w1.set-aside-1" / "players" / uidOf('p') / "creatures.txt").string()),
              "x");
    // The work folder lies among the save folders, and it must not be offered as a saved game
    // either.
    EXPECT_TRUE(SaveFileHandler::getSavedGames(1, argv).empty());
}

TEST_F(SaveFolderFixture, TheSaveResultSaysWhatIsOnDisk) {
    HexWorld world(8, true, "w1", 1, argv);
    SaveFileHandler handler(1, argv, "w1");
    SaveFileHandler::Orders failing = recordingOrders();
    // The second step fails, so the terrain has already been written when the run stops. That part
    // must vanish too, and the save folder must not appear at all.
    failing.worldSave[1] = recordingWriter("world.txt", false);

    // No save yet: a failure keeps nothing, and says so.
    handler.setOrders(failing);
    testing::internal::CaptureStdout();
    EXPECT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::FAILED_NO_PREVIOUS_SAVE);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(handler.getSaveFolder()));

    // A file where the save folder belongs is neither replaced nor a save.
    folder.write("saves/w1", "not a folder");
    // Now all writers succeed, so the failure that follows can come from nothing but the file that
    // occupies the place of the folder.
    handler.setOrders(recordingOrders());
    testing::internal::CaptureStdout();
    EXPECT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::FAILED_NO_PREVIOUS_SAVE);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TemporaryFolder::read(folder.file("saves/w1")), "not a folder");
    fs::remove(folder.path() / "saves" / "w1");

    // A folder that cannot be removed after the swap (a file in it made
    // immutable) is set aside: this save and every later one succeed.
    FileFaultHook::install(failEveryRemoval);
    // The first save has nothing to replace. The second and third each replace a folder that
    // cannot be removed, which leaves "w1.leftover-1" and "w1.leftover-2". The numbering keeps the
    // later one from colliding with the earlier.
    for (int save = 0; save < 3; ++save) {
        EXPECT_EQ(handler.saveWorld(&world), SaveFileHandler::SaveResult::SAVED) << save;
    }
    FileFaultHook::uninstall();
    EXPECT_EQ(TemporaryFolder::read(folder.file("saves/w1/world.txt")), "new world.txt");
    EXPECT_TRUE(fs::exists(savesFolder() / SAVE_WORK_FOLDER / "w1.leftover-2"));
    // Every start tries again, and says how it went.
    FileFaultHook::install(failEveryRemoval);
    testing::internal::CaptureStdout();
    // The removals fail again, but the save itself is complete, so preparation still reports it as
    // present.
    EXPECT_TRUE(handler.prepareSaveFolder());
    std::string out = testing::internal::GetCapturedStdout();
    FileFaultHook::uninstall();
    EXPECT_NE(out.find("Could not remove " + (savesFolder() / SAVE_WORK_FOLDER / "w1.leftover-1").string()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("trying again at the next start"), std::string::npos) << out;
    // Two folders are left over, yet the trouble is told in one line, naming the first of them.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    testing::internal::CaptureStdout();
    // With the hook gone the same call removes both leftovers, which shows that the earlier
    // failure did not make it give up on them.
    EXPECT_TRUE(handler.prepareSaveFolder());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Removed 2 replaced saves of "), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(savesFolder() / SAVE_WORK_FOLDER / "w1.leftover-1"));
    // A folder set aside for holding no save is the user's: never removed.
    folder.write("saves/" + std::string(SAVE_WORK_FOLDER) + "/w1.set-aside-1/notes.txt", "mine");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(handler.prepareSaveFolder());
    // The silence matters as much as the kept file: a folder set aside earlier must not be
    // reported anew at every start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::exists(savesFolder() / SAVE_WORK_FOLDER / "w1.set-aside-1" / "notes.txt"));
}

TEST_F(SaveFolderFixture, ASaveFolderLinkedToAnotherFileSystemStaysALinkAndTheLinkedFolderIsSaved) {
    // A directory cannot be renamed from one file system to another, so this path has to be tried
    // with a real second one. Where the system offers none, the test is skipped and does not fail.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system";
    TemporaryFolder elsewhere("/dev/shm");
    elsewhere.write("w1/world.txt", "old world");
    elsewhere.write("w1/players/" + uidOf('p') + "/creatures.txt", "stored");
    fs::create_directories(savesFolder());
    const fs::path link = savesFolder() / "w1";
    // The save folder is a link here, and the player may have placed it to keep saves on another
    // disk. Replacing it by rename would swap the link for a plain folder and leave the linked one
    // with the old save.
    fs::create_directory_symlink(elsewhere.path() / "w1", link);
    HexWorld world(8, true, "w1", 1, argv);
    SaveFileHandler handler(1, argv, "w1");
    handler.setOrders(recordingOrders());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(handler.prepareSaveFolder());
    const SaveFileHandler::SaveResult result = handler.saveWorld(&world);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, SaveFileHandler::SaveResult::SAVED) << out;
    // The status is taken without following the link; the ordinary query would describe the folder
    // behind it and could not show that the link survived.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), elsewhere.path() / "w1");
    // The linked folder holds the new save with what it held beside it.
    EXPECT_EQ(TemporaryFolder::read(elsewhere.file("w1/world.txt")), "new world.txt");
    // The player's file was not written by this save, so it must be carried over into the new one
    // on the other file system as well.
    EXPECT_EQ(TemporaryFolder::read(elsewhere.file("w1/players/" + uidOf('p') + "/creatures.txt")), "stored");
    EXPECT_EQ(SaveFileHandler::getSavedGames(1, argv), std::vector<std::string>{"w1"});

    // A link that leads to a file is no save folder: the start is refused
    // before any world is built, naming the folder.
    fs::remove(link);
    // Removing the link above takes away the link alone. The new link leads to a plain file, which
    // exists but cannot hold a save.
    elsewhere.write("file", "not a folder");
    fs::create_symlink(elsewhere.path() / "file", link);
    // The inner handler examines the text and throws the same exception on, so one statement
    // checks both the message and the type. If nothing were thrown, the outer check would fail.
    EXPECT_THROW(
        {
            try {
                handler.prepareSaveFolder();
            } catch (const std::runtime_error& error) {
                const std::string text = error.what();
                EXPECT_TRUE(text.starts_with("Error. The save folder " + link.string())) << text;
                EXPECT_EQ(text.find('\n'), std::string::npos) << text;
                throw;
            }
        },
        std::runtime_error);
    // The refusal must come before anything is written, so the file behind the link keeps its
    // text.
    EXPECT_EQ(TemporaryFolder::read(elsewhere.file("file")), "not a folder");
}
