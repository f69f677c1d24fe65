// The console of the real game drives a creature: a saved flat world with a
// human and a goblin is started headless; "control" takes them by type name
// and by id, "goto" walks the controlled one, the spawn commands put an item
// and a creature in front of it, and the reports print.
#include "../GameProcess.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

const std::vector<std::string> SERVER = {"--disable_graphics", "--flat_terrain", "--world_size", "32",
                                         "--world_name",       "console",        "--seed",       "7"};

struct SavedCreatures {
    uint64_t human = 0;
    uint64_t goblin = 0;
};

// Builds the world in this process, as the game would, with a human named
// Ada at (10,10,1) and a goblin at (20,20,1), and saves it in the root.
SavedCreatures saveWorldWithTwoCreatures(const GameRoot& root) {
    hex_running = true;
    TickHandler::getInstance()->resumeTicking();
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    testing::internal::CaptureStdout();
    auto manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->initializeWorld(7, 32, FLAT_TERRAIN, true, false, "console", "", 0, 0, "player");
    HexWorld* world = manager->getWorld();
    HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
    SavedCreatures saved;
    saved.human = world->createCreature(creatures->getCreatureId("human"), HexCoord(10, 10, 1));
    saved.goblin = world->createCreature(creatures->getCreatureId("goblin"), HexCoord(20, 20, 1));
    const auto ada = static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Ada"));
    world->getCreature(saved.human)->setProperty(HexCreature::NAME, ada, BASE);
    world->getCreature(saved.human)->setProperty(HexCreature::NAME, ada, EFFECTIVE);
    // Without brains neither walks off on its own.
    world->changeCreatureBrain(saved.human, 0);
    world->changeCreatureBrain(saved.goblin, 0);
    manager->tick();
    manager->saveWorld();
    manager->terminate();
    manager.reset();
    testing::internal::GetCapturedStdout();
    hex_running = false;
    return saved;
}

} // namespace

TEST(ConsoleControlGameTest, TheConsoleControlsWalksSpawnsAndReportsOnAHeadlessServer) {
    auto root = std::make_shared<GameRoot>();
    const SavedCreatures saved = saveWorldWithTwoCreatures(*root);
    ASSERT_NE(saved.human, 0u);

    GameProcess server(SERVER, root);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.\n")) << server.output() << server.errors();
    const std::string controlled = "controlled_creature_id: ";

    server.send("control goblin\n");
    ASSERT_TRUE(server.waitForOutput(controlled + std::to_string(saved.goblin) + " \n")) << server.output();
    // Control moves when the request has been answered, after the tick's commands.
    server.send("control " + std::to_string(saved.human) + "\n");
    ASSERT_TRUE(server.waitForOutput(controlled + std::to_string(saved.human) + " \n")) << server.output();
    server.send("stop_brain\npos\n");
    ASSERT_TRUE(server.waitForOutput("pos = (10,10,1)\n")) << server.output();

    // A walk of four cells east; the position is asked until it arrives.
    server.send("goto 14,10,1\n");
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
        server.send("pos\n");
        arrived = server.waitForOutput("pos = (14,10,1)\n", std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(arrived) << server.output();

    // Facing east after the walk: the item and the creature land on (15,10,1),
    // as the save made in the same tick shows.
    server.send("spawn_item apple 3\nspawn_creature goblin\nsave\n");
    ASSERT_TRUE(server.waitForOutput("Saving world...done.\n")) << server.output();
    const std::string creatures = TemporaryFolder::read((root->saves() / "console" / "creatures.txt").string());
    EXPECT_NE(creatures.find("pos: 15,10,1"), std::string::npos) << creatures;
    const std::string items = TemporaryFolder::read((root->saves() / "console" / "items.txt").string());
    EXPECT_NE(items.find("pos: 15,10,1\n    pos_index: 0\n    type: apple\n"), std::string::npos) << items;

    server.send("pop\n");
    ASSERT_TRUE(server.waitForOutput("goblin: 2\nhuman: 1\n\n")) << server.output();
    server.send("info\n");
    ASSERT_TRUE(server.waitForOutput("num_creatures = 3\nnum_brains = ")) << server.output();
    // The flat world has no city: the city reports print nothing.
    server.send("stocks\ntasks\npopulation\nstop\n");
    ASSERT_EQ(server.wait(), 0) << server.errors();

    const std::string out = server.output();
    EXPECT_TRUE(std::regex_search(out, std::regex("num_brains = [0-9]+\ngoblin: 2\nhuman: 1\n\n")))
        << "stocks and tasks print nothing between info and the second population report:\n"
        << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_TRUE(server.errors().empty()) << server.errors();

    // The player's own files were saved beside the world, and a restart
    // takes the same creature under control again.
    std::vector<std::string> localFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root->saves() / "console" / "local")) {
        if (entry.is_regular_file()) localFiles.push_back(entry.path().filename().string());
    }
    std::sort(localFiles.begin(), localFiles.end());
    EXPECT_EQ(localFiles, (std::vector<std::string>{"ability_shortcuts.txt", "explored.bin", "minimap_markers.txt"}));
    GameProcess again(SERVER, root);
    ASSERT_TRUE(again.waitForOutput(controlled + std::to_string(saved.human) + " \n")) << again.output();
    again.send("stop\n");
    ASSERT_EQ(again.wait(), 0) << again.errors();
}
