// A windowed game hosted in the test process from its title screen, as a
// player starts it: every click and key arrives through the window's input
// callbacks, and each frame is one pass of the windowed main loop. The game
// root holds the data and the profile; a server child of New World runs the
// root's program. Main thread only.
#pragma once

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "TitleGameFlows.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"
#include "graphics/menus/TitleMenu.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The windowed game of one test, in a game root of its own (or a shared one).
class TitleScreenClient {
public:
    explicit TitleScreenClient(std::shared_ptr<GameRoot> gameRoot) : root(std::move(gameRoot)) {
        program = root->program();
        argv[0] = program.data();
        argv[1] = nullptr;
        hex_running = true;
        speed_fast = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->enableGraphics();
        // The test program is not the game: the child runs the game's executable.
        manager->getTitleGameFlows()->setServerProgram(root->program());
        manager->showTitleMenu();
        frame();
    }

    ~TitleScreenClient() {
        manager.reset();
        EventHandler::getInstance()->reset();
        hex_running = false;
    }

    // One pass of the windowed main loop.
    void frame() {
        manager->tick();
        manager->draw();
        manager->updatePendingWorldStart();
    }

    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A left click at an interface point (y up), as the window reports it (y down).
    void click(HexDraw::vec2d point) {
        WindowHandler* window = manager->getWindow();
        window->cursorPosCallback(point.x, window->getWindowHeight() - point.y);
        frame();
        window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        frame();
        window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        frame();
    }

    void type(const std::string& text) {
        for (char c : text) manager->getWindow()->characterCallback(static_cast<unsigned char>(c));
        frame();
    }

    TitleMenu* title() const { return manager->getInterface()->getTitleMenu(); }
    DebugCreatureSetupMenu* setup() const { return manager->getInterface()->getCreatureSetupMenu(); }
    uint64_t controlled() const {
        HexWorld* world = manager->getWorld();
        return world == nullptr ? 0 : world->getCreatureControlManager()->getControlledCreatureId();
    }

    // Closes the window as the player does; the game shuts down and ends its child.
    void close() {
        glfwSetWindowShouldClose(manager->getWindow()->getGlfwWindow(), GLFW_TRUE);
        manager->runMainLoopWithWindow();
        EXPECT_TRUE(manager->shutdown());
        manager.reset();
    }

    std::shared_ptr<GameRoot> root;
    std::string program;
    char* argv[2];
    std::unique_ptr<HexWorldManager> manager;
};
