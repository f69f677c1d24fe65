/*
 * Turns blocks of tile names and speeds into move profiles and answers lookups by name or id. A
 * block is checked line by line while a local profile fills up, and is stored only at the end, so
 * an exception leaves the library unchanged. The two maps are written together and joined by the
 * id, which starts at 1 because 0 means no profile.
 */
#include "creatures/HexMoveProfileLibrary.h"

#include "HexDefinitionMessages.h"

#include "terrain/HexTileLibrary.h"

#include <stdexcept>

HexMoveProfileLibrary* HexMoveProfileLibrary::getInstance() {
    static HexMoveProfileLibrary instance;
    return &instance;
}

HexMoveProfileLibrary::HexMoveProfileLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_MOVE_PROFILES_FOLDER), "HexMoveProfileLibrary") {
    HexDefinitionMessages::set("HexMoveProfileLibrary",
                               {"Error. Duplicate move_profile name %s.", "Error. Failed to parse move_profile %s"});
}

bool HexMoveProfileLibrary::hasDefinition(const std::string& name) const { return names.count(name) != 0; }

void HexMoveProfileLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    MoveProfile profile;
    for (const auto& [tileName, value] : entries) {
        // A base-10 prefix: "150 fast" is 150; a word fails with "stoi".
        const int32_t speed = std::stoi(value);
        // Looked up after the number is parsed but before its range is tested: an unknown tile
        // with speed 0 is reported as an unknown tile.
        const uint64_t tileId = tiles->getTileId(tileName);
        if (tileId == 0) {
            throw std::runtime_error("Error. Unknown tile " + tileName + ".");
        }
        // A step lasts its delay divided by the speed: 0 would divide by zero
        // and a negative speed would make a step that never ends.
        if (speed <= 0) {
            throw std::runtime_error("Error. Speed " + std::to_string(speed) + " of tile " + tileName +
                                     " is not above 0.");
        }
        // Should two lines name the same tile, the later speed stays.
        profile[tileId] = speed;
    }
    names[name] = nextId;
    profiles[nextId] = std::move(profile);
    ++nextId;
}

uint64_t HexMoveProfileLibrary::getMoveProfileId(const std::string& name) const {
    auto found = names.find(name);
    return found != names.end() ? found->second : 0;
}

const HexMoveProfileLibrary::MoveProfile& HexMoveProfileLibrary::getMoveProfile(uint64_t id) const {
    // Static, so the returned reference stays valid after the call.
    static const MoveProfile empty;
    auto found = profiles.find(id);
    return found != profiles.end() ? found->second : empty;
}

std::string HexMoveProfileLibrary::getMoveProfileName(uint64_t id) const {
    // A linear search, because the map is keyed by name.
    for (const auto& [name, profileId] : names) {
        if (profileId == id) {
            return name;
        }
    }
    return "invalid";
}
