/*
 * Remembers seen cells as bits in a flat array of 64-bit words, stored together with the terrain
 * size it was laid out for. Readers compare that size with the terrain's present one first, while
 * markExplored and setColumns replace size and words together.
 */
#include "control/HexExploredMap.h"

#include "terrain/HexTerrain.h"

HexExploredMap::HexExploredMap(HexTerrain* terrain) : terrain(terrain) {}

bool HexExploredMap::isSizedForTerrain() const {
    if (words.empty() || terrain == nullptr) {
        return false;
    }
    const HexCoord2d size = terrain->getSize();
    return size.q == sizeX && size.r == sizeY;
}

int64_t HexExploredMap::getColumnIndex(const HexCoord& cell) const {
    if (cell.q < 0 || cell.q >= sizeX || cell.r < 0 || cell.r >= sizeY || cell.z < 0 || cell.z >= LEVELS) {
        return -1;
    }
    // With sizeY 20, the cell q 3, r 5 gives 3 * 20 + 5 = 65. The level check above matters too:
    // callers shift by z, which is undefined outside 0 to 63.
    return static_cast<int64_t>(cell.q) * sizeY + cell.r;
}

void HexExploredMap::markExplored(const HexCoord& cell) {
    if (!isSizedForTerrain()) {
        if (terrain == nullptr) {
            return;
        }
        // Marks made for another size mean nothing on this terrain.
        const HexCoord2d size = terrain->getSize();
        sizeX = size.q;
        sizeY = size.r;
        words.assign(static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY), 0);
    }
    const int64_t index = getColumnIndex(cell);
    if (index >= 0) {
        words[static_cast<size_t>(index)] |= uint64_t{1} << cell.z;
    }
}

bool HexExploredMap::isExplored(const HexCoord& cell) const {
    if (!isSizedForTerrain()) {
        return false;
    }
    const int64_t index = getColumnIndex(cell);
    // The shift binds tighter than the mask: level 3 of a word holding 8 gives 8 >> 3 & 1 = 1.
    return index >= 0 && (words[static_cast<size_t>(index)] >> cell.z & 1) != 0;
}

std::vector<uint64_t> HexExploredMap::getColumns() const {
    return isSizedForTerrain() ? words : std::vector<uint64_t>{};
}

size_t HexExploredMap::getTerrainColumnCount() const {
    if (terrain == nullptr) {
        return 0;
    }
    const HexCoord2d size = terrain->getSize();
    if (size.q < 0 || size.r < 0) {
        return 0;
    }
    // Both factors are widened before multiplying, so a large terrain does not overflow 32 bits.
    return static_cast<size_t>(size.q) * static_cast<size_t>(size.r);
}

bool HexExploredMap::setColumns(std::vector<uint64_t> replacement) {
    if (terrain == nullptr) {
        return false;
    }
    const HexCoord2d size = terrain->getSize();
    // Negative sizes are tested here as well, because their column count is 0 and an empty
    // replacement would match it.
    if (size.q < 0 || size.r < 0 || replacement.size() != getTerrainColumnCount()) {
        return false;
    }
    sizeX = size.q;
    sizeY = size.r;
    words = std::move(replacement);
    return true;
}
