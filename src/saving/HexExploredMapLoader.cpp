#include "saving/HexExploredMapLoader.h"

#include "AtomicFile.h"
#include "control/HexExploredMap.h"

#include <bit>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

// The words are written and read as they lie in memory, one block each way.
static_assert(std::endian::native == std::endian::little, "explored.bin holds little-endian words");

HexExploredMapLoader::HexExploredMapLoader(HexExploredMap* exploredMap) : exploredMap(exploredMap) {}

bool HexExploredMapLoader::saveToDisk(const std::string& path) {
    const std::vector<uint64_t> words = exploredMap != nullptr ? exploredMap->getColumns() : std::vector<uint64_t>{};
    const uint64_t count = words.size();
    std::string bytes(sizeof(count) + count * sizeof(uint64_t), '\0');
    std::memcpy(bytes.data(), &count, sizeof(count));
    if (count != 0) {
        std::memcpy(bytes.data() + sizeof(count), words.data(), count * sizeof(uint64_t));
    }
    return writeFileAtomically(path, bytes);
}

void HexExploredMapLoader::loadFromDisk(const std::string& path) {
    if (exploredMap == nullptr) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return;
    }
    uint64_t count = 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return;
    }
    if (!in.read(reinterpret_cast<char*>(&count), sizeof(count)) || size % sizeof(uint64_t) != 0 ||
        count != (size - sizeof(count)) / sizeof(uint64_t)) {
        // The file was written whole or not at all: a length that does not
        // fit its count means damage, and going on would write the map of
        // this session over what the player had explored.
        throw std::runtime_error("Error. The explored map file " + path + " is damaged (" + std::to_string(size) +
                                 " bytes, not 8 bytes and 8 per column word); the save is left as it is.");
    }
    // Words for another terrain would be refused: they are not read, so a
    // file of any length costs no more than the map of this world.
    if (count != exploredMap->getTerrainColumnCount()) {
        return;
    }
    std::vector<uint64_t> words(count);
    const auto blockBytes = static_cast<std::streamsize>(count * sizeof(uint64_t));
    if (count != 0 && !in.read(reinterpret_cast<char*>(words.data()), blockBytes)) {
        return;
    }
    exploredMap->setColumns(std::move(words));
}
