// Set-up shared by the micro-benchmarks: the shipped tile types loaded into
// the process-wide tile library once, through its run-once start-up, so that
// benchmarks run in one process never load them twice.
#pragma once

#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <cstddef>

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

// Spreads count of the shipped creatures that have brains over a flat world,
// the four types in turn along rows of 115, two columns apart from (10, 10),
// so that every creature stands on the world; returns how many were placed.
inline std::size_t spreadShippedCreatures(HexWorld* world, int count) {
    const char* types[] = {"alpaca", "mama_llama", "goblin", "skeleton"};
    std::size_t placed = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(types[i % 4]);
        if (typeId == 0) continue;
        const HexCoord2d column(10 + (i % 115) * 2, 10 + (i / 115) * 2);
        world->createCreature(typeId, world->getTopWalkableCoord(column));
        ++placed;
    }
    return placed;
}
