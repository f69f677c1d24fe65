/*
 * Reserves count times three draws on construction; each next() consumes three, so at most count
 * cells can be read.
 */
#include "terrain_generation/HexRandomCells.h"

HexRandomCells::HexRandomCells(uint32_t count, int32_t rows, int32_t columns, int32_t levels)
    : draws(count * DRAWS_PER_CELL), rows(rows), columns(columns), levels(levels) {}

HexCoord HexRandomCells::next() {
    const int32_t q = draws.getUniformInt(0, rows - 1);
    const int32_t r = draws.getUniformInt(0, columns - 1);
    const int32_t level = draws.getUniformInt(0, levels - 1);
    return {q, r, level};
}
