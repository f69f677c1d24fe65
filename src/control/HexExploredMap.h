// The cells of the world that this process's player has seen: one 64-bit
// word per terrain column, bit z standing for the cell at level z. Every
// world, server or client, owns one for its terrain. The renderer marks every
// cell it draws, the minimap asks which cells to show, and the player-state
// loader keeps the words in the player's local "explored.bin".
//
// The words belong to the terrain size they were made for: when the terrain
// changes size the map reads as unexplored everywhere, and the next mark
// starts a fresh one. Words saved for another size are refused.
//
// Threads: main thread only.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class HexTerrain;

class HexExploredMap {
public:
    explicit HexExploredMap(HexTerrain* terrain);
    virtual ~HexExploredMap() = default;

    // Marks one cell. Called for every drawn cell of every frame: once sized
    // it costs a size comparison, a bounds test and one bit operation.
    // Cells outside the terrain or the 64 levels are ignored.
    void markExplored(const HexCoord& cell);
    // False for cells never marked, outside the terrain or the 64 levels, and
    // everywhere while the map is not sized for the terrain.
    bool isExplored(const HexCoord& cell) const;

    // A copy of the words, column (x, y) at x * Y + y for a terrain Y columns
    // along its second axis; empty while the map is not sized for the terrain.
    std::vector<uint64_t> getColumns() const;
    // Takes the words when there is one per column of the terrain as it is
    // now, and then counts as sized for it; otherwise changes nothing and
    // answers false.
    bool setColumns(std::vector<uint64_t> words);
    // Whether the words were made for the terrain's current size.
    bool isSizedForTerrain() const;
    // The number of words setColumns takes: one per column of the terrain
    // as it is now (0 without a terrain).
    size_t getTerrainColumnCount() const;
    // x * Y + y when the cell lies within the words' size and the 64 levels,
    // otherwise -1.
    int64_t getColumnIndex(const HexCoord& cell) const;

private:
    static constexpr int32_t LEVELS = HEX_COLUMN_HEIGHT; // one bit per level in a word

    HexTerrain* terrain;         // not owned
    int32_t sizeX = 0;           // columns along the first axis the words were made for
    int32_t sizeY = 0;           // columns along the second axis the words were made for
    std::vector<uint64_t> words; // one per column; empty before the first sizing
};
