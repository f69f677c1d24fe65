// Shared set-up of the terrain tests: the shipped tile types loaded once into
// the process-wide tile library, as the world manager does at start-up.
#pragma once

#include "terrain/HexTileLibrary.h"

#include <iostream>
#include <sstream>
#include <string>

inline void loadShippedTileTypes() {
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexTileLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}
