// The title screen's ways into a world, played as a player would: the windowed
// client is hosted in the test process and every click and key arrives
// through the window's input callbacks. New game starts the game's own
// executable as a headless server child on the loopback address, shows its
// loading progress, joins it and opens the character creation window, whose
// "Create" (clicked several times) makes one creature with the chosen looks;
// closing the game stops the child with a save. Load game starts that world
// again and logs the stored player in; join game joins a running headless
// server; a join to a port where nothing listens shows the probe's message.
#include "HexWorldManager.h"

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "ServerChildProcess.h"
#include "TitleGameFlows.h"
#include "TitleScreenClient.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "events/EventHandler.h"
#include "graphics/SpriteManager.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/ColorPaletteMenu.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"
#include "graphics/menus/TitleMenu.h"
#include "graphics/window/TestWindow.h"
#include "network/NetworkTestPeer.h"
#include "network/UdpSocket.h"
#include "saving/ProfileHandler.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// The working folder is the game root while a test runs ("server_out" lands
// there). One root serves the suite: the sprite registry of the process keeps
// the paths of the data folder it first found.
class TitleScreenGameTest : public testing::Test {
protected:
    void SetUp() override {
        if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
        static const std::shared_ptr<GameRoot> shared = std::make_shared<GameRoot>();
        root = shared;
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root->path());
    }
    void TearDown() override {
        if (!previousFolder.empty()) std::filesystem::current_path(previousFolder);
    }

    // Character creation as the player does it: another body and hair, a
    // colour of each picker, letters added to the offered name, then
    // "Create" three times in a row. Returns the name.
    std::string createCharacter(TitleScreenClient& game) {
        DebugCreatureSetupMenu* setup = game.setup();
        EXPECT_TRUE(game.waitFor([&] { return setup->isActive(); }, std::chrono::seconds(30)))
            << "the character creation window opens for a player without a creature";
        game.click(setup->getButton("right_body_button")->getPos());
        const int hairBefore = setup->getHairIndex();
        game.click(setup->getButton("right_hair_button")->getPos());
        EXPECT_EQ(setup->getHairIndex(), (hairBefore + 1) % 2) << "the human body has two hair styles";
        EXPECT_EQ(setup->getTextField("hair_type_field")->getText(), "Hair " + std::to_string(setup->getHairIndex() + 1));
        EXPECT_NE(setup->getHairSprite(), 0u);
        for (const char* key : {"skin_color_palette", "hair_color_palette", "eye_color_palette",
                                "shirt_color_palette", "pants_color_palette", "shoes_color_palette"}) {
            ColorPaletteMenu* palette = setup->getPalette(key);
            game.click(palette->getSlots()[1].second);
            EXPECT_EQ(palette->getSelectedIndex(), 1) << key;
        }
        TextField* name = setup->getTextField("name_field");
        game.click(name->getCenter());
        game.type("Zed");
        const std::string chosen = name->getText();
        EXPECT_EQ(chosen.substr(chosen.size() - 3), "Zed");
        const HexDraw::vec2d create = setup->getButton("create_character_button")->getPos();
        WindowHandler* window = game.manager->getWindow();
        window->cursorPosCallback(create.x, window->getWindowHeight() - create.y);
        for (int i = 0; i < 3; ++i) {
            window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        }
        EXPECT_TRUE(game.waitFor([&] { return game.controlled() != 0 && !setup->isActive(); },
                                 std::chrono::seconds(30)));
        return chosen;
    }

    std::shared_ptr<GameRoot> root;
    std::filesystem::path previousFolder;
};

TEST_F(TitleScreenGameTest, NewGameStartsAServerChildJoinsItAndMakesOneCreatureThenLoadGameLogsItIn) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    std::string worldName;
    std::string characterName;
    uint64_t firstCreature = 0;
    {
        TitleScreenClient game(root);
        TitleMenu* title = game.title();
        ASSERT_EQ(title->getState(), TitleMenu::TITLE);
        game.click(title->getButton("New World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
        worldName = title->getField("world_name_field")->getText();
        EXPECT_EQ(worldName, "Quillmarsh World 1");
        title->getField("world_size_field")->setText("160");
        title->getField("seed_field")->setText("7");
        title->getField("port_field")->setText(port);
        game.click(title->getButton("Create World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::CREATING_WORLD);

        // The child's progress reaches the loading bar before its world is complete.
        bool sawProgress = false;
        ASSERT_TRUE(game.waitFor(
            [&] {
                if (title->getState() == TitleMenu::CREATING_WORLD && title->getLoadingProgress() > 0 &&
                    !title->getLoadingText().empty()) {
                    sawProgress = true;
                }
                return title->getState() != TitleMenu::CREATING_WORLD;
            },
            std::chrono::seconds(120)))
            << "the world start neither finished nor failed";
        ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
        EXPECT_TRUE(sawProgress);
        ServerChildProcess* child = game.manager->getTitleGameFlows()->getServerChild();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isReady());
        EXPECT_FALSE(game.manager->isServer()) << "the window's process is the child's client";

        characterName = createCharacter(game);
        firstCreature = game.controlled();
        ASSERT_NE(firstCreature, 0u);
        // The creature wears the chosen looks: a recoloured sprite, not the plain human.
        HexCreature* creature = game.manager->getWorld()->getCreature(firstCreature);
        const auto human = static_cast<int32_t>(SpriteManager::getInstance()->getImageId("human.png"));
        EXPECT_TRUE(game.waitFor(
            [&] {
                const int32_t graphics = creature->getProperty(HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES);
                const int32_t hair =
                    creature->getProperty(HexCreature::EXTRA_GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES);
                return graphics != 0 && graphics != human && hair != 0;
            },
            std::chrono::seconds(10)))
            << "a recoloured body and the chosen hair";
        game.close();
    }

    // The child saved on the way out: the world and the player's one creature.
    const std::filesystem::path save = root->saves() / worldName;
    EXPECT_TRUE(std::filesystem::exists(save / "world.txt"));
    std::string program = root->program();
    char* argv[2] = {program.data(), nullptr};
    const std::string uid = ProfileHandler(1, argv).getProfileUniqueId();
    EXPECT_TRUE(std::filesystem::is_directory(save / "players" / uid)) << "the player's creature is stored";
    size_t storedPlayers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(save / "players")) {
        if (entry.is_directory() && entry.path().filename().string()[0] != '.') ++storedPlayers;
    }
    EXPECT_EQ(storedPlayers, 1u) << "three clicks on Create made one creature";
    const std::string serverOut = TemporaryFolder::read(root->file("server_out"));
    EXPECT_NE(serverOut.find("Saving world...done."), std::string::npos) << serverOut;
    // The client asked for nothing of its creature before it had one.
    EXPECT_EQ(serverOut.find("Refused a packet"), std::string::npos) << serverOut;

    // Load game: the same world from its save; the stored player logs in.
    {
        TitleScreenClient game(root);
        TitleMenu* title = game.title();
        game.click(title->getButton("Load World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::LOAD_WORLD);
        title->getField("port_field")->setText(port);
        DebugButton* load = title->getButton("load_world " + worldName);
        ASSERT_NE(load, nullptr);
        game.click(load->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::LOADING_WORLD);
        ASSERT_TRUE(game.waitFor([&] { return title->getState() != TitleMenu::LOADING_WORLD; },
                                 std::chrono::seconds(120)));
        ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
        EXPECT_TRUE(game.waitFor([&] { return game.controlled() != 0; }, std::chrono::seconds(30)));
        EXPECT_FALSE(game.setup()->isActive()) << "a stored player needs no new character";
        // The loaded world tells its client the size of its saved terrain.
        EXPECT_TRUE(game.waitFor([&] { return game.manager->getWorld()->getTerrain()->getSize().q == 160; },
                                 std::chrono::seconds(10)));
        game.close();
    }
}

// A new game whose port another program holds: the server child stops
// before it builds a world, and the title screen shows its one line at once
// (before, the child generated its whole world first and then ended with the
// socket library's text).
TEST_F(TitleScreenGameTest, ANewGameOnAPortInUseFailsAtOnceNamingThePort) {
    UdpSocket held;
    held.bind(0, NetworkTestPeer::LOOPBACK);
    const std::string port = std::to_string(held.getLocalPort());
    TitleScreenClient game(root);
    TitleMenu* title = game.title();
    game.click(title->getButton("New World")->getPos());
    ASSERT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
    title->getField("world_name_field")->setText("held port");
    title->getField("world_size_field")->setText("250");
    title->getField("seed_field")->setText("7");
    title->getField("port_field")->setText(port);
    game.click(title->getButton("Create World")->getPos());
    // The child may already have failed within the frames of the click.
    ASSERT_TRUE(title->getState() == TitleMenu::CREATING_WORLD || title->getState() == TitleMenu::WORLD_START_FAILED)
        << title->getState();
    // Loading the libraries takes a few seconds; a world of this size far longer.
    ASSERT_TRUE(game.waitFor([&] { return title->getState() != TitleMenu::CREATING_WORLD; },
                             std::chrono::seconds(30)))
        << "the child was still building a world";
    ASSERT_EQ(title->getState(), TitleMenu::WORLD_START_FAILED);
    const std::string message = title->getFailureMessage();
    EXPECT_EQ(message.rfind(TitleGameFlows::SERVER_FAILED_MESSAGE, 0), 0u) << message;
    const std::string line = "Error. The game port " + port + " is already in use.";
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), line.size())), line) << message;
    EXPECT_EQ(message.find("Initializing HexWorld"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(root->saves() / "held port"));
    game.close();
}

TEST_F(TitleScreenGameTest, JoinGameJoinsARunningServerAndAJoinToNothingShowsTheProbesMessage) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "joined",
                        "--port", port},
                       root);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.", std::chrono::seconds(60)))
        << server.output() << server.errors();
    {
        TitleScreenClient game(root);
        TitleMenu* title = game.title();

        // Nothing listens on this port: the probe gives up and says so.
        game.click(title->getButton("Join World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::JOIN_WORLD);
        title->getField("ip_field")->setText("127.0.0.1");
        title->getField("port_field")->setText(std::to_string(NetworkTestPeer::freeUdpPort()));
        game.click(title->getButton("join_world")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::JOINING_WORLD);
        ASSERT_TRUE(game.waitFor([&] { return title->getState() != TitleMenu::JOINING_WORLD; },
                                 std::chrono::seconds(20)));
        ASSERT_EQ(title->getState(), TitleMenu::WORLD_START_FAILED);
        EXPECT_EQ(title->getField("status_field")->getText(), "No response from the server.");
        game.click(title->getButton("cancel_world_start_failed")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::TITLE);

        // The running server: joined, and a character made there.
        game.click(title->getButton("Join World")->getPos());
        title->getField("ip_field")->setText("127.0.0.1");
        title->getField("port_field")->setText(port);
        game.click(title->getButton("join_world")->getPos());
        ASSERT_TRUE(game.waitFor([&] { return title->getState() != TitleMenu::JOINING_WORLD; },
                                 std::chrono::seconds(30)));
        ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
        createCharacter(game);
        EXPECT_NE(game.controlled(), 0u);
        game.close();
    }
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(60)), 0) << server.errors();
}

} // namespace
