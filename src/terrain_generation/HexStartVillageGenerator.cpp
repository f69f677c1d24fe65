/*
 * Runs one city generator and copies its success flag, location and exit areas into the output,
 * reading them after generation has finished.
 */
#include "terrain_generation/HexStartVillageGenerator.h"

#include "cities/HexHumanCityGenerator.h"

HexRegionGenerator::RegionOutputDef HexStartVillageGenerator::generate(RegionInputDef /*input*/) {
    HexHumanCityGenerator city(world, regionTracker);
    RegionOutputDef output;
    output.success = city.generateCity();
    output.regionStart = city.getCityLocation();
    output.exitAreas = city.getExitAreas();
    return output;
}
