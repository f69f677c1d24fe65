// Set-up shared by the micro-benchmarks: the shipped tile types loaded into
// the process-wide tile library once, through its run-once start-up, so that
// benchmarks run in one process never load them twice.
#pragma once

#include "BenchRun.h"
#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <cstddef>

#include <string>

inline void loadShippedTileTypes() {
    static const bool loaded = [] {
        HexTileLibrary::getInstance()->initialize(1, BenchRun::argv());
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

// The thousands of a crowd of count apart, each laid out as
// spreadShippedCreatures lays out 1,000 (rows of 115, two columns apart, the
// types in turn) in a band of its own, the bands two abreast and farther apart
// than the proximity detector ever searches: every creature then has as many
// neighbours in range as one of a crowd of 1,000. Needs a flat world of at
// least SPREAD_WORLD_SIZE; returns how many were placed.
inline constexpr int SPREAD_BAND = 1000;
inline constexpr int SPREAD_GAP = 60; // columns between bands; the search radius never passes 48
inline constexpr uint32_t SPREAD_WORLD_SIZE = 10 + 2 * (229 + SPREAD_GAP) + 10;
inline std::size_t spreadShippedCreatureBands(HexWorld* world, int count) {
    const char* types[] = {"alpaca", "mama_llama", "goblin", "skeleton"};
    constexpr int ROW = 115;
    constexpr int BAND_ROWS = (SPREAD_BAND + ROW - 1) / ROW;
    constexpr int BAND_WIDTH = (ROW - 1) * 2 + 1;
    constexpr int BAND_HEIGHT = (BAND_ROWS - 1) * 2 + 1;
    std::size_t placed = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(types[i % 4]);
        if (typeId == 0) continue;
        const int band = i / SPREAD_BAND;
        const int j = i % SPREAD_BAND;
        const int left = 10 + (band % 2) * (BAND_WIDTH + SPREAD_GAP);
        const int top = 10 + (band / 2) * (BAND_HEIGHT + SPREAD_GAP);
        const HexCoord2d column(left + (j % ROW) * 2, top + (j / ROW) * 2);
        const auto size = static_cast<int32_t>(world->getSize());
        if (column.q >= size || column.r >= size) continue;
        world->createCreature(typeId, world->getTopWalkableCoord(column));
        ++placed;
    }
    return placed;
}
