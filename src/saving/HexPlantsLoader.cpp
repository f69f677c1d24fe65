/*
 * Writes each plant as a section named by its cell and rebuilds the plants from such a file.
 * createPlantEntry fixes the keys, and the load reads the same three back into a fresh PlantInfo
 * before giving it to the plant manager. The plants go in one section at a time, so an error in a
 * later section leaves those of earlier sections loaded.
 */
#include "saving/HexPlantsLoader.h"

#include "HexWorld.h"
#include "plants/HexPlantLibrary.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <stdexcept>

HexPlantsLoader::HexPlantsLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexPlantsLoader::createPlantEntry(const HexPlantManager::PlantInfo& plant) {
    // The plant's name is written rather than its number, because definition ids follow the order
    // the libraries were read in.
    return {{"plant_id", HexPlantLibrary::getInstance()->getPlantName(plant.plant_id)},
            {"current_tile", std::to_string(plant.current_tile)},
            {"growth_tick", std::to_string(static_cast<uint32_t>(plant.growth_tick))}};
}

bool HexPlantsLoader::savePlantsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [cell, plant] : world->getPlantManager()->getAllPlants()) {
        sections[SaveSerializer::coordToString(cell)] = createPlantEntry(plant);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexPlantsLoader::loadPlantsFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    const HexPlantLibrary* library = HexPlantLibrary::getInstance();
    HexPlantManager* plants = world->getPlantManager();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const HexCoord cell = SavedReference::cellInWorld(*world, name);
        // A key added to createPlantEntry needs a branch in the loop below as well, or the load
        // passes over its value.
        SavedEntityFile::requireKeys(entries, {"plant_id", "current_tile", "growth_tick"});
        HexPlantManager::PlantInfo plant;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            // Both numbers keep their low 32 bits: a written -1 wraps back to -1.
            if (key == "plant_id") {
                plant.plant_id = library->getPlantId(value);
                if (plant.plant_id == 0) {
                    // A plant of no kind would never grow, and be saved again as nothing.
                    throw std::runtime_error("Error: no plant is named " + value + ".");
                }
            } else if (key == "current_tile") {
                plant.current_tile = static_cast<int32_t>(static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value)));
            } else if (key == "growth_tick") {
                // A tick of -1 is written as 4294967295, which the narrowing to 32 bits and the
                // cast to signed turn back into -1.
                plant.growth_tick = static_cast<int32_t>(static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value)));
            }
        }
        plants->loadPlant(cell, plant);
    }
}
