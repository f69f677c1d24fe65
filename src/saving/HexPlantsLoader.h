// Writes and reads "plants.txt": every growing plant of the world's plant
// manager, one section per cell (named by the cell) with the plant
// definition, by name, the stage it reaches next and the tick it grows next.
// Loading hands each record back to the plant manager, which schedules its
// next growth without touching the terrain (the terrain is saved with the
// stage already written). Made on the stack by the save-file handler for one
// call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "plants/HexPlantManager.h"

#include <string>

class HexWorld;

class HexPlantsLoader {
public:
    explicit HexPlantsLoader(HexWorld* world);
    virtual ~HexPlantsLoader() = default;

    // "plant_id" (the definition's name), "current_tile", "growth_tick".
    HexFileLoader::Entries createPlantEntry(const HexPlantManager::PlantInfo& plant);
    // False after an "Error. " line.
    bool savePlantsToDisk(const std::string& path);
    // A plant already at a cell is replaced. A name the plant library does
    // not hold reads as plant 0, which the plant manager drops at its growth
    // tick; a missing key reads as 0. Throws the reader's error, the
    // coordinate errors of SaveSerializer and "stoull" for a number that is
    // none; plants of earlier sections stay.
    void loadPlantsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
