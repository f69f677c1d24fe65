/*
 * Stores visible cells in one of two places, a bit field for columns near the draw centre and a
 * list for the rest. One index function makes that choice for both insertion and lookup, so a cell
 * is searched for where it was put. Call reset before filling the set for a new centre, since it
 * empties both stores and moves the window. Reading back relies on the field's layout for its
 * order and sorts only the list.
 */
#include "graphics/view/VisibleTileSet.h"

#include <algorithm>
#include <bit>
#include <iterator>

VisibleTileSet::VisibleTileSet() : bits(static_cast<size_t>(WINDOW) * WINDOW, 0) {}

void VisibleTileSet::reset(const HexCoord& centre) {
    // A centre at q = 100 gives originQ = 4, so the window covers q from 4 to 196.
    originQ = centre.q - HALF;
    originR = centre.r - HALF;
    std::fill(bits.begin(), bits.end(), 0);
    overflow.clear();
}

int64_t VisibleTileSet::wordIndex(const HexCoord& cell) const {
    // Differences in 64 bits: a cell near the integer limits must not wrap into the window.
    const int64_t i = static_cast<int64_t>(cell.q) - originQ;
    const int64_t j = static_cast<int64_t>(cell.r) - originR;
    // Levels outside 0 to 63 count as outside too, because shifting a 64-bit word by such an
    // amount is undefined.
    if (i < 0 || i >= WINDOW || j < 0 || j >= WINDOW || cell.z < 0 || cell.z >= LEVELS) {
        return -1;
    }
    return i * WINDOW + j;
}

void VisibleTileSet::insert(const HexCoord& cell) {
    const int64_t index = wordIndex(cell);
    if (index >= 0) {
        bits[static_cast<size_t>(index)] |= uint64_t{1} << cell.z;
    } else if (std::find(overflow.begin(), overflow.end(), cell) == overflow.end()) {
        overflow.push_back(cell);
    }
}

bool VisibleTileSet::contains(const HexCoord& cell) const {
    const int64_t index = wordIndex(cell);
    if (index >= 0) {
        return (bits[static_cast<size_t>(index)] >> cell.z & 1) != 0;
    }
    return std::find(overflow.begin(), overflow.end(), cell) != overflow.end();
}

std::vector<HexCoord> VisibleTileSet::getSortedCoords() const {
    std::vector<HexCoord> window;
    window.reserve(8192);
    // Word order ascends by q, then r, and taking the lowest set bit first ascends by z, so the
    // window's cells need no sort.
    for (size_t w = 0; w < bits.size(); ++w) {
        uint64_t word = bits[w];
        const int32_t q = originQ + static_cast<int32_t>(w / WINDOW);
        const int32_t r = originR + static_cast<int32_t>(w % WINDOW);
        while (word != 0) {
            const int z = std::countr_zero(word);
            window.emplace_back(q, r, z);
            // Clears the lowest set bit: 0b1100 yields level 2, becomes 0b1000 and then yields
            // level 3.
            word &= word - 1;
        }
    }
    if (overflow.empty()) {
        return window;
    }
    std::vector<HexCoord> outside = overflow;
    std::sort(outside.begin(), outside.end());
    std::vector<HexCoord> merged;
    merged.reserve(std::max<size_t>(8192, window.size() + outside.size()));
    // set_union needs both inputs sorted by the same order, which is why the overflow copy is
    // sorted above.
    std::set_union(window.begin(), window.end(), outside.begin(), outside.end(), std::back_inserter(merged));
    return merged;
}
