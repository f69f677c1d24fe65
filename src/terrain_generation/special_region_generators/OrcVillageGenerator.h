// The orc village that ends the deep caves: a large flat cave room of four
// overlapping discs, reached through a short corridor, filled with buildings
// stamped from blueprint files and then populated like any other region.
// The deep caves register one instance as their end region and call generate
// at high-threat cells until a village stands.
//
// The whole village is planned before anything is carved: the blueprint
// groups, largest first, are given their required buildings, then optional
// ones at random, every building tried at random floor cells and rotations
// against the site tests. A village that cannot be planned writes nothing,
// takes no region id and leaves only its random draws spent. Main thread
// only, during world generation.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class OrcVillageGenerator : public SpecialRoomGenerator {
public:
    // One kind of building: each building of the group is one of the named
    // blueprints, drawn at random.
    struct BlueprintGroup {
        std::vector<std::string> blueprints;
        int32_t minCount = 0; // buildings the village must hold
        int32_t maxCount = 0; // buildings the village may hold
    };
    // A building accepted by the planner, built once the whole village is planned.
    struct PlannedBuilding {
        std::string blueprintName;
        HexCoord anchor;          // the floor cell the blueprint's origin is placed on
        int32_t rotation = 0;     // sixth-turns, 0 to 5
        std::set<HexCoord> headroom;  // cleared to air above the building up to the room's top
        std::set<HexCoord> footprint; // the placed cells together with the headroom
    };
    // The outcome of the site tests; only placed accepts a site.
    enum class SiteCheck {
        placed,
        depth_limit,
        surface_breach,
        out_of_bounds,
        blocked_corridor,
        blocked_parent_cave,
        blocked_other_building,
        other_region
    };

    // The village's buildings, in table order (the planner sorts a copy).
    static const std::vector<BlueprintGroup> VILLAGE_BLUEPRINT_GROUPS;
    // The village lies at the bottom of the world: no depth limit.
    static constexpr int32_t NO_DEPTH_LIMIT = std::numeric_limits<int32_t>::min();
    static constexpr int32_t PLACEMENT_ATTEMPTS = 200;

    OrcVillageGenerator(HexWorld* world, HexRegionTracker* regionTracker);

    // Success with an empty exit area: nothing continues from the village.
    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;

    // ---- The steps, public for the tests.
    // Discs of corridorRadius around the start column and the next
    // corridorLength - 1 columns along the direction, floor plus height levels.
    std::set<HexCoord> createCorridorShape(const HexCoord& start, HexCoord2d::HexDirection direction) const;
    // The main disc radius columns beyond the entry and three more around it
    // at a drawn direction and distance (six draws), floor plus height levels.
    std::set<HexCoord> createRoomShape(const HexCoord& entry, HexCoord2d::HexDirection direction);
    // Depth, cover, touch (one connected patch of at most five columns),
    // bounds, and no region on the shape or its same-level neighbours.
    bool checkShapeIntersections(const std::set<HexCoord>& shape, const std::set<HexCoord>& forbidden,
                                 int32_t minHeight) const;
    // Every building of the village, in the order planned; none when a
    // required building found no site.
    std::optional<std::vector<PlannedBuilding>> planBuildings(const std::set<HexCoord>& room, int32_t floorLevel,
                                                              const std::set<HexCoord>& corridor,
                                                              const std::set<HexCoord>& forbidden, int32_t minHeight);
    // The groups, largest blueprint first; groups of equal size keep their order.
    std::vector<BlueprintGroup> sortGroupsBySize(const std::vector<BlueprintGroup>& groups) const;
    // Up to PLACEMENT_ATTEMPTS random sites for one building of the group;
    // none at once for an empty or missing blueprint.
    std::optional<PlannedBuilding> planOneBuilding(const BlueprintGroup& group, const std::vector<HexCoord>& anchors,
                                                   int32_t floorLevel, const std::set<HexCoord>& corridor,
                                                   const std::set<HexCoord>& forbidden,
                                                   const std::set<HexCoord>& plannedCells, int32_t minHeight) const;
    // Above the shape's highest cell of each column, up to floor + height.
    std::set<HexCoord> createHeadroom(const std::set<HexCoord>& shape, int32_t floorLevel) const;
    SiteCheck checkBlueprintShape(const std::set<HexCoord>& footprint, const std::set<HexCoord>& corridor,
                                  const std::set<HexCoord>& forbidden, const std::set<HexCoord>& plannedCells,
                                  int32_t minHeight) const;
    // Air above the floor of the whole shape, dirt on the room's floor; the
    // corridor keeps its floor.
    void buildRoom(const std::set<HexCoord>& villageShape, const std::set<HexCoord>& room);
    // Builds the plan; returns the union of the footprints.
    std::set<HexCoord> placePlannedBuildings(const std::vector<PlannedBuilding>& plan);

    // The room's cells on the floor level, in order.
    static std::vector<HexCoord> getBlueprintAnchors(const std::set<HexCoord>& room, int32_t floorLevel);
    // The names joined by "|".
    static std::string describeGroup(const BlueprintGroup& group);

    int32_t getCorridorLength() const { return corridorLength; }

protected:
    void furnish(const std::set<HexCoord>&, const HexCoord&, std::vector<HexCoord>&) override {}
    std::string biomeName() const override { return "orc_village"; }

private:
    // The cells the blueprint would cover placed on anchor with rotation.
    // Sites are tried many times over, so the file is read once per
    // blueprint and rotation; a missing or empty blueprint is read (and
    // warned about) at every call, as it would be without the cache.
    std::set<HexCoord> placementShape(const std::string& name, const HexCoord& anchor, int32_t rotation) const;

    mutable std::map<std::pair<std::string, int32_t>, std::set<HexCoord>> shapesAtOrigin; // by (name, rotation)
    int32_t discCount = 4;      // discs of the room: the main disc and three more
    int32_t corridorRadius = 1; // columns of the corridor's discs
    int32_t corridorLength = 2; // corridor discs, and steps from the start to the room's entry
};
