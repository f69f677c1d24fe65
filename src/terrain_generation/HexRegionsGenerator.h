// Builds the regions below a generated surface, each from the exit areas of
// the one before: the start village, the caves, the deep caves, the
// cathedral and the dragon caves. Every region id a step adds to the shared
// region tracker is labelled with that step's name, and at the end no
// labelled region may be walkable into from a region of another label. A
// failed region or such a breach fails the whole generation, and the world
// is built again with the next seed.
//
// Made by the world's initialisation for one generateRegions call; main
// thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain_generation/HexRegionGenerator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class HexRegionTracker;
class HexWorld;

class HexRegionsGenerator {
public:
    static constexpr std::size_t STEP_COUNT = 5;
    // The smallest world the five regions fit in on nearly every seed. Below
    // it most seeds fail their caves and a start would try seed after seed
    // for hours, so a new generated world of a smaller size is refused.
    static constexpr unsigned SMALLEST_WORLD_SIZE = 160;
    using RegionGeneratorMaker = std::function<std::unique_ptr<HexRegionGenerator>(HexWorld*, HexRegionTracker*)>;
    using RegionGeneratorMakers = std::array<RegionGeneratorMaker, STEP_COUNT>;

    // The world's own region generators.
    explicit HexRegionsGenerator(HexWorld* world);
    // Other generators for the five steps, in step order (tests).
    HexRegionsGenerator(HexWorld* world, RegionGeneratorMakers makers);
    virtual ~HexRegionsGenerator() = default;

    // True when all five regions were built and none breaches another.
    bool generateRegions();
    std::set<HexCoord> getRegionsStarts() const { return regionStarts; }
    const std::map<uint64_t, std::string>& getRegionLabels() const { return regionLabels; }

    // Gives the label to every region id of the tracker that has none yet.
    void labelNewRegions(const HexRegionTracker& tracker, const std::string& label);
    // True, after a warning line, at the first walkable cell of a labelled
    // region from which one move (door, ladder, jump or step) reaches a cell
    // of another label. Moves into or out of an exit area that one region
    // handed on to the next are the intended way down and never count.
    bool checkRegionsBreached(const HexRegionTracker& tracker) const;
    // Marks cells as part of an exit area handed on to the next region.
    void addHandedOverExits(const std::set<HexCoord>& area);

    // How far around the start village (in columns) its surface is given
    // creatures, and the nearest column that gets them: the village's own
    // streets and yards stay free of spawners.
    static constexpr int32_t SURFACE_SPAWN_RADIUS = 45;
    static constexpr int32_t SURFACE_SPAWN_CLEARANCE = 12;
    // Gives the terrain's threat map the open ground of the surface around
    // the village: each column's top tile within SURFACE_SPAWN_RADIUS that
    // is walkable and belongs to no region, with its distance from the
    // village as its level. The spawn manager turns the map into the
    // surface's spawners once the world is built, so the grazers stand near
    // the village and the raiders farther out. No random draw is made here:
    // the generation's draws stay as they were.
    void markSurfaceAroundVillage(const HexRegionTracker& tracker, const HexCoord& village) const;

private:
    std::string getLabel(const HexRegionTracker& tracker, const HexCoord& cell) const;

    HexWorld* world; // not owned
    RegionGeneratorMakers makers;
    std::set<HexCoord> regionStarts;             // the start of every region built so far
    std::map<uint64_t, std::string> regionLabels; // region id -> the step that made it
    std::set<HexCoord> handedOverExits;           // every exit area passed from one step to the next
    HexCoord villageStart;                        // the start village's own start (the first region's)
};
