// A headless flat server of the shipped data in a throw-away game root,
// started as the game starts it, for tests that let the shipped creatures
// live for thousands of ticks. What starting prints goes to stdout: a test
// that reads it starts capturing before it makes the server. A server given a
// root and a terrain type shares that root with the servers before and after
// it, so a later one loads what an earlier one saved.
#pragma once

#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ShippedFlatServer {
public:
    ShippedFlatServer(uint32_t seed, uint32_t size, const std::string& name)
        : ShippedFlatServer(std::make_shared<GameRoot>(), seed, size, name, FLAT_TERRAIN) {}
    ShippedFlatServer(std::shared_ptr<GameRoot> gameRoot, uint32_t seed, uint32_t size, const std::string& name,
                      HexTerrainType terrain)
        : root(std::move(gameRoot)), program(root->program()) {
        hex_running = true;
        TickHandler::getInstance()->resumeTicking();
        // The manager keeps the argument vector for later saves: it lives as long as the server.
        manager->initialize(1, argv.data());
        manager->initializeWorld(seed, size, terrain, true, false, name, "", 0, 0, "player");
    }
    ShippedFlatServer(const ShippedFlatServer&) = delete;
    ShippedFlatServer& operator=(const ShippedFlatServer&) = delete;
    ~ShippedFlatServer() { stop(); }

    HexWorld* world() const { return manager->getWorld(); }
    HexWorldManager* worldManager() const { return manager.get(); }
    void tick() { manager->tick(); }
    void save() { manager->saveWorld(); }

    // Shuts the world down as the game does when it quits; later calls do
    // nothing, so a test that stops early still leaves a clean process.
    void stop() {
        if (!manager) return;
        manager->terminate();
        manager.reset();
        hex_running = false;
    }

private:
    std::shared_ptr<GameRoot> root;
    std::string program;
    std::array<char*, 2> argv{program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager = std::make_unique<HexWorldManager>();
};
