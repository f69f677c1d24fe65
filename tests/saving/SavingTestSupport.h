// Shared set-up of the save-game tests: the shipped tile types in the
// process-wide tile library, and a 100-letter uid made from a seed letter.
#pragma once

#include "terrain/TerrainTestSupport.h"

#include <filesystem>
#include <string>

inline void loadShippedTiles() { loadShippedTileTypes(); }

inline std::string uidOf(char letter) { return std::string(100, letter); }

// The message of whatever error the call raises (the number conversions
// raise logic errors), "" for none.
template <typename F>
std::string errorText(F&& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}
