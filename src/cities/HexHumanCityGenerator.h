// The start city of a generated world, written into the surface with its
// roads, buildings and the dungeon entrance whose exit room leads to the
// caves; its cells go into the generation's region tracker.
//
// This build carries no city layout: generateCity reports that no city
// could be built, so a generated world's regions fail as they do for a site
// where no city fits.
#pragma once

#include "geometry/HexCoord.h"

#include <set>
#include <vector>

class HexRegionTracker;
class HexWorld;

class HexHumanCityGenerator {
public:
    HexHumanCityGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : world(world), regionTracker(regionTracker) {}
    virtual ~HexHumanCityGenerator() = default;

    // True when the city was built and registered.
    bool generateCity();
    HexCoord getCityLocation() const { return cityLocation; }
    // Exactly one area: the dungeon entrance's exit room, empty when none was built.
    std::vector<std::set<HexCoord>> getExitAreas() const { return {exitArea}; }

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
    HexCoord cityLocation;           // chosen by generateCity
    std::set<HexCoord> exitArea;     // where the caves attach
};
