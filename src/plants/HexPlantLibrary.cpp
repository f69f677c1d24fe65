/*
 * Turns the entries of a plant block into a PlantDef and files it under a fresh id, with one map
 * from name to id and another from id to definition. Tile and tile-list names become ids during
 * parsing, so those libraries must be filled first. Bad entries throw, while lookups of unknown
 * plants return fallback values.
 */
#include "plants/HexPlantLibrary.h"

#include "HexDefinitionMessages.h"

#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <stdexcept>

HexPlantLibrary* HexPlantLibrary::getInstance() {
    static HexPlantLibrary instance;
    return &instance;
}

HexPlantLibrary::HexPlantLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_PLANTS_FOLDER), "HexPlantLibrary") {
    HexDefinitionMessages::set("HexPlantLibrary",
                               {"Error. Duplicate plant name %s.", "Error. Failed to parse plant %s"});
}

HexPlantLibrary::PlantDef HexPlantLibrary::loadPlantDef(const HexFileLoader::Entries& entries) const {
    PlantDef plant;
    for (const auto& [key, value] : entries) {
        if (key == "PLANT_TILE") {
            // Time and variation are optional: "x,20" sets growth_time to 20 and leaves
            // growth_variation at 1.
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            PlantTileDef stage;
            stage.tile_id = pieces.empty() ? 0 : HexTileLibrary::getInstance()->getTileId(pieces[0]);
            if (pieces.size() > 1) stage.growth_time = static_cast<uint32_t>(std::stoi(pieces[1]));
            if (pieces.size() > 2) stage.growth_variation = std::stoi(pieces[2]);
            if (stage.tile_id == 0) throw std::runtime_error("Error. Invalid tile_id " + value + ".");
            plant.tiles.push_back(stage);
        } else if (key == "SUBSTRATE") {
            const uint64_t list = HexTileListLibrary::getInstance()->getTileListId(value);
            if (list == 0) throw std::runtime_error("Error. Invalid tile_list_id " + value + ".");
            // A repeated SUBSTRATE replaces the earlier one, whereas PLANT_TILE entries append in
            // order.
            plant.substrate_tile_list_id = list;
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
    if (plant.tiles.empty()) throw std::runtime_error("Error. A plant needs at least one PLANT_TILE.");
    return plant;
}

bool HexPlantLibrary::hasDefinition(const std::string& name) const { return plant_ids.contains(name); }

void HexPlantLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // Parsed before anything is stored: a throw here leaves both maps and next_id unchanged.
    PlantDef plant = loadPlantDef(entries);
    plant_ids[name] = next_id;
    plant_defs[next_id] = std::move(plant);
    ++next_id;
}

uint64_t HexPlantLibrary::getPlantId(const std::string& name) const {
    auto found = plant_ids.find(name);
    // 0 can't clash with a real plant, since ids start at 1.
    return found == plant_ids.end() ? 0 : found->second;
}

std::string HexPlantLibrary::getPlantName(uint64_t id) const {
    // The map is keyed by name, so finding an id means a linear scan.
    for (const auto& [name, plantId] : plant_ids) {
        if (plantId == id) return name;
    }
    return "invalid";
}

const HexPlantLibrary::PlantDef& HexPlantLibrary::getPlantDef(uint64_t id) const {
    // Static, so the returned reference outlives the call.
    static const PlantDef invalid_def;
    auto found = plant_defs.find(id);
    return found == plant_defs.end() ? invalid_def : found->second;
}
