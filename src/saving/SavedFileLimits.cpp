/*
 * Derives the byte cap of a save file from its name and the world's size, and compares the file's
 * size on disk with it. worldSizeOf supplies the size that maxBytes and requireWithin take. The
 * contents are not opened here, so requireWithin has to run before the file is read to be of use.
 */
#include "saving/SavedFileLimits.h"

#include "HexWorld.h"
#include "RegularFile.h"
#include "saving/SaveFileHandler.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

uint64_t SavedFileLimits::maxBytes(const std::string& entry, int worldSize) {
    const uint64_t side = static_cast<uint64_t>(std::clamp(worldSize, 0, HexTerrain::MAX_SIZE));
    const uint64_t columns = side * side;
    for (const char* small : {RELATIVE_PATH_TO_TICK_FILE, RELATIVE_PATH_TO_WORLD_FILE, RELATIVE_PATH_TO_CONTROL_FILE,
                              RELATIVE_PATH_TO_ABILITY_SHORTCUTS_FILE}) {
        if (entry == small) {
            return SMALL_FILE_BYTES;
        }
    }
    if (entry == RELATIVE_PATH_TO_EXPLORED_MAP_FILE) {
        // Its count, then one word per column, whatever the size of this
        // world: a map for another size is not an error, only not taken.
        const uint64_t largest = uint64_t{HexTerrain::MAX_SIZE} * uint64_t{HexTerrain::MAX_SIZE};
        return sizeof(uint64_t) * (1 + largest);
    }
    // At size 100 this is 8388608 + 256 * 10000 = 10948608 bytes.
    return std::min(ENTITY_FILE_BYTES + ENTITY_BYTES_PER_COLUMN * columns, MAX_READ_FILE_BYTES);
}

int SavedFileLimits::worldSizeOf(const HexWorld& world) {
    const HexTerrain* terrain = world.getTerrain();
    if (terrain == nullptr) {
        return HexTerrain::MAX_SIZE;
    }
    const HexCoord2d size = terrain->getSize();
    // The longer side counts, so a terrain of 100 by 40 gets the cap of a square of 100.
    return std::max(size.q, size.r);
}

void SavedFileLimits::requireWithin(const std::filesystem::path& path, const std::string& entry, int worldSize) {
    std::error_code error;
    // With an error code, file_size returns the largest uintmax_t on failure instead of throwing.
    // The error must therefore be tested too, or a missing file would be reported as too large.
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    const uint64_t cap = maxBytes(entry, worldSize);
    if (error || bytes <= cap) {
        return;
    }
    const std::string bound = entry == RELATIVE_PATH_TO_EXPLORED_MAP_FILE
                                  ? " bytes the explored map of the largest world takes"
                                  : " bytes this file may hold in a world of size " + std::to_string(worldSize);
    throw std::runtime_error("Error. " + path.string() + ": " + std::to_string(bytes) + " bytes, more than the " +
                             std::to_string(cap) + bound + "; the file is damaged.");
}
