// A headless flat server of the shipped data in a throw-away game root,
// started as the game starts it, for tests that let the shipped creatures
// live for thousands of ticks. What starting prints goes to stdout: a test
// that reads it starts capturing before it makes the server.
#pragma once

#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class ShippedFlatServer {
public:
    ShippedFlatServer(uint32_t seed, uint32_t size, const std::string& name) {
        hex_running = true;
        TickHandler::getInstance()->resumeTicking();
        std::string program = root.program();
        char* argv[2] = {program.data(), nullptr};
        manager->initialize(1, argv);
        manager->initializeWorld(seed, size, FLAT_TERRAIN, true, false, name, "", 0, 0, "player");
    }
    ShippedFlatServer(const ShippedFlatServer&) = delete;
    ShippedFlatServer& operator=(const ShippedFlatServer&) = delete;
    ~ShippedFlatServer() { stop(); }

    HexWorld* world() const { return manager->getWorld(); }
    void tick() { manager->tick(); }

    // Shuts the world down as the game does when it quits; later calls do
    // nothing, so a test that stops early still leaves a clean process.
    void stop() {
        if (!manager) return;
        manager->terminate();
        manager.reset();
        hex_running = false;
    }

private:
    GameRoot root;
    std::unique_ptr<HexWorldManager> manager = std::make_unique<HexWorldManager>();
};
