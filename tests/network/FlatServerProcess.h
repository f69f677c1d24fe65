// A headless server process on a small flat world, for the tests whose raw
// players send what no real client sends, and the shipped human kind they
// play.
#pragma once

#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/ShippedCreatureTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

inline uint64_t humanType() {
    loadShippedCreatureTypes();
    return HexCreatureLibrary::getInstance()->getCreatureId("human");
}

struct FlatServer {
    explicit FlatServer(const std::string& world)
        : port(NetworkTestPeer::freeUdpPort()), process({"--disable_graphics", "--flat_terrain", "--world_size", "32",
                                                         "--world_name", world, "--port", std::to_string(port)}) {}
    bool started() { return process.waitForOutput("World initialization complete."); }
    void stop() {
        process.send("stop\n");
        EXPECT_EQ(process.wait(std::chrono::seconds(30)), 0) << process.errors();
    }
    uint16_t port;
    GameProcess process;
};
