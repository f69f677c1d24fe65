// Shared set-up of the terrain tests: the shipped tile types loaded once into
// the process-wide tile library, as the world manager does at start-up. The
// tile type table is process-wide and library tests fill it with their own
// types, so every call puts the shipped rows back.
#pragma once

#include "TestPaths.h"
#include "terrain/HexTileLibrary.h"

#include <iostream>
#include <sstream>
#include <string>

inline void loadShippedTileTypes() {
    static const auto shippedRows = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexTileLibrary::getInstance()->initialize(1, argv);
        return HexTile::type_properties;
    }();
    HexTile::type_properties = shippedRows;
}
