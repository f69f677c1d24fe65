// Hashing ids into, and erasing from, a table of open addressing with linear
// probing, without tombstones: the entries after the hole that a look-up could
// no longer reach move up into it, so that every probe run stays unbroken and
// look-ups never slow down as entries come and go.
#pragma once

#include <cstddef>
#include <cstdint>

namespace linear_probing {

// The home slot of a 64-bit id in a table of mask + 1 slots (a power of two):
// ids come in runs, so a multiply and a fold spread them over the table.
inline std::size_t idHome(uint64_t id, std::size_t mask) {
    uint64_t h = id * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & mask;
}

// Closes the hole at `hole` of a table of mask + 1 slots (a power of two).
// occupied(j) says whether slot j holds an entry, homeOf(j) is the slot its
// key hashes to, and move(from, to) moves an entry. Returns the slot left
// empty at the end, which the caller clears.
template <typename Occupied, typename HomeOf, typename Move>
std::size_t closeHole(std::size_t hole, std::size_t mask, Occupied occupied, HomeOf homeOf, Move move) {
    for (std::size_t j = (hole + 1) & mask; occupied(j); j = (j + 1) & mask) {
        // The entry may fill the hole unless its home lies cyclically within (hole, j].
        if (((j - homeOf(j)) & mask) >= ((j - hole) & mask)) {
            move(j, hole);
            hole = j;
        }
    }
    return hole;
}

// The slots a table should hold after an erase left `used` entries in `size`
// slots: 0 once it is empty, so that it holds no block; a quarter to half full
// once it fell below an eighth (never under minSlots); else `size`. Growth is
// at half full, so no run of changes about one size rebuilds the table back
// and forth.
inline std::size_t sizeAfterErase(std::size_t used, std::size_t size, std::size_t minSlots) {
    if (used == 0) return 0;
    if (size <= minSlots || used * 8 >= size) return size;
    while (size > minSlots && used * 4 < size) size /= 2;
    return size;
}

} // namespace linear_probing
