// A player's game hosted in the test process, as the title screen's Join
// World starts it: a world manager with its window that joins a server on the
// loopback address as a client. The manager keeps the argument vector it was
// started with, so the root, the program path and the vector live here beside
// it, as long as it does. Main thread only.
#pragma once

#include "GameRoot.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// A client game of the test process quits as the game's own quit does (the
// server is told), and the game and the bus it used are ended, so that the
// next test starts clean.
inline void endClientGame(std::unique_ptr<HexWorldManager>& manager) {
    if (manager) {
        manager->sendDisconnectRequest();
        manager->terminate();
        manager.reset();
    }
    EventHandler::getInstance()->reset();
    hex_running = false;
}

// The same end for a test that keeps the client's talk out of its output:
// what the game prints while it quits is dropped.
inline void endClientGameQuietly(std::unique_ptr<HexWorldManager>& manager) {
    if (manager) {
        testing::internal::CaptureStdout();
        manager->sendDisconnectRequest();
        manager->terminate();
        manager.reset();
        testing::internal::GetCapturedStdout();
    }
    endClientGame(manager);
}

// Starts a windowed game of this process into MANAGER with ARGV (which the
// game keeps, so it must outlive the game) that joins the server at the
// loopback port as the player NAME, in a flat world copy of the size and
// seed. MANAGER holds the game before its start can throw, so that the
// caller's end of the game ends a half-started one too.
inline void startClientGame(std::unique_ptr<HexWorldManager>& manager, char** argv, const std::string& port,
                            const std::string& worldName, const std::string& playerName, uint32_t worldSize,
                            uint32_t seed = 1) {
    hex_running = true;
    speed_fast = false;
    TickHandler::getInstance()->resumeTicking();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    manager->initializeWorld(seed, worldSize, FLAT_TERRAIN, false, false, worldName, "127.0.0.1",
                             static_cast<uint32_t>(std::stoul(port)), 0, playerName);
}

struct WindowedClient {
    WindowedClient() = default;
    // In a root that several clients of a process share, one after another:
    // the process's sprite registry keeps the data folder it first read.
    explicit WindowedClient(std::shared_ptr<GameRoot> sharedRoot) : root(std::move(sharedRoot)) {}

    // Starts the game and joins the server at the loopback port as the player
    // NAME, in a flat world copy of the size; the start's output is captured
    // and dropped unless the caller captures it itself.
    void join(const std::string& port, const std::string& worldName, const std::string& playerName,
              uint32_t worldSize = 48) {
        startClientGame(manager, argv, port, worldName, playerName, worldSize);
    }

    void leave() { endClientGame(manager); }

    std::shared_ptr<GameRoot> root = std::make_shared<GameRoot>();
    std::string program = root->program();
    char* argv[2] = {program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager;
};
