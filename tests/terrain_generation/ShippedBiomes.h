// Loads the shipped tiles, items, loot tables and biomes into the
// process-wide libraries, once per process and in start-up order, for the
// tests of world generation.
#pragma once

#include "../items/ShippedLootAndCrafting.h"
#include "terrain_generation/HexBiomeLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace shipped {

inline void loadBiomes() {
    loadLootAndCrafting();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexBiomeLibrary::getInstance()->initialize(1, argv);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "") << "the shipped biomes load cleanly";
        return true;
    }();
    (void)loaded;
}

} // namespace shipped
