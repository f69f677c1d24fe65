#include "terrain/HexTileRespawnLibrary.h"

#include "HexDefinitionMessages.h"

#include "terrain/HexTileLibrary.h"

#include <stdexcept>
#include <string>
#include <vector>

HexTileRespawnLibrary* HexTileRespawnLibrary::getInstance() {
    static HexTileRespawnLibrary instance;
    return &instance;
}

HexTileRespawnLibrary::HexTileRespawnLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_TILE_RESPAWNS_FOLDER), "HexTileRespawnLibrary") {
    HexDefinitionMessages::set("HexTileRespawnLibrary",
                               {"Error. Duplicate tile respawn %s.", "Error. Failed to parse tile respawn %s"});
}

void HexTileRespawnLibrary::addDefinition(const std::string& /*name*/, const HexFileLoader::Entries& entries) {
    // Each line is stored as soon as it is read: a bad line ends the block
    // but keeps the lines before it.
    for (const auto& [key, ignoredValue] : entries) {
        const std::vector<std::string> pieces = HexFileLoader::splitString(key, ',');
        if (pieces.size() < 2) {
            throw std::runtime_error("Error. Unknown entry " + key);
        }
        const uint64_t tileId = HexTileLibrary::getInstance()->getTileId(pieces[0]);
        // The delay is read before the name is judged, so a line wrong in
        // both reports the number.
        const int32_t delay = std::stoi(pieces[1]);
        if (tileId == 0) {
            throw std::runtime_error("Error. Invalid tile name " + pieces[0]);
        }
        delays[tileId] = static_cast<uint32_t>(delay);
    }
}

uint32_t HexTileRespawnLibrary::getTileRespawnDelay(uint64_t tileTypeId) const {
    auto found = delays.find(tileTypeId);
    return found == delays.end() ? 0 : found->second;
}
