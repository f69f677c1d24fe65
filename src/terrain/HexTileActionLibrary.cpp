/*
 * Turns each tile action block into a TileActionDef and files it under the id of the tile type it
 * is bound to. The loading code of the base class passes blocks to addDefinition, which resolves
 * names to ids on the spot through the tile, creature and plant libraries, so those must be filled
 * first. A name without an id throws, and the half-built definition is lost before it reaches the
 * multimap.
 */
#include "terrain/HexTileActionLibrary.h"

#include "HexDefinitionMessages.h"

#include "creatures/HexCreatureLibrary.h"
#include "plants/HexPlantLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <array>
#include <stdexcept>

namespace {

// The size must match the rows: spare elements would be blank keywords carrying value 0, which is
// SPAWN_PLANT.
constexpr std::array<std::pair<std::string_view, HexTileActionLibrary::TileActionType>, 5> ACTION_KEYWORDS = {{
    {"SPAWN_PLANT", HexTileActionLibrary::SPAWN_PLANT},
    {"SPREAD_PLANT", HexTileActionLibrary::SPREAD_PLANT},
    {"SPAWN_CREATURE", HexTileActionLibrary::SPAWN_CREATURE},
    {"SPREAD_TILE", HexTileActionLibrary::SPREAD_TILE},
    {"CONVERT_TILE", HexTileActionLibrary::CONVERT_TILE},
}};

} // namespace

HexTileActionLibrary* HexTileActionLibrary::getInstance() {
    static HexTileActionLibrary instance;
    return &instance;
}

HexTileActionLibrary::HexTileActionLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_TILE_ACTIONS_FOLDER), "HexTileActionLibrary") {
    HexDefinitionMessages::set("HexTileActionLibrary",
                               {"Error. Duplicate tile action %s.", "Error. Failed to parse tile action %s"});
}

// Id 0 is the tile library's answer for an unknown name, so it becomes an error here and callers
// can rely on a nonzero id.
uint64_t HexTileActionLibrary::readTileType(const std::string& name) {
    const uint64_t id = HexTileLibrary::getInstance()->getTileId(name);
    if (id == 0) {
        throw std::runtime_error("Invalid tile type name " + name);
    }
    return id;
}

uint64_t HexTileActionLibrary::readCreatureType(const std::string& name) {
    const uint64_t id = HexCreatureLibrary::getInstance()->getCreatureId(name);
    if (id == 0) {
        throw std::runtime_error("Invalid creature name " + name);
    }
    return id;
}

uint64_t HexTileActionLibrary::readPlantId(const std::string& name) {
    const uint64_t id = HexPlantLibrary::getInstance()->getPlantId(name);
    if (id == 0) {
        throw std::runtime_error("Invalid plant name " + name);
    }
    return id;
}

HexTileActionLibrary::TileActionType HexTileActionLibrary::readTileActionType(const std::string& keyword) {
    for (const auto& [text, type] : ACTION_KEYWORDS) {
        if (keyword == text) {
            return type;
        }
    }
    throw std::runtime_error("Invalid tile action type " + keyword);
}

void HexTileActionLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    TileActionDef definition;
    definition.name = name;
    // 0 marks "no TILE_TYPE seen yet"; readTileType throws rather than return it, so the two cases
    // cannot be confused.
    uint64_t tileType = 0;
    for (const auto& [key, value] : entries) {
        if (key == "TILE_TYPE") {
            tileType = readTileType(value);
            definition.parameters[TILE_TYPE] = tileType;
        } else if (key == "TARGET_TILE_TYPE") {
            definition.parameters[TARGET_TILE_TYPE] = readTileType(value);
        } else if (key == "PLANT") {
            definition.parameters[PLANT] = readPlantId(value);
        } else if (key == "CREATURE") {
            definition.parameters[CREATURE] = readCreatureType(value);
        } else if (key == "ACTION") {
            definition.parameters[ACTION] = readTileActionType(value);
        } else if (key == "RATE_FACTOR") {
            // The variant alternative matters as much as the value: the tile action manager asks
            // for exactly int32_t here, and for TileActionType under ACTION, and takes another
            // alternative as an absent key. RATE_FACTOR 3 stored this way gives one run in four.
            definition.parameters[RATE_FACTOR] = static_cast<int32_t>(std::stoi(value));
        } else if (key == "NO_COVER") {
            definition.parameters[NO_COVER] = static_cast<int32_t>(std::stoi(value));
        } else if (key == "SPREAD_RANGE") {
            definition.parameters[SPREAD_RANGE] = static_cast<int32_t>(std::stoi(value));
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
    if (tileType == 0) {
        throw std::runtime_error("No tile type defined");
    }
    // A multimap places equal keys behind those already present, which is what keeps load order
    // within one tile type.
    actions.emplace(tileType, std::move(definition));
}
