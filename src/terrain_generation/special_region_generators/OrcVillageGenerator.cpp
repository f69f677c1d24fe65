/*
 * Hollows out a large room behind a short corridor and fills it with blueprint buildings. The
 * shape is drawn and tested first, then planBuildings picks sites on the room's floor and gathers
 * their footprints so that later buildings avoid earlier ones. Only a complete plan reaches the
 * writing steps, which must run in order: carve the room, stamp the buildings, register the
 * region, populate. Shapes read from blueprint files are cached at the origin and shared by the
 * size sort and the site search.
 */
#include "terrain_generation/special_region_generators/OrcVillageGenerator.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "saving/HexBlueprintFileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/special_region_generators/SpecialRegionShapeChecks.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::size_t MAX_TOUCH_COLUMNS = 5;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

// Stops at the first shared cell and builds no intersection set, which matters in the site search,
// where it runs for many candidates.
bool meets(const std::set<HexCoord>& cells, const std::set<HexCoord>& other) {
    return std::any_of(cells.begin(), cells.end(), [&other](const HexCoord& cell) { return other.contains(cell); });
}

} // namespace

// The minimums add up to 10 buildings and the maximums to 30. Five groups have room for optional
// buildings: stockpiles, barracks, huts, totems and gardens.
const std::vector<OrcVillageGenerator::BlueprintGroup> OrcVillageGenerator::VILLAGE_BLUEPRINT_GROUPS = {
        {{"orc_throne_room"}, 1, 1},
        {{"orc_city_statue"}, 1, 1},
        {{"orc_forge"}, 1, 1},
        {{"orc_stockpile", "orc_stockpile_2"}, 1, 3},
        {{"orc_barracks_1", "orc_barracks_2"}, 1, 4},
        {{"orc_hut_1", "orc_hut_2", "orc_hut_3", "orc_hut_4", "orc_hut_5"}, 2, 8},
        {{"orc_totem"}, 0, 6},
        {{"orc_garden"}, 1, 4},
        {{"orc_arena"}, 1, 1},
        {{"wicked_hut"}, 1, 1},
};

OrcVillageGenerator::OrcVillageGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : SpecialRoomGenerator(world, regionTracker) {
    radius = 10;
    height = 4;
}

// Every return before buildRoom leaves terrain and tracker as they were. The region is registered
// after planning because the site tests refuse any cell whose neighbourhood already belongs to a
// region, which would include the village's own.
SpecialRegionGenerator::GenerationResult OrcVillageGenerator::generate(GenerationInput input,
                                                                       const std::set<HexCoord>& forbidden) {
    const std::optional<HexCoord> start = findStartPos(input.position, input.direction, forbidden);
    if (!start) {
        return {};
    }
    // With corridorLength 2 the corridor's discs are centred on the start and one step on, and the
    // entry is two steps on. The last disc reaches the entry column, where the room's rim begins,
    // so the two shapes join.
    const HexCoord entry = *start + step(input.direction) * corridorLength;
    const std::set<HexCoord> corridor = createCorridorShape(*start, input.direction);
    const std::set<HexCoord> room = createRoomShape(entry, input.direction);
    const std::set<HexCoord> village = HexGeometry::getUnion(corridor, room);
    const int32_t floorLevel = HexGeometry::getAreaMinHeight(village);
    // The room may not share a cell with the forbidden set at all. The small patch that
    // checkShapeIntersections tolerates can therefore come only from the corridor.
    if (meets(room, forbidden) || !checkShapeIntersections(village, forbidden, NO_DEPTH_LIMIT)) {
        return {};
    }
    const std::optional<std::vector<PlannedBuilding>> plan =
            planBuildings(room, floorLevel, corridor, forbidden, NO_DEPTH_LIMIT);
    if (!plan) {
        return {};
    }
    // Carving comes before stamping, since it writes air and dirt over the whole shape and would
    // erase buildings already placed.
    buildRoom(village, room);
    const std::set<HexCoord> buildings = placePlannedBuildings(*plan);
    // Buildings can reach past the room's edge, so their footprints are added to the region along
    // with the carved shape.
    addToRegionTracker(HexGeometry::getUnion(village, buildings));
    populate(*start, biomeName(), {}, {});
    return {true, {}};
}

std::set<HexCoord> OrcVillageGenerator::createCorridorShape(const HexCoord& start,
                                                            HexCoord2d::HexDirection direction) const {
    std::set<HexCoord> corridor;
    for (int32_t k = 0; k <= height; ++k) {
        const std::set<HexCoord> level = HexRoomGenerator::generateRoomShape(
                HexCoord(start.q, start.r, start.z + k), direction, corridorRadius, corridorLength);
        corridor.insert(level.begin(), level.end());
    }
    return corridor;
}

// A further disc lies 5 to 10 columns from the main centre, so with radius 10 it always overlaps
// the main disc. It may also fall back over the corridor: ten steps against the direction centre
// it on the entry itself. A room that reaches the calling cave this way is refused in generate.
std::set<HexCoord> OrcVillageGenerator::createRoomShape(const HexCoord& entry, HexCoord2d::HexDirection direction) {
    const HexCoord mainCentre = entry + step(direction) * radius;
    std::vector<HexCoord> centres = {mainCentre};
    for (int32_t i = 1; i < discCount; ++i) {
        const HexCoord2d::HexDirection towards = HexCoord2d::DIRECTIONS[HexRandom::getUniformInt(0, 5)];
        const int32_t distance = HexRandom::getUniformInt(radius / 2, radius);
        centres.push_back(mainCentre + step(towards) * distance);
    }
    std::set<HexCoord> room;
    for (const HexCoord& centre : centres) {
        for (int32_t k = 0; k <= height; ++k) {
            const std::set<HexCoord> disc = HexRoomGenerator::generateRoomShape(
                    HexCoord(centre.q, centre.r, centre.z + k), direction, radius, 1);
            room.insert(disc.begin(), disc.end());
        }
    }
    return room;
}

bool OrcVillageGenerator::checkShapeIntersections(const std::set<HexCoord>& shape,
                                                  const std::set<HexCoord>& forbidden, int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    return isAtOrAbove(shape, minHeight) && isCoveredByRock(world->getTerrain(), shape) &&
           isSmallConnectedPatch(HexGeometry::getIntersection(shape, forbidden), MAX_TOUCH_COLUMNS) &&
           HexRoomGenerator::isAreaInBounds(shape, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(HexGeometry::expandAreaBorder(shape)).empty();
}

// Required buildings are all placed before any optional one, so optional ones cannot use up their
// space. Failing one required building gives up the whole plan, while failing an optional one only
// ends its group.
std::optional<std::vector<OrcVillageGenerator::PlannedBuilding>>
OrcVillageGenerator::planBuildings(const std::set<HexCoord>& room, int32_t floorLevel,
                                   const std::set<HexCoord>& corridor, const std::set<HexCoord>& forbidden,
                                   int32_t minHeight) {
    const std::vector<HexCoord> anchors = getBlueprintAnchors(room, floorLevel);
    // The site search draws an index from 0 to size - 1, so it needs at least one anchor.
    if (anchors.empty()) {
        return std::nullopt;
    }
    const std::vector<BlueprintGroup> groups = sortGroupsBySize(VILLAGE_BLUEPRINT_GROUPS);
    // Counts follow the sorted groups, not the order of the static table.
    std::vector<int32_t> counts(groups.size(), 0);
    std::set<HexCoord> plannedCells;
    std::vector<PlannedBuilding> plan;
    // Adds the footprint to plannedCells before the building is moved into the plan; the next
    // search needs those cells to keep buildings from overlapping.
    const auto tryGroup = [&](std::size_t index) {
        std::optional<PlannedBuilding> building =
                planOneBuilding(groups[index], anchors, floorLevel, corridor, forbidden, plannedCells, minHeight);
        if (!building) {
            return false;
        }
        plannedCells.insert(building->footprint.begin(), building->footprint.end());
        plan.push_back(std::move(*building));
        ++counts[index];
        return true;
    };

    for (std::size_t i = 0; i < groups.size(); ++i) {
        while (counts[i] < groups[i].minCount) {
            if (!tryGroup(i)) {
                return std::nullopt;
            }
        }
    }

    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (counts[i] < groups[i].maxCount) {
            candidates.push_back(i);
        }
    }
    // Each pass either adds a building or removes a group, so the loop ends. The draw is between
    // groups, whatever number of buildings each may still take.
    while (!candidates.empty()) {
        const auto j = static_cast<std::size_t>(HexRandom::getUniformInt(0, static_cast<int32_t>(candidates.size()) - 1));
        const std::size_t index = candidates[j];
        // The count is read after tryGroup has raised it, so a group leaves as soon as it is full.
        // A group whose search fails leaves for good, as the space only gets tighter.
        if (!tryGroup(index) || counts[index] >= groups[index].maxCount) {
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    return plan;
}

// Large blueprints go first while the floor is still empty. A group counts with its largest
// blueprint, measured in cells at rotation 0; one whose blueprints are all missing gets size 0 and
// sorts last.
std::vector<OrcVillageGenerator::BlueprintGroup>
OrcVillageGenerator::sortGroupsBySize(const std::vector<BlueprintGroup>& groups) const {
    std::map<std::string, std::size_t> sizes;
    for (const BlueprintGroup& group : groups) {
        std::size_t largest = 0;
        for (const std::string& name : group.blueprints) {
            largest = std::max(largest, placementShape(name, HexCoord(0, 0, 0), 0).size());
        }
        sizes[describeGroup(group)] = largest;
    }
    std::vector<BlueprintGroup> sorted = groups;
    std::stable_sort(sorted.begin(), sorted.end(), [&sizes](const BlueprintGroup& a, const BlueprintGroup& b) {
        return sizes.at(describeGroup(a)) > sizes.at(describeGroup(b));
    });
    return sorted;
}

std::set<HexCoord> OrcVillageGenerator::placementShape(const std::string& name, const HexCoord& anchor,
                                                      int32_t rotation) const {
    const std::pair<std::string, int32_t> key(name, rotation);
    auto cached = shapesAtOrigin.find(key);
    if (cached == shapesAtOrigin.end()) {
        const HexBlueprintFileHandler blueprint(world->getArgc(), world->getArgv(), name);
        std::set<HexCoord> shape = blueprint.getPlacementShape(HexCoord(0, 0, 0), rotation);
        // An empty shape is returned without being cached, and callers take it as a missing
        // blueprint.
        if (shape.empty()) {
            return shape;
        }
        cached = shapesAtOrigin.emplace(key, std::move(shape)).first;
    }
    // A placement is the shape at the origin moved onto the anchor.
    std::set<HexCoord> shape;
    // Moving every cell by the same offset keeps their order, so the hint at the end makes each
    // insertion cheap. A wrong hint would cost time, not correctness.
    for (const HexCoord& cell : cached->second) {
        shape.insert(shape.end(), cell + anchor);
    }
    return shape;
}

// Every attempt draws blueprint, anchor and rotation anew, in that order, so changing the order or
// number of draws changes the villages a seed produces.
std::optional<OrcVillageGenerator::PlannedBuilding>
OrcVillageGenerator::planOneBuilding(const BlueprintGroup& group, const std::vector<HexCoord>& anchors,
                                     int32_t floorLevel, const std::set<HexCoord>& corridor,
                                     const std::set<HexCoord>& forbidden, const std::set<HexCoord>& plannedCells,
                                     int32_t minHeight) const {
    for (int32_t attempt = 0; attempt < PLACEMENT_ATTEMPTS; ++attempt) {
        const std::string& name =
                group.blueprints[static_cast<std::size_t>(
                        HexRandom::getUniformInt(0, static_cast<int32_t>(group.blueprints.size()) - 1))];
        const HexCoord& anchor = anchors[static_cast<std::size_t>(
                HexRandom::getUniformInt(0, static_cast<int32_t>(anchors.size()) - 1))];
        const int32_t rotation = HexRandom::getUniformInt(0, 5);

        const std::set<HexCoord> shape = placementShape(name, anchor, rotation);
        // One unusable blueprint ends the search even if the group has others. For a required
        // group this refuses the village, for an optional one it drops the group.
        if (shape.empty()) {
            DiagnosticLine::warning("OrcVillageGenerator", __LINE__)
                    << "Village blueprint " << name << " is empty or missing";
            return std::nullopt;
        }
        std::set<HexCoord> headroom = createHeadroom(shape, floorLevel);
        // The union is built before headroom is moved into the result below.
        std::set<HexCoord> footprint = HexGeometry::getUnion(shape, headroom);
        if (checkBlueprintShape(footprint, corridor, forbidden, plannedCells, minHeight) == SiteCheck::placed) {
            return PlannedBuilding{name, anchor, rotation, std::move(headroom), std::move(footprint)};
        }
    }
    return std::nullopt;
}

// With the floor at level 10 and height 4, a column whose highest cell is at 12 gets headroom at
// 13 and 14, and one reaching 14 or more gets none. Only columns of the shape are cleared,
// including those that lie outside the room, where rock would otherwise remain above the building.
std::set<HexCoord> OrcVillageGenerator::createHeadroom(const std::set<HexCoord>& shape, int32_t floorLevel) const {
    std::map<HexCoord2d, int32_t> highest;
    for (const HexCoord& cell : shape) {
        auto [top, inserted] = highest.emplace(HexCoord2d(cell.q, cell.r), cell.z);
        if (!inserted) {
            top->second = std::max(top->second, cell.z);
        }
    }
    std::set<HexCoord> headroom;
    for (const auto& [column, top] : highest) {
        for (int32_t z = top + 1; z <= floorLevel + height; ++z) {
            headroom.insert(HexCoord(column.q, column.r, z));
        }
    }
    return headroom;
}

// Depth, cover and bounds are tested again here because an anchor inside the room does not keep
// the whole building inside it. The first failed test names the result, but planOneBuilding only
// asks whether it is placed.
OrcVillageGenerator::SiteCheck OrcVillageGenerator::checkBlueprintShape(const std::set<HexCoord>& footprint,
                                                                        const std::set<HexCoord>& corridor,
                                                                        const std::set<HexCoord>& forbidden,
                                                                        const std::set<HexCoord>& plannedCells,
                                                                        int32_t minHeight) const {
    using namespace SpecialRegionShapeChecks;
    if (!isAtOrAbove(footprint, minHeight)) {
        return SiteCheck::depth_limit;
    }
    if (!isCoveredByRock(world->getTerrain(), footprint)) {
        return SiteCheck::surface_breach;
    }
    // The rim is the footprint plus its same-level neighbours. Testing it against corridor and
    // calling cave keeps at least one column between them and a building.
    const std::set<HexCoord> rim = HexGeometry::expandAreaBorder(footprint);
    if (!HexRoomGenerator::isAreaInBounds(rim, world->getTerrain())) {
        return SiteCheck::out_of_bounds;
    }
    if (meets(rim, corridor)) {
        return SiteCheck::blocked_corridor;
    }
    if (meets(rim, forbidden)) {
        return SiteCheck::blocked_parent_cave;
    }
    // Here the footprint is tested without its rim, so buildings may stand side by side but never
    // share a cell.
    if (meets(footprint, plannedCells)) {
        return SiteCheck::blocked_other_building;
    }
    if (!regionTracker->getRegionsIntersection(rim).empty()) {
        return SiteCheck::other_region;
    }
    return SiteCheck::placed;
}

// The floor is the lowest level of the whole shape, so villageShape must include that level.
void OrcVillageGenerator::buildRoom(const std::set<HexCoord>& villageShape, const std::set<HexCoord>& room) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t air = tiles->getAirTileId();
    const uint64_t dirt = tiles->getDirtTileId();
    const int32_t floorLevel = HexGeometry::getAreaMinHeight(villageShape);
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : villageShape) {
        if (cell.z != floorLevel) {
            terrain->setTile(cell, air);
        }
    }
    // Where corridor and room overlap, the floor turns to dirt as well, because this loop goes by
    // the room's cells.
    for (const HexCoord& cell : room) {
        if (cell.z == floorLevel) {
            terrain->setTile(cell, dirt);
        }
    }
}

// Footprints in the plan do not overlap, so neither a blueprint nor its headroom overwrites
// another building, whatever the order.
std::set<HexCoord> OrcVillageGenerator::placePlannedBuildings(const std::vector<PlannedBuilding>& plan) {
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    HexTerrain* terrain = world->getTerrain();
    std::set<HexCoord> footprints;
    for (const PlannedBuilding& building : plan) {
        const HexBlueprintFileHandler blueprint(world->getArgc(), world->getArgv(), building.blueprintName);
        blueprint.placeBlueprint(world, building.anchor, building.rotation);
        for (const HexCoord& cell : building.headroom) {
            terrain->setTile(cell, air);
        }
        footprints.insert(building.footprint.begin(), building.footprint.end());
    }
    return footprints;
}

// The order of the set makes the list the same for the same room, so a drawn index picks the same
// cell again.
std::vector<HexCoord> OrcVillageGenerator::getBlueprintAnchors(const std::set<HexCoord>& room, int32_t floorLevel) {
    std::vector<HexCoord> anchors;
    for (const HexCoord& cell : room) {
        if (cell.z == floorLevel) {
            anchors.push_back(cell);
        }
    }
    return anchors;
}

// The result serves as the key for group sizes in the sort, so groups need different name lists;
// the stockpiles give "orc_stockpile|orc_stockpile_2".
std::string OrcVillageGenerator::describeGroup(const BlueprintGroup& group) {
    std::string description;
    for (std::size_t i = 0; i < group.blueprints.size(); ++i) {
        description += (i == 0 ? "" : "|") + group.blueprints[i];
    }
    return description;
}
