// The cells one frame of the renderer can see, as the visibility rays find
// them. Built for the few thousand cells of one view: a bit field over a
// window of 193 x 193 columns around the draw centre (bit z of a column's word
// for level z) and a plain list for the rare cells outside it. The draw-list
// builder fills one per thread, reads it back sorted and asks it whether a
// cell is visible while it builds the list.
//
// Threads: one instance per thread (the draw-list builder keeps a
// thread-local one); no locks.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <vector>

class VisibleTileSet {
public:
    static constexpr int32_t WINDOW = 193; // columns along each axis of the bit field
    static constexpr int32_t HALF = 96;    // the draw centre sits at offset (HALF, HALF)
    static constexpr int32_t LEVELS = 64;  // bits of a column's word

    // All words clear, the window at (0, 0). The field is allocated once.
    VisibleTileSet();

    // Empties the set and moves the window so that the centre's column sits
    // in its middle. Keeps the storage.
    void reset(const HexCoord& centre);
    // Adds a cell; a cell already present stays once.
    void insert(const HexCoord& cell);
    bool contains(const HexCoord& cell) const;
    // Every cell once, ascending by q, then r, then z.
    std::vector<HexCoord> getSortedCoords() const;

private:
    // The word index of a cell inside the window, -1 outside it.
    int64_t wordIndex(const HexCoord& cell) const;

    int32_t originQ = 0;            // first hex axis of the window's corner column
    int32_t originR = 0;            // second hex axis of the window's corner column
    std::vector<uint64_t> bits;     // WINDOW * WINDOW words, column (originQ + i, originR + j) at i * WINDOW + j
    std::vector<HexCoord> overflow; // cells outside the window, in insertion order, no duplicates
};
