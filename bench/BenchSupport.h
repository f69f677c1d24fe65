// Set-up shared by the micro-benchmarks: the shipped tile types loaded into
// the process-wide tile library once, through its run-once start-up, so that
// benchmarks run in one process never load them twice.
#pragma once

#include "terrain/HexTileLibrary.h"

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
