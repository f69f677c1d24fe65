// The world manager with a window: the icons it gives the window, and a flat
// world started in a window, whose player gets a creature that the keys of
// the window move, whose frames are drawn, and whose window's close request
// ends the main loop like "stop" and saves.
#include "HexWorldManager.h"

#include "GameRoot.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "TemporaryFolder.h"
#include "TickHandler.h"
#include "client/HexUserMovementHandler.h"
#include "client/InputHandler.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/window/TestWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(HexWorldManagerGraphicsTest, EveryPngOfTheIconFolderBecomesAnIcon) {
    TemporaryFolder folder;
    // An image is a vector of rows: the outer 2 is the height and the inner 3 the width.
    const PngLoader::Image wide(2, std::vector<Color>(3, Color{10, 20, 30, 255}));
    const PngLoader::Image square(4, std::vector<Color>(4, Color{1, 2, 3, 4}));
    ASSERT_TRUE(PngLoader::writePng(folder.file("wide.png"), wide));
    ASSERT_TRUE(PngLoader::writePng(folder.file("square.png"), square));
    ASSERT_TRUE(PngLoader::writePng(folder.file("SHOUTING.PNG"), square));
    folder.write("notes.txt", "not an image");

    std::vector<WindowHandler::Icon> icons = HexWorldManager::loadWindowIcons(folder.path().string());
    ASSERT_EQ(icons.size(), 2u) << "only the extension \".png\", exactly";
    // The test relies on no order of the returned icons; by width, the 3 pixel one comes before
    // the 4 pixel one.
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.width < b.width; });
    EXPECT_EQ(icons[0].width, 3);
    EXPECT_EQ(icons[0].height, 2);
    EXPECT_EQ(icons[0].pixels.size(), 3u * 2u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(icons[0].pixels.begin(), icons[0].pixels.begin() + 4),
              (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(icons[1].width, 4);
    EXPECT_EQ(icons[1].pixels[3], 4) << "alpha travels as the fourth byte";

    const std::string missing = folder.file("no_such_folder");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(HexWorldManager::loadWindowIcons(missing).empty());
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. What stands between the parentheses is left open.
    EXPECT_EQ(printed.rfind("HexWorldManager:loadWindowIcons:97 (", 0), 0u) << printed;
    EXPECT_NE(printed.find(") No window icons found in " + missing + "\n"), std::string::npos) << printed;
}

TEST(HexWorldManagerGraphicsTest, AWindowedWorldGivesItsPlayerACreatureThatTheKeysMove) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    GameRoot root;
    std::string program = root.program();
    // argv points into program's own buffer, so program has to stay alive and unchanged while argv
    // is in use; the null ends the list as it does for main.
    char* argv[2] = {program.data(), nullptr};
    // These flags and the clock are shared by the whole process, so an earlier test may have left
    // them changed. hex_running has to start true for the check after the main loop to show that
    // closing the window cleared it.
    hex_running = true;
    speed_fast = false;
    force_save = false;
    TickHandler::getInstance()->resumeTicking();

    testing::internal::CaptureStdout();
    auto manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    // The world is run as a server, with an empty address and port 0; a client would not save it
    // at shutdown.
    manager->initializeWorld(11, 16, FLAT_TERRAIN, true, true, "window_test", "", 0, 0, "player");
    // The controlled creature is looked up after these ticks, which leaves its set-up several of
    // them to finish.
    for (int i = 0; i < 5; ++i) manager->tick();
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(manager->hasGraphics());
    ASSERT_NE(manager->getWindow(), nullptr);
    EXPECT_EQ(manager->getWindow()->getWindowWidth(), HexWorldManager::WINDOW_WIDTH);
    EXPECT_EQ(manager->getWindow()->getWindowHeight(), HexWorldManager::WINDOW_HEIGHT);
    EXPECT_NE(manager->getInputHandler(), nullptr);
    ASSERT_NE(manager->getUserMovementHandler(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(root.path() / "input_config.txt")) << "written beside bin/ at start-up";
    EXPECT_EQ(output.find("No window icons"), std::string::npos) << "the shipped icons are found";

    HexWorld* world = manager->getWorld();
    const uint64_t player = world->getCreatureControlManager()->getControlledCreatureId();
    // Id 0 stands for no creature, so the test stops here before it looks one up.
    ASSERT_NE(player, 0u) << "a new player of a windowed world gets a creature at once\n" << output;
    EXPECT_EQ(manager->getUserMovementHandler()->getControlledCreatureId(), player);
    EXPECT_EQ(manager->getUserMovementHandler()->getCameraAngle(), 60);

    // W pressed in the window: the creature steps the way the camera looks.
    HexCreature* creature = world->getCreature(player);
    // Copied before the key is pressed, so that the step is measured from where the creature
    // stood.
    const HexCoord before = creature->getPos();
    // The callback is called directly, so no real keyboard is needed. Press and release are given
    // to separate ticks; sent together, they could cancel out before a tick saw W held.
    manager->getWindow()->keyCallback(GLFW_KEY_W, 0, GLFW_PRESS, 0);
    manager->tick();
    manager->getWindow()->keyCallback(GLFW_KEY_W, 0, GLFW_RELEASE, 0);
    manager->tick();
    const HexCoord target = creature->getTargetPos();
    // The target is compared, not the position, as the creature may still be on its way after two
    // ticks. Both are reduced to two dimensions, so a difference in height doesn't count.
    EXPECT_EQ(HexCoord2d(target) - HexCoord2d(before), HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTION_1));

    // The window's start read the font, loaded the sheets and gave the world its effects.
    EXPECT_TRUE(DebugTextDrawer::isReady());
    EXPECT_NE(manager->getVisualEffectManager(), nullptr);
    const uint64_t apple = SpriteManager::getInstance()->getImageId("apple.png");
    // An id of 0 would ask for the arrow in the cursor event below, so the test can't go on with
    // it.
    ASSERT_NE(apple, 0u);
    EXPECT_TRUE(SpriteManager::getInstance()->hasSprite(apple));

    // Dragging a stack of apples shows its frame as the cursor; id 0 gives the arrow back.
    EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(apple, 0, 0, 12));
    // The cursor is checked after a tick because the event waits on the bus until it is processed.
    manager->tick();
    EXPECT_TRUE(manager->getWindow()->hasCustomCursor());
    EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(0, 0, 0, 0));
    manager->tick();
    EXPECT_FALSE(manager->getWindow()->hasCustomCursor());

    manager->draw();
    // OpenGL keeps an error until it is read, so this also reports one raised before draw, for
    // instance while the sheets were loaded.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Closing the window ends the loop as "stop" does; the shutdown saves.
    glfwSetWindowShouldClose(manager->getWindow()->getGlfwWindow(), GLFW_TRUE);
    testing::internal::CaptureStdout();
    // The close request is already set when the loop is entered, so the loop ends by itself and
    // the test needs no second thread to stop it.
    manager->runMainLoopWithWindow();
    EXPECT_FALSE(hex_running);
    EXPECT_TRUE(manager->shutdown());
    // Destroyed while the output is still captured, so that whatever it prints lands in output and
    // not in the test log.
    manager.reset();
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Saving world...done.\n"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(root.saves() / "window_test" / "world.txt"));
    // The bus outlives the manager, so it is cleared to keep subscriptions and events of this test
    // from reaching the next one.
    EventHandler::getInstance()->reset();
    hex_running = false;
}
