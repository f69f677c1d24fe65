/*
 * Builds a city into existing terrain in stages: it picks a flat site, grows branching roads from
 * it, puts buildings at the road ends, places a fountain and registers the tiles as a region.
 * Roads that can go no further are queued as dead ends, and each dead end's position, direction
 * and last segment length decide which building fits there. The stages communicate through shared
 * tile sets: cityTiles holds what the city occupies, buildingTiles blocks further building, and
 * stairTiles, exitArea and dungeonRoomTiles mark spots that later steps avoid. Checks therefore
 * run before terrain is changed, and furnishing runs after walls, doors and stairs exist.
 */
#include "cities/HexHumanCityGenerator.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "geometry/HexGeometry.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexLootLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/ConnectionRoomGenerator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Every road is this wide on each side of its middle row: three columns in all.
constexpr int ROAD_WIDTH = 1;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCoord2d::HexDirection turn(HexCoord2d::HexDirection direction, int sixths) {
    // Turning back by one sixth is written as 5 so that the sum never goes negative: direction 4
    // turned by 5 gives 9, and 9 % 6 is 3.
    return static_cast<HexCoord2d::HexDirection>((static_cast<int>(direction) + sixths) % 6);
}

HexCoord2d::HexDirection drawDirection() { return static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)); }

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

std::set<HexCoord> raisedArea(const std::set<HexCoord>& area, int32_t levels) {
    std::set<HexCoord> result;
    for (const HexCoord& cell : area) result.insert(raised(cell, levels));
    return result;
}

// The cell and its six neighbours at its height.
std::set<HexCoord> neighbourhood(const HexCoord& cell) {
    return HexRoomGenerator::generateRoomShape(cell, HexCoord2d::HexDirection(0), 1, 1);
}

bool intersects(const std::set<HexCoord>& a, const std::set<HexCoord>& b) {
    // Walking the smaller set and searching the larger keeps the number of lookups low.
    const std::set<HexCoord>& small = a.size() <= b.size() ? a : b;
    const std::set<HexCoord>& large = a.size() <= b.size() ? b : a;
    for (const HexCoord& cell : small) {
        if (large.contains(cell)) return true;
    }
    return false;
}

// The smallest column distance plus height difference from the cell to one
// of the cells; INT_MAX for none.
int getMinDistanceToDoors(const HexCoord& cell, const std::set<HexCoord>& doors) {
    int best = INT_MAX;
    // With no doors the result stays INT_MAX, so callers that ask for a minimum distance pass
    // without a special case.
    for (const HexCoord& door : doors) {
        const int distance = cell.getDistance2d(door) + std::abs(door.z - cell.z);
        if (distance < best) best = distance;
    }
    return best;
}

// The cells along a road segment: 2·d points from `from` towards `to`, the
// target itself excluded, each rounded to its nearest cell at from's height.
std::vector<HexCoord> samplePoints(const HexCoord& from, const HexCoord& to) {
    // Two samples per cell of distance keep the line free of gaps: a distance of 4 gives 8 points,
    // at 0, 0.5 and so on up to 3.5 cells from the start.
    const int n = 2 * HexCoord2d(from.q, from.r).getDistance(HexCoord2d(to.q, to.r));
    std::vector<HexCoord> samples;
    // Both ends in one column means nothing to sample, and returning here avoids dividing by zero
    // below.
    if (n == 0) return samples;
    double q = from.q;
    double r = from.r;
    const double dq = static_cast<double>(to.q - from.q) / n;
    const double dr = static_cast<double>(to.r - from.r) / n;
    for (int i = 0; i < n; ++i) {
        samples.push_back(HexCoord::fromFractionalCoord(q, r, from.z));
        q += dq;
        r += dr;
    }
    return samples;
}

// The branches of a road node: straight on, then the two turns, each kept when
// its draw reaches the depth. The three draws are always made.
std::vector<HexCoord2d::HexDirection> getRandomDirections(HexCoord2d::HexDirection dir, int depth) {
    std::vector<HexCoord2d::HexDirection> dirs;
    // At depth 0 all three branches are kept. Going straight on has two chances in three at depth
    // 1, one in three at depth 2 and none from depth 3; a turn still has one in four at depth 3.
    // At depth 4 no draw is high enough, which ends the recursion in buildRoadsRec.
    if (HexRandom::getUniformInt(0, 2) >= depth) dirs.push_back(dir);
    if (HexRandom::getUniformInt(0, 3) >= depth) dirs.push_back(turn(dir, 1));
    if (HexRandom::getUniformInt(0, 3) >= depth) dirs.push_back(turn(dir, 5));
    return dirs;
}

uint64_t tileId(const std::string& name) { return HexTileLibrary::getInstance()->getTileId(name); }

} // namespace

HexHumanCityGenerator::HexHumanCityGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : world(world), regionTracker(regionTracker) {}

// ---------------------------------------------------------------- layout

bool HexHumanCityGenerator::generateCity() {
    // Set first because buildRoad lays this tile and addFountain later recognises road ground by
    // it.
    groundTileId = tileId("gravel");
    cityLocation = findCityLocation();
    buildCity();
    // Without a fountain the city is not registered as a region, though the tiles already placed
    // stay in the terrain.
    if (!addFountain()) return false;
    fillRegionTracker();
    // At least three buildings are needed, and placeholder buildings count too.
    return buildingCount > 2;
}

HexCoord HexHumanCityGenerator::findCityLocation() {
    HexTerrain* terrain = world->getTerrain();
    const HexCoord2d size = terrain->getSize();
    for (int i = 0; i < 250; ++i) {
        const int32_t q = HexRandom::getUniformInt(0, size.q - 1);
        const int32_t r = HexRandom::getUniformInt(0, size.r - 1);
        // The search starts at level 63 and moves down to the first opaque tile, or to level 0 if
        // the column has none. The area test below then decides whether that spot is usable.
        HexCoord candidate(q, r, 63);
        while (candidate.z > 0 && terrain->getTile(candidate).getProperty(HexTile::OPAQUE) != 1) --candidate.z;
        // Later tries settle for a smaller flat area.
        const int radius = i < 126 ? 3 : 2;
        bool accepted = true;
        for (const HexCoord& cell : HexCoord::generateAreaCoords(radius, candidate)) {
            if (!terrain->checkInBounds(cell) || !terrain->isTileWalkable(cell)) {
                accepted = false;
                break;
            }
        }
        if (accepted) return candidate;
    }
    DiagnosticLine::warning("HexHumanCityGenerator", 211) << "No valid start locations found.";
    // The fallback position has not been through the area test.
    return world->getGlobalCenter();
}

void HexHumanCityGenerator::buildCity() {
    roadStarts.push_back(cityLocation);
    // Each of these kinds is wanted once. buildBuilding tries them in this order before it draws
    // random kinds, and removes each one when it has been built.
    pendingBuildingKinds = {DUNGEON_ENTRANCE, TAVERN, WORKSHOP, MAGIC_TOWER, BARRACKS, HOUSE};
    while (true) {
        while (!roadStarts.empty()) {
            const HexCoord node = roadStarts.front();
            roadStarts.pop_front();
            // A start with no road gets length 0. The ordinary buildings and the tower all need a
            // longer road, so only the dungeon entrance, which ignores the length, can go there.
            if (!buildRoads(node)) deadEnds.push_back({node, drawDirection(), 0});
        }
        if (deadEnds.empty()) return;
        // Extension: grow the road ends until there are enough of them or the
        // attempts run out.
        for (int attempts = 0; deadEnds.size() < 20;) {
            const DeadEndDef end = deadEnds.front();
            deadEnds.pop_front();
            if (!buildRoads(end.pos)) deadEnds.push_back(end);
            if (++attempts > 99) break;
            if (!roadStarts.empty()) break;
            if (deadEnds.empty()) return;
        }
        if (!roadStarts.empty()) continue;
        // Emptying the queue is what lets the outer loop finish: its next pass finds no starts and
        // no dead ends and returns. An end whose building fails is simply left open.
        while (!deadEnds.empty()) {
            const DeadEndDef end = deadEnds.front();
            deadEnds.pop_front();
            buildBuilding(end.pos, end.dir, end.length);
        }
    }
}

bool HexHumanCityGenerator::buildRoads(const HexCoord& start) {
    // The two halves start in opposite directions. At depth 0 each keeps its straight branch and
    // both turns, so together they try all six directions around the start.
    const auto a = drawDirection();
    const int first = buildRoadsRec(start, ROAD_WIDTH, a, 0, 0);
    const int second = buildRoadsRec(start, ROAD_WIDTH, turn(a, 3), 0, 0);
    return first + second > 0;
}

int HexHumanCityGenerator::buildRoadsRec(const HexCoord& node, int width, HexCoord2d::HexDirection dir, int length,
                                         int depth) {
    int built = 0;
    for (HexCoord2d::HexDirection branch : getRandomDirections(dir, depth)) {
        // Two draws of 2 to 4 make segments of 4 to 8 cells, with middle lengths more likely than
        // the extremes.
        const int first = HexRandom::getUniformInt(2, 4);
        const int segment = first + HexRandom::getUniformInt(2, 4);
        const HexCoord target = node + step(branch) * segment;
        // The road is laid before the recursion, so checks for the next segments already see its
        // cells in cityTiles. The count covers this segment and everything built beyond it.
        if (tryBuildRoad(node, target, width)) built += 1 + buildRoadsRec(target, width, branch, segment, depth + 1);
    }
    // A root that built nothing is the caller's business.
    if (length > 0 && built == 0) deadEnds.push_back({node, dir, length});
    return built;
}

bool HexHumanCityGenerator::tryBuildRoad(const HexCoord& from, const HexCoord& to, int width) {
    HexTerrain* terrain = world->getTerrain();
    const std::vector<HexCoord> samples = samplePoints(from, to);
    // The whole strip must be walkable ground, and the level above must not hold a tile that is
    // both opaque and closed to creatures. As every test comes before buildRoad, a refused road
    // leaves the terrain as it was.
    for (const HexCoord& p : samples) {
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(width, HexCoord2d(p.q, p.r))) {
            const HexCoord cell(column.q, column.r, p.z);
            if (terrain->getTile(cell).getProperty(HexTile::WALKABLE) != 1) return false;
            const HexTile above = terrain->getTile(raised(cell, 1));
            if (above.getProperty(HexTile::OPAQUE) == 1 && above.getProperty(HexTile::PASSABLE_CREATURES) != 1) {
                return false;
            }
        }
    }
    std::set<HexCoord> zone;
    for (const HexCoord& p : samples) {
        // With a width of 1 the zone reaches 4 cells from each sample, three beyond the road's
        // edge, which keeps separate roads from running close beside each other.
        for (const HexCoord& cell : HexCoord::generateAreaCoords(2 * width + 2, p)) {
            if (!terrain->checkInBounds(cell)) return false;
            zone.insert(cell);
        }
    }
    // A new road may meet the city only where it leaves from: through city
    // cells connected to its start, and not farther than 5 from it.
    const std::set<HexCoord> near = HexGeometry::getIntersection(zone, cityTiles);
    if (!HexGeometry::erodeFromPoint(near, from).empty()) return false;
    if (!HexGeometry::erodeFromPointWithLimit(near, from, 5).empty()) return false;
    buildRoad(from, to, width);
    return true;
}

void HexHumanCityGenerator::buildRoad(const HexCoord& from, const HexCoord& to, int width) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Samples lie half a cell apart, so their areas overlap and many cells are set twice with the
    // same result. The last sample stops half a cell short of the target, but its surrounding area
    // still covers it.
    for (const HexCoord& p : samplePoints(from, to)) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width, p)) {
            terrain->setTile(cell, groundTileId);
            cityTiles.insert(cell);
            // Three levels of headroom are cleared and claimed for the city along with the ground.
            for (int level = 1; level <= 3; ++level) {
                terrain->setTile(raised(cell, level), air);
                cityTiles.insert(raised(cell, level));
            }
        }
    }
}

bool HexHumanCityGenerator::addFountain() {
    // What remains is road ground and the air above it, since buildRoad puts both into cityTiles.
    // The walkable and ground type tests in the loop sort out the air.
    std::set<HexCoord> candidates = HexGeometry::subtractArea(cityTiles, buildingTiles);
    candidates = HexGeometry::subtractArea(candidates, exitArea);
    candidates = HexGeometry::subtractArea(candidates, dungeonRoomTiles);
    if (candidates.empty()) {
        DiagnosticLine::warning("HexHumanCityGenerator", 1601) << "No road tiles available to place Human City fountain.";
        return false;
    }
    HexTerrain* terrain = world->getTerrain();
    // The tries are limited because a draw may hit air or a spot near a building again and again.
    for (int i = 0; i < 1000; ++i) {
        const HexCoord cell = HexRandom::randFromSet(candidates);
        if (!terrain->isTileWalkable(cell) || terrain->getTile(cell).getTypeId() != groundTileId) continue;
        // Looking 3 cells around keeps the fountain from crowding a building.
        const std::vector<HexCoord> around = HexCoord::generateAreaCoords(3, cell);
        const bool nearBuilding =
            std::any_of(around.begin(), around.end(), [this](const HexCoord& c) { return buildingTiles.contains(c); });
        if (nearBuilding) continue;
        addItemToPos("water_fountain", cell, drawDirection());
        return true;
    }
    DiagnosticLine::warning("HexHumanCityGenerator", 1637) << "Couldn't place Human City fountain.";
    return false;
}

void HexHumanCityGenerator::fillRegionTracker() {
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    // The connection room, registered by its generator, joins the city here;
    // the exit room stays for the next region.
    for (const HexCoord& cell : HexGeometry::subtractArea(cityTiles, exitArea)) regionTracker->addToRegion(cell, id);
}

void HexHumanCityGenerator::addItemToPos(const std::string& itemName, const HexCoord& pos,
                                         HexCoord2d::HexDirection dir) {
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(itemName), true);
    // The id has to be read, and the orientation set, before the item is moved into the world,
    // since the local pointer is empty afterwards. The item joins the world first because the
    // movement handler is given only its id.
    const uint64_t itemId = item->getId();
    item->setProperty(HexItem::ORIENTATION, static_cast<int32_t>(dir));
    world->addItem(std::move(item));
    world->getItemMovementHandler()->addItemToPos(itemId, pos);
    bus->terminate();
}

// ---------------------------------------------------------------- buildings

void HexHumanCityGenerator::buildBuilding(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    // Repeating is worthwhile because each attempt draws a new size and shape. With six kinds
    // pending, attempts 0 to 5 try them in order and attempt 6 is the first random one; after 100
    // failures the road end gets no building.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const bool pending = static_cast<std::size_t>(attempt) < pendingBuildingKinds.size();
        int32_t kind = PLACEHOLDER;
        if (pending) {
            kind = pendingBuildingKinds[static_cast<std::size_t>(attempt)];
        } else {
            const int32_t k = HexRandom::getUniformInt(0, 1000);
            // The draw runs from 0 to 1000: each named kind owns 100 values, and 500 to 1000 give
            // a placeholder. The dungeon entrance is missing here, so it can come only from the
            // pending list.
            kind = k < 100 ? TAVERN : k < 200 ? WORKSHOP : k < 300 ? MAGIC_TOWER : k < 400 ? BARRACKS
                 : k < 500 ? HOUSE : PLACEHOLDER;
        }
        if (buildKind(kind, pos, dir, length)) {
            ++buildingCount;
            // While kinds are pending, the attempt number is also the index into the list, so this
            // removes exactly the kind just built.
            if (pending) pendingBuildingKinds.erase(pendingBuildingKinds.begin() + attempt);
            return;
        }
    }
}

bool HexHumanCityGenerator::buildKind(int32_t kind, const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    switch (kind) {
    case DUNGEON_ENTRANCE: return buildDungeonEntrance(pos, dir, length);
    case TAVERN: return buildTavern(pos, dir, length);
    case WORKSHOP: return buildWorkshop(pos, dir, length);
    case MAGIC_TOWER: return buildMagicTower(pos, dir, length);
    case BARRACKS: return buildBarracks(pos, dir, length);
    // HOUSE has no case of its own and is built here like a placeholder.
    default: return buildPlaceholderBuilding(pos, dir, length);
    }
}

bool HexHumanCityGenerator::buildCommonBuilding(int32_t kind, const HexCoord& pos, HexCoord2d::HexDirection dir,
                                                int length, int minStoreys, int maxStoreys) {
    // The radius comes out at 3 to 6 and the number of centres at 1 to 5. All draws come before
    // the first test, so a refused building uses up as many random numbers for its size as an
    // accepted one.
    const int radiusBase = HexRandom::getUniformInt(3, 4);
    const int radius = radiusBase + HexRandom::getUniformInt(0, 2);
    const int centresBase = HexRandom::getUniformInt(1, 2);
    const int centres = centresBase + HexRandom::getUniformInt(0, 3);
    const int storeys = HexRandom::getUniformInt(minStoreys, maxStoreys);
    // The last road segment must be longer than the radius plus one. Radius 3 needs a length of at
    // least 5 and radius 6 at least 8, so a segment of 4 takes none of these buildings.
    if (radius + 1 >= length) return false;
    const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(pos, dir, radius, centres);
    if (!checkBuildingValid(shape)) return false;
    // The shell comes before the furniture, which relies on finished floors and on the recorded
    // doors and stairs.
    buildBasicBuilding(shape, storeys);
    switch (kind) {
    case TAVERN: furnishTarvern(shape, storeys); break;
    case WORKSHOP: furnishWorkshop(shape, storeys); break;
    case BARRACKS:
        // A count of 0 lets addBedsToRoomFloor work out the number of beds from the floor area.
        for (int storey = 0; storey < storeys; ++storey) addBedsToRoomFloor(shape, storey, 0);
        break;
    default: break;
    }
    return true;
}

bool HexHumanCityGenerator::buildTavern(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    return buildCommonBuilding(TAVERN, pos, dir, length, 2, 3);
}

bool HexHumanCityGenerator::buildWorkshop(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    return buildCommonBuilding(WORKSHOP, pos, dir, length, 1, 3);
}

bool HexHumanCityGenerator::buildBarracks(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    return buildCommonBuilding(BARRACKS, pos, dir, length, 1, 3);
}

bool HexHumanCityGenerator::buildPlaceholderBuilding(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    return buildCommonBuilding(PLACEHOLDER, pos, dir, length, 1, 3);
}

bool HexHumanCityGenerator::buildMagicTower(const HexCoord& pos, HexCoord2d::HexDirection dir, int length) {
    const int radius = 3 + HexRandom::getUniformInt(0, 1);
    const int storeys = HexRandom::getUniformInt(3, 4);
    // The same rule as for common buildings: radius 3 needs a segment of 5 and radius 4 one of 6.
    if (radius + 1 >= length) return false;
    const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(pos, dir, radius, 1);
    if (!checkBuildingValid(shape)) return false;
    buildBasicBuilding(shape, storeys);
    furnishMagicTower(shape, storeys);
    return true;
}

bool HexHumanCityGenerator::checkBuildingValid(const std::set<HexCoord>& shape) {
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : shape) {
        // Road cells may be built over, as only cells of other buildings count as taken.
        if (buildingTiles.contains(cell) || !terrain->checkInBounds(cell)) return false;
    }
    const std::set<HexCoord> touching = HexGeometry::getIntersection(shape, cityTiles);
    if (touching.empty()) return false;
    const HexCoord start = HexRandom::randFromSet(touching);
    // The cells shared with the city must form one connected patch: spreading from any one of them
    // has to reach the rest. This refuses a building that would meet the city in two separate
    // places.
    return HexGeometry::erodeFromPoint(touching, start).empty();
}

void HexHumanCityGenerator::buildBasicBuilding(const std::set<HexCoord>& shape, int storeys) {
    if (shape.empty()) return;
    HexTerrain* terrain = world->getTerrain();
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t air = tiles->getAirTileId();
    const uint64_t wood = tileId("wood");
    // The height is read from one cell, so the shape must be flat.
    const int32_t z0 = shape.begin()->z;
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);

    // The door faces the city: on the wall ring where it meets the city,
    // moved to the middle of that stretch by trimming its ends. A ring that
    // meets no city cell gets no door rather than a draw from nothing.
    std::set<HexCoord> doors;
    // This must happen before the clearing loop below adds the whole shape to cityTiles; after
    // that every wall cell would seem to meet the city and the door could face anywhere.
    std::set<HexCoord> meeting = HexGeometry::getIntersection(border, cityTiles);
    if (!meeting.empty()) {
        // The random cell is kept as the door in case trimming removes the whole stretch.
        HexCoord door = HexRandom::randFromSet(meeting);
        for (int i = 0; i < 10 && meeting.size() > 1; ++i) meeting = HexGeometry::removeAreaOutliers(meeting);
        if (!meeting.empty()) door = *meeting.begin();
        doors.insert(door);
    }

    for (int z = 0; z <= STOREY_HEIGHT * storeys; ++z) {
        for (const HexCoord& cell : shape) {
            terrain->setTile(raised(cell, z), air);
            cityTiles.insert(raised(cell, z));
            buildingTiles.insert(cell);
        }
    }
    // The ground floor over all of the shape, its gaps filled down to solid ground.
    for (int32_t h = z0; h >= 0; --h) {
        bool anySet = false;
        for (const HexCoord& cell : shape) {
            const HexCoord below(cell.q, cell.r, h);
            if (h == z0 || terrain->getTile(below).getProperty(HexTile::OPAQUE) != 1) {
                terrain->setTile(below, wood);
                anySet = true;
            }
        }
        if (h < z0 && !anySet) break;
    }
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, border);
    // Upper floors cover only the inside, because the border cells are filled by the wall loop.
    for (int k = 1; k < storeys; ++k) {
        for (const HexCoord& cell : inner) terrain->setTile(raised(cell, STOREY_HEIGHT * k), wood);
    }

    const uint64_t wall = tileId("red_brick_wall");
    const uint64_t window = tileId("glass_window");
    for (int f = 0; f < storeys; ++f) {
        std::set<HexCoord2d> free = HexGeometry::flattenArea(border);
        // The door's column and its surroundings are taken out on the ground storey so that no
        // window lands in or beside the door.
        if (f == 0 && !doors.empty()) {
            const HexCoord2d doorColumn(doors.begin()->q, doors.begin()->r);
            free = HexGeometry::subtractArea(free, HexGeometry::expandAreaBorder(std::set<HexCoord2d>{doorColumn}));
        }
        // A quarter of the free columns get windows: 18 columns give 4. The number is fixed before
        // the loop while each window also removes its neighbours, so the columns can run out
        // early.
        const std::size_t count = free.size() / 4;
        std::set<HexCoord2d> windows;
        for (std::size_t i = 0; i < count; ++i) {
            if (free.empty()) break;
            const HexCoord2d column = HexRandom::randFromSet(free);
            windows.insert(column);
            // Windows never stand side by side.
            free = HexGeometry::subtractArea(free, HexGeometry::expandAreaBorder(std::set<HexCoord2d>{column}));
        }
        for (int j = 1; j <= STOREY_HEIGHT; ++j) {
            for (const HexCoord& cell : border) {
                // Glass fills the second and third levels above the storey's floor, with wall in
                // the same column below it.
                const bool glass = (j == 2 || j == 3) && windows.contains(HexCoord2d(cell.q, cell.r));
                terrain->setTile(raised(cell, STOREY_HEIGHT * f + j), glass ? window : wall);
            }
        }
    }

    // The roof climbs one level per ring towards the middle.
    const uint64_t roof = tileId("roof_red_tile");
    std::set<HexCoord> remaining = shape;
    // Each round covers the outer ring of what is left and moves one level up. A hexagon of radius
    // 3 takes four rounds, with rings of 18, 12, 6 and 1 cells.
    for (int level = STOREY_HEIGHT * storeys + 1; !remaining.empty(); ++level) {
        const std::set<HexCoord> ring = HexGeometry::getAreaBorder(remaining);
        for (const HexCoord& cell : ring) {
            terrain->setTile(raised(cell, level), roof);
            cityTiles.insert(raised(cell, level));
            buildingTiles.insert(raised(cell, level));
        }
        remaining = HexGeometry::subtractArea(remaining, ring);
    }

    const uint64_t doorTile = tileId("wood_door");
    for (const HexCoord& door : doors) {
        // The walls already fill the door's column, so the door has to replace their lowest three
        // levels afterwards.
        for (int level = 1; level <= 3; ++level) terrain->setTile(raised(door, level), doorTile);
    }
    // Stairs come last because they cut openings into the upper floors laid above and need to know
    // where the door is.
    makeBuildingStairs(shape, storeys, STOREY_HEIGHT, doors, wood);
}

void HexHumanCityGenerator::makeBuildingStairs(const std::set<HexCoord>& shape, int storeys, int storeyHeight,
                                               const std::set<HexCoord>& doors, uint64_t floorTile) {
    if (storeys <= 1) return;
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape));
    // The ring is the row of inner cells along the walls, where the stairs are kept so that the
    // middle of the room stays open.
    const std::set<HexCoord> ring = HexGeometry::getAreaBorder(inner);
    if (ring.empty()) return;
    std::vector<HexCoord> path;
    bool found = false;
    for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
        const HexCoord start = HexRandom::randFromSet(ring);
        auto dir = drawDirection();
        const int mode = HexRandom::getUniformInt(0, 1);
        path.clear();
        // Each attempt begins as a success and a single bad step spoils it. If all 1000 fail, the
        // building is left without stairs.
        found = true;
        HexCoord cur = start;
        for (int i = 0; i < storeyHeight - 1 && found; ++i) {
            if (mode == 0) {
                // A straight flight keeps well away from the door.
                cur = cur + step(dir);
                path.push_back(cur);
                found = ring.contains(cur) && getMinDistanceToDoors(cur, doors) > 2;
            } else {
                // A turning flight hugs the wall; its last step is not tested.
                found = ring.contains(cur) && getMinDistanceToDoors(cur, doors) > 1;
                cur = cur + step(dir);
                dir = turn(dir, 1);
                path.push_back(cur);
            }
        }
    }
    if (!found) return;
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (int f = 0; f + 1 < storeys; ++f) {
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The first tread lies one level above the floor. A flight has one tread fewer than
            // the storey height, so its last tread ends one level below the next floor.
            const HexCoord stair = raised(path[i], f * storeyHeight + 1 + static_cast<int>(i));
            terrain->setTile(stair, floorTile);
            for (int k = 0; k < storeyHeight; ++k) {
                const HexCoord cell = raised(stair, k);
                // The cleared space above each tread passes through the next floor and so makes
                // the stairwell. Above tread i it ends right below the same tread of the next
                // flight, which is why one path can serve every storey.
                if (k > 0) terrain->setTile(cell, air);
                cityTiles.insert(cell);
                buildingTiles.insert(cell);
                // Treads and headroom are recorded so that furnishing can keep away from them.
                stairTiles.insert(cell);
            }
        }
    }
}

// ---------------------------------------------------------------- dungeon entrance

bool HexHumanCityGenerator::buildDungeonEntrance(const HexCoord& pos, HexCoord2d::HexDirection dir, int /*length*/) {
    const int32_t z = pos.z;
    // The shaft: a hexagon of radius 3 from one level above the road down
    // eight levels, one column longer towards dir on its lower half.
    std::set<HexCoord> shaft;
    for (int i = -1; i <= 8; ++i) {
        for (const HexCoord& cell :
             HexRoomGenerator::generateRoomShape(HexCoord(pos.q, pos.r, z - i), dir, 3, i <= 3 ? 1 : 2)) {
            shaft.insert(cell);
        }
    }
    if (!checkBuildingValid(shaft)) return false;
    std::set<HexCoord> reserved;
    // A wider area, radius 5 from road level to four levels above, is tested as well so that the
    // entrance has room around its top.
    for (int j = 0; j <= 4; ++j) {
        for (const HexCoord& cell : HexRoomGenerator::generateRoomShape(HexCoord(pos.q, pos.r, z + j), dir, 5, 1)) {
            reserved.insert(cell);
        }
    }
    if (!checkBuildingValid(reserved)) return false;

    ConnectionRoomGenerator::GenerationInput input;
    // The connection room is asked for at the bottom of the shaft, three steps from its centre in
    // the road's direction.
    input.position = HexCoord(pos.q, pos.r, z - 8) + step(dir) * 3;
    input.direction = dir;
    input.lootId = HexLootLibrary::getInstance()->getLootId("dungeon_temple_I_loot");
    ConnectionRoomGenerator rooms(world, regionTracker);
    const ConnectionRoomGenerator::GenerationOutput result = rooms.generateConnectionRoom(input, cityTiles);
    // The city's tile sets are changed only after this point, so a failed room leaves them as they
    // were for the next kind of building.
    if (!result.success) return false;

    // The exit room goes into cityTiles, where later roads and buildings see it, and into
    // exitArea, which keeps the fountain out and leaves it unregistered for this city.
    exitArea.insert(result.exitRoomCells.begin(), result.exitRoomCells.end());
    cityTiles.insert(result.exitRoomCells.begin(), result.exitRoomCells.end());
    cityTiles.insert(result.roomCells.begin(), result.roomCells.end());
    dungeonRoomTiles.insert(result.roomCells.begin(), result.roomCells.end());
    cityTiles.insert(reserved.begin(), reserved.end());
    buildingTiles.insert(reserved.begin(), reserved.end());

    HexTerrain* terrain = world->getTerrain();
    const uint64_t brick = tileId("brick");
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // The connection room reaching into the shaft keeps its own tiles.
    const std::set<HexCoord> edge = HexGeometry::subtractArea(HexGeometry::getAreaBorder(shaft), result.roomCells);
    shaft = HexGeometry::subtractArea(shaft, result.roomCells);
    for (const HexCoord& cell : shaft) {
        // Brick forms the lid one level above the road, the floor eight levels below it and the
        // side walls; everything else is hollowed out.
        const bool solid = cell.z == z + 1 || cell.z == z - 8 || edge.contains(cell);
        terrain->setTile(cell, solid ? brick : air);
        cityTiles.insert(cell);
        buildingTiles.insert(cell);
    }

    // A hole in the lid over the road end and a stair winding down around it.
    const auto d = drawDirection();
    const HexCoord top = raised(pos, 1);
    terrain->setTile(top, air);
    // The opening is one cell wide on every side of the centre. It is cut after the shaft is
    // filled, since the filling would close it again.
    for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) terrain->setTile(top + step(direction), air);
    HexCoord p = top + step(d);
    // Starting two sixths further on and turning one sixth per step keeps the stair on the ring
    // around the centre: from the cell at d, a step towards d + 2 lands on the cell at d + 1, one
    // level lower.
    auto r = turn(d, 2);
    for (int i = 0; i < 8; ++i) {
        p = p + step(r) + HexCoord(0, 0, -1);
        r = turn(r, 1);
        // Each tread is two bricks thick with four levels of air above. The seventh tread lies
        // under the first, six levels lower: its air ends at z - 2, just below the first tread's
        // lower brick at z - 1.
        for (int k = -1; k <= 4; ++k) terrain->setTile(raised(p, k), k <= 0 ? brick : air);
    }
    return true;
}

// ---------------------------------------------------------------- furnishing

bool HexHumanCityGenerator::isDoorTile(const HexCoord& cell) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    // A tile counts as a door when the library knows another tile it switches to, so the test is
    // not tied to one kind of door.
    return tiles->getDoorSwitchTarget(world->getTerrain()->getTile(cell).getTypeId()) != 0;
}

bool HexHumanCityGenerator::touchesDoorOrStair(const std::set<HexCoord>& cells) {
    for (const HexCoord& cell : cells) {
        if (isDoorTile(cell)) return true;
    }
    return intersects(cells, stairTiles);
}

void HexHumanCityGenerator::addFurnitureToArea(const std::vector<std::string>& itemNames,
                                               const std::set<HexCoord>& area) {
    // Nothing to draw from: every item is left out.
    if (area.empty()) return;
    HexTerrain* terrain = world->getTerrain();
    for (const std::string& name : itemNames) {
        // Each item gets up to 1000 draws and is left out if none fits; the items after it are
        // still tried.
        for (int i = 0; i < 1000; ++i) {
            const HexCoord cell = HexRandom::randFromSet(area);
            // A cell that already holds an item is passed over, so pieces placed here do not share
            // a cell.
            if (!terrain->getTile(cell).getItems().empty()) continue;
            if (touchesDoorOrStair(neighbourhood(cell))) continue;
            addItemToPos(name, cell, drawDirection());
            break;
        }
    }
}

void HexHumanCityGenerator::addBedsToRoomFloor(const std::set<HexCoord>& shape, int storey, int count) {
    // One bed for every 12 cells of the shape, walls included: a hexagon of radius 3 has 37 cells
    // and gets 3. A shape under 12 cells gets none.
    if (count == 0) count = static_cast<int>(shape.size() / 12);
    if (count <= 0) return;
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    const std::set<HexCoord> innerRing = HexGeometry::getAreaBorder(HexGeometry::subtractArea(shape, border));
    if (innerRing.empty()) return;
    HexTerrain* terrain = world->getTerrain();
    std::set<HexCoord> beds;
    int placed = 0;
    // Ten attempts are allowed per wanted bed, so a crowded room may end up with fewer.
    for (int attempts = 0; attempts < 10 * count && placed < count; ++attempts) {
        HexCoord head = HexRandom::randFromSet(innerRing);
        const std::set<HexCoord> walls = HexGeometry::getIntersection(neighbourhood(head), border);
        // A head with no wall beside it has nothing to lean on: the attempt is spent.
        if (walls.empty()) continue;
        const HexCoord wall = HexRandom::randFromSet(walls);
        // The direction points from the wall through the head, so the foot lies one step further
        // into the room.
        const auto dir = HexCoord2d::directionFromHexCoord2d(HexCoord2d(head.q - wall.q, head.r - wall.r));
        // The head is raised only now because the border holds ground level cells, and the wall
        // lookup had to happen at that height.
        head = raised(head, STOREY_HEIGHT * storey);
        const HexCoord foot = head + step(dir);
        // The distance helper is reused with beds in place of doors: both halves must stay more
        // than one cell from every bed already placed.
        if (!beds.empty() && (getMinDistanceToDoors(head, beds) <= 1 || getMinDistanceToDoors(foot, beds) <= 1)) {
            continue;
        }
        const std::set<HexCoord> around = HexGeometry::getUnion(neighbourhood(head), neighbourhood(foot));
        // The level above is tested too, because doors and the first stair tread stand one level
        // above the floor they belong to.
        if (touchesDoorOrStair(HexGeometry::getUnion(around, raisedArea(around, 1)))) continue;
        if (!terrain->isTileWalkable(head) || !terrain->isTileWalkable(foot)) continue;
        beds.insert(head);
        beds.insert(foot);
        ++placed;
        // Both halves are turned back towards the wall, opposite to the direction from head to
        // foot.
        const auto facing = turn(dir, 3);
        addItemToPos("wooden_bed_top", head, facing);
        addItemToPos("wooden_bed_bot", foot, facing);
    }
}

std::set<HexCoord> HexHumanCityGenerator::getStoreyFloors(const std::set<HexCoord>& shape, int storeys) {
    HexTerrain* terrain = world->getTerrain();
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape));
    std::set<HexCoord> floors;
    for (const HexCoord& cell : inner) {
        for (int f = 0; f < storeys; ++f) {
            const HexCoord floor = raised(cell, STOREY_HEIGHT * f);
            // The stairs have already been cut at this point, so the walkable test drops floor
            // cells that became part of a stairwell.
            if (terrain->isTileWalkable(floor)) floors.insert(floor);
        }
    }
    return floors;
}

void HexHumanCityGenerator::furnishTarvern(const std::set<HexCoord>& shape, int storeys) {
    const std::set<HexCoord> core = HexGeometry::getAreaCentroid(shape);
    if (!core.empty()) {
        // The cauldron goes on the ground floor, as the shape's cells lie at that height.
        const HexCoord cell = HexRandom::randFromSet(core);
        addItemToPos("cauldron", cell, drawDirection());
    }
    // Storeys are counted from 0, so the beds go on the floor above the ground floor.
    if (storeys > 1) addBedsToRoomFloor(shape, 1, 0);
}

void HexHumanCityGenerator::furnishWorkshop(const std::set<HexCoord>& shape, int storeys) {
    const std::set<HexCoord> floors = getStoreyFloors(shape, storeys);
    // The work stations are placed before the tools so that they choose from the emptier floors.
    addFurnitureToArea({"workbench", "stone_anvil", "copper_anvil", "furnace"}, floors);
    std::vector<std::string> tools;
    // The counts add up to 20 tools, each placed as a separate item.
    for (const auto& [name, times] : {std::pair<const char*, int>{"stone_hoe", 4}, {"sharp_stone", 4},
                                      {"meat_cleaver", 4}, {"copper_scissors", 4}, {"copper_hatchet", 2},
                                      {"copper_pickaxe", 2}}) {
        tools.insert(tools.end(), static_cast<std::size_t>(times), name);
    }
    addFurnitureToArea(tools, floors);
    if (storeys > 2) addBedsToRoomFloor(shape, 2, 0);
}

void HexHumanCityGenerator::furnishMagicTower(const std::set<HexCoord>& shape, int storeys) {
    const std::set<HexCoord> floors = getStoreyFloors(shape, storeys);
    // The top floor lies storeys - 1 storey heights above the ground, two of them for a tower of
    // three storeys. An empty shape has no first cell to read a height from.
    const int32_t topLevel = shape.empty() ? 0 : shape.begin()->z + STOREY_HEIGHT * (storeys - 1);
    std::set<HexCoord> top;
    for (const HexCoord& cell : floors) {
        if (cell.z == topLevel) top.insert(cell);
    }
    // The table goes first so that bookcases cannot take the top floor's cells before it.
    addFurnitureToArea({"enchanting_table"}, top);
    const int bookcases = HexRandom::getUniformInt(1, 5);
    addFurnitureToArea(std::vector<std::string>(static_cast<std::size_t>(bookcases), "bookcase"), floors);
    if (storeys > 2) {
        // Only the storeys between the ground and the top get a bed: storey 1 in a tower of three,
        // storeys 1 and 2 in a tower of four.
        for (int storey = 1; storey <= storeys - 2; ++storey) addBedsToRoomFloor(shape, storey, 1);
    }
}
