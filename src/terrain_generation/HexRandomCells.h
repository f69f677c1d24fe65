// A list of random cells of the world, each drawn as three
// HexRandom::getUniformInt draws (q, then r, then the level), the whole list
// drawn before any cell is used: the shared sequence moves past every draw of
// the list at once, and the cells are read back one at a time in draw order.
// The surface generator's ramp candidates and scenery cells are such lists,
// tens or hundreds of thousands of cells long; read back, they take no memory.
//
// Main thread, during world generation, like every draw.
#pragma once

#include "geometry/HexCoord.h"
#include "random/HexReservedDraws.h"

#include <cstdint>

class HexRandomCells {
public:
    // count cells with q over 0..rows - 1, r over 0..columns - 1 and the
    // level over 0..levels - 1. Every range must hold a value when count is
    // above 0.
    HexRandomCells(uint32_t count, int32_t rows, int32_t columns, int32_t levels);

    // Cells not read yet.
    uint32_t getRemaining() const { return draws.getRemaining() / DRAWS_PER_CELL; }

    // The next cell in draw order.
    HexCoord next();

private:
    static constexpr uint32_t DRAWS_PER_CELL = 3;

    HexReservedDraws draws;
    int32_t rows;    // cells' q lies in 0..rows - 1
    int32_t columns; // cells' r lies in 0..columns - 1
    int32_t levels;  // cells' level lies in 0..levels - 1
};
