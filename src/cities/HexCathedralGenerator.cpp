/*
 * Digs a maze of corridors and rooms into the terrain from an entrance area, then furnishes the
 * rooms. Corridors leave dead ends, dead ends become rooms, and stairs, spirals and ladders queue
 * new corridor starts on another level until the queues run dry. structureTiles marks the cells of
 * the maze, roomTiles what new rooms must not touch, and protectedTiles the ladders, steps and
 * shafts that corridor digging leaves alone. Random draws share one generator, so reordering them
 * changes a seed's layout. generateDungeon reports an exit only if size, key furnishings and
 * connection room are all there.
 */
#include "cities/HexCathedralGenerator.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "geometry/HexGeometry.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexLootLibrary.h"
#include "pathfinding/WaypointGenerator.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/ConnectionRoomGenerator.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// How many random corridor starts the growth loop may add, and how many
// tries each one has.
constexpr int32_t RANDOM_START_LIMIT = 1000;
constexpr int32_t RANDOM_START_ATTEMPTS = 10000;
// Tries at one dead end before buildRoom files it among the leftovers.
constexpr int32_t ROOM_ATTEMPTS = 100;
// Random cells tried for one piece of furniture before addFurnitureToArea gives up on it.
constexpr int32_t FURNITURE_ATTEMPTS = 1000;
// The highest level at which isDigClear looks for cover; a column of air up to here counts as
// open.
constexpr int32_t TOP_LEVEL = 63;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCoord2d::HexDirection turn(HexCoord2d::HexDirection direction, int32_t sixths) {
    // Counts in sixths of a full turn and wraps both ways, as the remainder of a negative sum is
    // negative in C++: direction 1 turned by -3 gives -2, then 4. Turns of 1 and 5 give the two
    // neighbouring directions, 3 the opposite one.
    return static_cast<HexCoord2d::HexDirection>(((static_cast<int32_t>(direction) + sixths) % 6 + 6) % 6);
}

HexCoord2d::HexDirection drawDirection() { return static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5)); }

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

HexCoord atHeight(const HexCoord2d& column, int32_t z) { return HexCoord(column.q, column.r, z); }

// The cell and its six neighbours at its height.
std::set<HexCoord> disc(const HexCoord& cell) {
    return HexRoomGenerator::generateRoomShape(cell, HexCoord2d::HexDirection(0), 1, 1);
}

std::set<HexCoord> roomShape(const HexCathedralGenerator::RoomDef& room) {
    return HexRoomGenerator::generateRoomShape(room.pos, room.dir, room.radius, room.length);
}

// The shape without its border ring, twice: the floor clear of the walls
// and of the cells along them.
std::set<HexCoord> peelTwice(const std::set<HexCoord>& shape) {
    const std::set<HexCoord> once = HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape));
    return HexGeometry::subtractArea(once, HexGeometry::getAreaBorder(once));
}

bool isDoor(HexTerrain* terrain, const HexCoord& cell) {
    // A door is known by having another tile to switch to, with 0 for none, so this is not tied to
    // the door tile used by this generator.
    return HexTileLibrary::getInstance()->getDoorSwitchTarget(terrain->getTile(cell).getTypeId()) != 0;
}

bool isFree(HexTerrain* terrain, const HexCoord& cell) { return terrain->getTile(cell).getItems().empty(); }

// The cells of the set at which the cell or the one above is a door.
std::set<HexCoord> getDoors(const std::set<HexCoord>& cells, HexTerrain* terrain) {
    std::set<HexCoord> doors;
    for (const HexCoord& cell : cells) {
        // A room's border set lies at floor level while buildBasicRoom puts the door in from one
        // level higher, so the cell above has to be tested too.
        if (isDoor(terrain, cell) || isDoor(terrain, raised(cell, 1))) {
            doors.insert(doors.end(), cell);
        }
    }
    return doors;
}

// The cell reached by walking from the start in the direction while the cells
// are in the set, stepped back once: the set's last cell on that line.
HexCoord walkToRim(const std::set<HexCoord>& cells, const HexCoord& start, HexCoord2d::HexDirection direction) {
    // The start has to be in the set. From outside it the loop does not run, and the result is the
    // cell one step behind the start.
    HexCoord cell = start;
    while (cells.count(cell) != 0) {
        cell = cell + step(direction);
    }
    return cell - step(direction);
}

// Offers the two directions one sixth to either side, never straight on, so corridors zigzag and
// fork. Each side passes its own draw of 0 to 3 against the depth: certain at depth 0, then 3 in
// 4, 1 in 2 and 1 in 4. At depth 4 neither can pass, which ends the recursion of
// buildCorridorsRec.
std::vector<HexCoord2d::HexDirection> getRandomDirections(HexCoord2d::HexDirection dir, int32_t depth) {
    std::vector<HexCoord2d::HexDirection> directions;
    if (HexRandom::getUniformInt(0, 3) >= depth) {
        directions.push_back(turn(dir, 1));
    }
    if (HexRandom::getUniformInt(0, 3) >= depth) {
        directions.push_back(turn(dir, 5));
    }
    return directions;
}

} // namespace

HexCathedralGenerator::HexCathedralGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : world(world), regionTracker(regionTracker) {
    // The tile ids are looked up once, so the tile library has to be loaded before a generator is
    // made.
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    floorTileId = tiles->getTileId("wood");
    wallTileId = tiles->getTileId("dark_brick_wall");
    doorTileId = tiles->getTileId("wood_door");
}

// ---------------------------------------------------------------------------
// Flow and bookkeeping

std::vector<std::set<HexCoord>> HexCathedralGenerator::generateDungeon(std::vector<std::set<HexCoord>> exitAreas,
                                                                       int32_t minimumHeight) {
    // Nothing else is reset here: a second call on the same object would go on from the tiles,
    // rooms and flags of the first.
    minHeight = minimumHeight;
    // The given areas count as structure from the start, so the first corridors can grow out of
    // them.
    for (const std::set<HexCoord>& area : exitAreas) {
        structureTiles.insert(area.begin(), area.end());
    }
    try {
        if (!exitAreas.empty()) {
            HexTerrain* terrain = world->getTerrain();
            // The entrance is the first walkable cell in the centre of the first area. If there is
            // none, nothing is dug and no altar, anvil or connection is placed.
            for (const HexCoord& cell : HexGeometry::getAreaCentroid(exitAreas.front())) {
                if (terrain->isTileWalkable(cell)) {
                    refEntrance = cell;
                    buildCatacombs(refEntrance);
                    break;
                }
            }
        }
    } catch (const std::runtime_error& error) {
        // A layout that cannot be completed fails this world like any other
        // failed region; world creation then tries the next seed.
        DiagnosticLine::warning("HexCathedralGenerator", __LINE__) << error.what();
        // Cells dug before the failure stay in the terrain; the region entries and the dead-end
        // loot are skipped.
        return {};
    }
    fillRegionTracker();
    std::vector<HexCoord> deadEndCells;
    {
        WaypointGenerator waypoints(world, &regionTracker->getCrawlCache());
        deadEndCells = waypoints.calculateDeadEnds({refEntrance});
    }
    addDeadEndLoot(deadEndCells, HexBiomeLibrary::getInstance()->getBiomeId("dark_cathedral"));

    // Each of these can be missing after a run without an error, for instance when there were too
    // few rooms to get every fixed type or no floor was free for an altar. The empty result tells
    // the caller that there is no exit to build on.
    if (structureTiles.size() >= barnSizeThreshold && cathedralAltarPlaced && summoningAltarPlaced &&
        tantalumAnvilPlaced && dungeonConnectionBuilt) {
        return {exitTiles};
    }
    return {};
}

void HexCathedralGenerator::buildCatacombs(const HexCoord& entrance) {
    // The loop goes through all six directions whatever the draw; the draw settles which comes
    // first. Each start is the last structure cell on its line from the entrance.
    HexCoord2d::HexDirection direction = drawDirection();
    for (int32_t i = 0; i < 6; ++i) {
        direction = turn(direction, 1);
        corridorStarts.push_back(walkToRim(structureTiles, entrance, direction));
    }

    int32_t randomStarts = 0;
    // Corridors come before rooms: the starts are used up first, and their dead ends are then
    // turned into rooms. A room with stairs, a spiral or a ladder queues starts on its other
    // level, which sends the loop round again before a random start is considered.
    while (true) {
        while (!corridorStarts.empty()) {
            const HexCoord start = corridorStarts.front();
            corridorStarts.pop_front();
            buildCorridors(start, corridorHeight);
        }
        while (!deadEnds.empty()) {
            const DeadEndDef deadEnd = deadEnds.front();
            deadEnds.pop_front();
            buildRoom(deadEnd.pos, deadEnd.dir, deadEnd.length);
        }
        if (!corridorStarts.empty()) {
            continue;
        }
        // Growth goes on until the structure is large enough and has its barn, or until the random
        // starts are used up. In the second case the structure may stay too small, and
        // generateDungeon then returns no exit.
        const bool grown = structureTiles.size() >= barnSizeThreshold && barnBuilt;
        if (randomStarts < RANDOM_START_LIMIT && !grown) {
            corridorStarts.push_back(getRandomCorridorPos());
            ++randomStarts;
            continue;
        }
        break;
    }

    // These are the dead ends where no room would fit. They wait until growth has ended, so that
    // they can be linked to corridors dug after them.
    while (!leftoverDeadEnds.empty()) {
        const DeadEndDef deadEnd = leftoverDeadEnds.front();
        leftoverDeadEnds.pop_front();
        buildConnectingCorridor(deadEnd.pos, deadEnd.dir, deadEnd.length);
    }
    buildDungeonConnection(entrance);
    // The crawl walks the finished terrain, so it follows all the digging, and buildRooms sorts by
    // the levels it stores, so it comes before that.
    calculateThreatLevels(entrance);
    buildRooms();
}

HexCoord HexCathedralGenerator::getRandomCorridorPos() {
    HexTerrain* terrain = world->getTerrain();
    if (structureTiles.empty()) {
        HexRandom::randFromSet(structureTiles); // raises the empty-set error
    }
    // The same draw as picking from the ordered set, without walking it up
    // to the drawn index on each of the thousands of attempts a crowded
    // structure can take.
    const auto last = static_cast<int32_t>(structureTiles.size()) - 1;
    for (int32_t attempt = 0; attempt < RANDOM_START_ATTEMPTS; ++attempt) {
        // Drawn by index from the ordered cells; the upper bound is inclusive, hence the size less
        // one.
        const HexCoord pos = structureTiles.cellAt(static_cast<std::size_t>(HexRandom::getUniformInt(0, last)));
        bool blocked = false;
        // The whole shape of radius 3 around the cell has to be in bounds and free of room cells,
        // which keeps new corridors from starting in or right beside a room.
        for (const HexCoord& cell : HexRoomGenerator::generateRoomShape(pos, HexCoord2d::HexDirection(0), 3, 1)) {
            if (roomTiles.count(cell) != 0 || !terrain->checkInBounds(cell)) {
                blocked = true;
                break;
            }
        }
        if (!blocked && terrain->isTileWalkable(pos)) {
            return pos;
        }
    }
    return HexCoord();
}

void HexCathedralGenerator::buildDungeonConnection(const HexCoord& entrance) {
    // The candidates are shuffled and tried in turn, each walked to the rim in a random direction,
    // until one room fits. If none does, dungeonConnectionBuilt stays false and generateDungeon
    // returns no exit.
    std::vector<HexCoord> candidates =
            HexThreatLevelCrawler::getHighThreatPositions(world, entrance, structureTiles, 75.0);
    HexRandom::shuffle(candidates.begin(), candidates.end());
    for (const HexCoord& candidate : candidates) {
        const HexCoord2d::HexDirection direction = drawDirection();
        if (buildDungeonConnectionRoom(walkToRim(structureTiles, candidate, direction), direction)) {
            return;
        }
    }
}

bool HexCathedralGenerator::buildDungeonConnectionRoom(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    if (dungeonConnectionBuilt) {
        return false;
    }
    // The room itself is looked for first, so no connection is generated where there is no space
    // for the room leading to it.
    const std::set<HexCoord> shape = findRoomShape(pos, 3, 1, dir, false, 19);
    if (shape.empty()) {
        return false;
    }
    ConnectionRoomGenerator::GenerationInput input;
    input.position = pos + step(dir) * 2;
    input.direction = dir;
    input.lootId = HexLootLibrary::getInstance()->getLootId("dungeon_temple_II_loot");
    ConnectionRoomGenerator connection(world, regionTracker);
    const ConnectionRoomGenerator::GenerationOutput output = connection.generateConnectionRoom(input, structureTiles);
    if (output.success) {
        // The cells go into exitTiles so that fillRegionTracker leaves them out of the region.
        // They join structureTiles before buildBasicRoom runs, because with door 0 it keeps border
        // cells of the structure open; entered later, the way through could be walled up.
        exitTiles.insert(output.exitRoomCells.begin(), output.exitRoomCells.end());
        structureTiles.insert(output.exitRoomCells.begin(), output.exitRoomCells.end());
        roomTiles.insert(output.exitRoomCells.begin(), output.exitRoomCells.end());
        buildBasicRoom(shape, floorTileId, wallTileId, 0);
        dungeonConnectionBuilt = true;
    }
    return output.success;
}

void HexCathedralGenerator::calculateThreatLevels(const HexCoord& entrance) {
    HexThreatLevelCrawler::Params params;
    params.start = entrance;
    params.height = 1;
    params.stepHeight = 2;
    params.jumpHeight = 6;
    params.useJump = true;
    params.useLadders = true;
    params.useDoors = true;
    params.maxPositions = HexThreatLevelCrawler::NO_POSITION_LIMIT;
    const HexThreatLevelCrawler::ThreatLevels crawled = HexThreatLevelCrawler::calculateThreatLevels(world, params);
    maxThreatLevel = crawled.maxLevel;
    for (RoomDef& room : rooms) {
        const auto found = crawled.levels.find(room.pos);
        // A room whose centre the crawl has no level for counts as 0 and is sorted among the
        // shallowest.
        room.threatLevel = found != crawled.levels.end() ? found->second : 0;
    }
}

void HexCathedralGenerator::fillRegionTracker() {
    // One id covers the whole structure. It is entered after all the digging, because the region
    // checks of corridors and rooms would otherwise refuse whatever touches the structure itself.
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    for (const HexCoord& cell : structureTiles) {
        if (exitTiles.count(cell) == 0) {
            regionTracker->addToRegion(cell, id);
        }
    }
    regionId = id;
}

void HexCathedralGenerator::addDeadEndLoot(const std::vector<HexCoord>& deadEndCells, uint64_t biomeId) {
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    // All dead ends draw on the loot of the same biome, and one opening of the bus covers all the
    // spawning.
    const uint64_t loot = HexBiomeLibrary::getInstance()->getBiome(biomeId).loot;
    for (const HexCoord& cell : deadEndCells) {
        HexLootLibrary::getInstance()->spawnLoot(loot, cell, 0, nullptr, world, false, 1.0);
    }
    bus->terminate();
}

// ---------------------------------------------------------------------------
// Corridors

std::vector<HexCoord> HexCathedralGenerator::getCorridorSamples(const HexCoord& start, const HexCoord& end) const {
    // Two samples per column of distance, all at the start's height and without the end point.
    // From (0, 0) to (4, 0) n is 8 and the step 0.5, so the last sample is taken at 3.5. A
    // corridor of no length returns early, which also avoids dividing by zero.
    const int32_t n = 2 * HexCoord2d(start).getDistance(HexCoord2d(end));
    std::vector<HexCoord> samples;
    if (n == 0) {
        return samples;
    }
    double q = start.q;
    double r = start.r;
    const double stepQ = static_cast<double>(end.q - start.q) / n;
    const double stepR = static_cast<double>(end.r - start.r) / n;
    samples.reserve(static_cast<std::size_t>(n));
    // Repeated addition, not i times the step: the rounding of the samples
    // is part of the layout.
    for (int32_t i = 0; i < n; ++i) {
        samples.push_back(HexCoord::fromFractionalCoord(q, r, start.z));
        q += stepQ;
        r += stepR;
    }
    return samples;
}

void HexCathedralGenerator::buildCorridors(const HexCoord& start, int32_t height) {
    // Either two arms in opposite directions or three arms a third of a turn apart.
    const int32_t form = HexRandom::getUniformInt(0, 1);
    const HexCoord2d::HexDirection b = drawDirection();
    std::vector<HexCoord2d::HexDirection> directions;
    if (form == 0) {
        directions = {b, turn(b, 3)};
    } else {
        directions = {b, turn(b, 2), turn(b, 4)};
    }
    int32_t count = 0;
    for (HexCoord2d::HexDirection direction : directions) {
        count += buildCorridorsRec(start, corridorWidth, height, direction, 0, 0);
    }
    // No arm could be dug, so the start itself becomes a dead end of length 0. The placeholder
    // room and the barn both need a longer corridor, so just the rooms that change level can be
    // built there.
    if (count == 0) {
        deadEnds.push_back({start, drawDirection(), 0});
    }
}

int32_t HexCathedralGenerator::buildCorridorsRec(const HexCoord& node, int32_t width, int32_t height,
                                                 HexCoord2d::HexDirection dir, int32_t length, int32_t depth) {
    int32_t count = 0;
    for (HexCoord2d::HexDirection direction : getRandomDirections(dir, depth)) {
        // A length of 4 to 16 columns; as the sum of two draws it falls near 10 more often than at
        // the ends.
        const int32_t corridorLength = HexRandom::getUniformInt(2, 8) + HexRandom::getUniformInt(2, 8);
        const HexCoord end = node + step(direction) * corridorLength;
        if (tryBuildCorridor(node, end, width, height)) {
            // The new end becomes the node for the next depth, and its corridor length is passed
            // on to limit the size of a room built there.
            count += 1 + buildCorridorsRec(end, width, height, direction, corridorLength, depth + 1);
        }
    }
    // One node in 21 on average gets a room although corridors go on from it; otherwise a node
    // needs to have grown nothing. Length 0 marks the first node, which all arms share:
    // buildCorridors files it once instead of once per arm. The draw stands first, so it is made
    // for each node.
    if (HexRandom::getUniformInt(0, 20) == 0 || (count == 0 && length > 0)) {
        deadEnds.push_back({node, dir, length});
    }
    return count;
}

bool HexCathedralGenerator::tryBuildCorridor(const HexCoord& start, const HexCoord& end, int32_t width,
                                             int32_t height) {
    // The structures check may draw, so the order of the checks is fixed.
    if (checkCorridorSurfaceBreach(start, end, width, height) || !checkCorridorInBounds(start, end, width, height) ||
        !checkCorridorSpacedFromStructures(start, end, width, height) ||
        !checkCorridorSpacedFromRegions(start, end, width, height)) {
        return false;
    }
    buildCorridor(start, end, width, height);
    return true;
}

bool HexCathedralGenerator::checkCorridorSurfaceBreach(const HexCoord& start, const HexCoord& end, int32_t width,
                                                       int32_t height) const {
    for (const HexCoord& sample : getCorridorSamples(start, end)) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width / 2, sample)) {
            // The corridor's air takes the levels 1 to height above the floor, so cover is looked
            // for from height + 1 upwards.
            if (!isDigClear(cell, height + 1)) {
                return true;
            }
        }
    }
    return false;
}

bool HexCathedralGenerator::checkCorridorInBounds(const HexCoord& start, const HexCoord& end, int32_t width,
                                                  int32_t /*height*/) const {
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& sample : getCorridorSamples(start, end)) {
        // One ring wider than the dug part: the same columns that buildCorridor gives walls and a
        // floor.
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width / 2 + 1, sample)) {
            if (!terrain->checkInBounds(cell) || cell.z < minHeight) {
                return false;
            }
        }
    }
    return true;
}

bool HexCathedralGenerator::checkCorridorSpacedFromStructures(const HexCoord& start, const HexCoord& end,
                                                              int32_t width, int32_t height) const {
    const std::vector<HexCoord> samples = getCorridorSamples(start, end);
    // The corridor's full width at floor level. Up to 19 shared cells are a crossing or a
    // junction; from 20 on it would run along or over what is already there.
    std::set<HexCoord> thin;
    for (const HexCoord& sample : samples) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width / 2 + 1, sample)) {
            thin.insert(cell);
        }
    }
    int32_t shared = 0;
    for (const HexCoord& cell : thin) {
        shared += structureTiles.count(cell) != 0 ? 1 : 0;
    }
    if (shared >= 20) {
        return false;
    }
    // A wider box through all the levels, with the structure cells it meets. They have to form a
    // single patch: nothing may be left over once the patch around one of them has been eroded
    // away.
    std::set<HexCoord> touched;
    for (const HexCoord& sample : samples) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width, sample)) {
            for (int32_t level = 0; level < height; ++level) {
                const HexCoord boxCell = raised(cell, level);
                if (structureTiles.count(boxCell) != 0) {
                    touched.insert(boxCell);
                }
            }
        }
    }
    // The common case in open rock, returned before the draw, which raises an error on an empty
    // set.
    if (touched.empty()) {
        return true;
    }
    // The corridor may run into the one structure it grows from, never join two.
    const HexCoord seed = HexRandom::randFromSet(touched);
    return HexGeometry::erodeFromPoint(touched, seed).empty();
}

bool HexCathedralGenerator::checkCorridorSpacedFromRegions(const HexCoord& start, const HexCoord& end,
                                                           int32_t width, int32_t height) const {
    // The box is as wide as in the structures check. The catacombs' own cells are not in the
    // tracker yet, so a hit means another region.
    std::set<HexCoord> box;
    for (const HexCoord& sample : getCorridorSamples(start, end)) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width, sample)) {
            for (int32_t level = 0; level < height; ++level) {
                box.insert(raised(cell, level));
            }
        }
    }
    return regionTracker->getRegionsIntersection(box).empty();
}

void HexCathedralGenerator::buildCorridor(const HexCoord& start, const HexCoord& end, int32_t width,
                                          int32_t height) {
    HexTerrain* terrain = world->getTerrain();
    const std::vector<HexCoord> samples = getCorridorSamples(start, end);
    // Digging comes first. It enters the open cells in structureTiles, and the wall pass below
    // skips them for that reason; the other way round, the passage would be filled with wall.
    for (const HexCoord& sample : samples) {
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(width / 2, HexCoord2d(sample))) {
            digColumn(atHeight(column, start.z + 1), height);
        }
    }
    // Cells already in the catacombs keep what they are, which leaves
    // openings where corridors and rooms meet.
    for (const HexCoord& sample : samples) {
        // For a width of 3 the digging reaches 1 column from the middle and this pass 2, which
        // leaves one ring for the walls.
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords((width + 2) / 2, HexCoord2d(sample))) {
            for (int32_t j = 1; j <= height; ++j) {
                const HexCoord cell = atHeight(column, sample.z + j);
                if (structureTiles.count(cell) == 0) {
                    terrain->setTile(cell, wallTileId);
                    structureTiles.insert(cell);
                    wallTiles.insert(cell);
                }
            }
            const HexCoord floor = atHeight(column, sample.z);
            // The floor is laid over existing cells too, except where a ladder, a step or a shaft
            // comes through: covering those would cut the way between two levels.
            if (protectedTiles.count(floor) == 0) {
                terrain->setTile(floor, floorTileId);
                structureTiles.insert(floor);
            }
        }
    }
}

void HexCathedralGenerator::digColumn(const HexCoord& base, int32_t count) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (int32_t i = 0; i < count; ++i) {
        const HexCoord cell = raised(base, i);
        // Ladders, steps and shafts keep their tiles, so a corridor can pass them without breaking
        // them.
        if (protectedTiles.count(cell) == 0) {
            terrain->setTile(cell, air);
            structureTiles.insert(cell);
        }
    }
}

// Tells whether something solid lies above the cell's column and each of its six neighbours, at
// whatever height. With the cell at 20 and an offset of 5 the search starts at 25: air up to 30
// and rock at 31 will do, air all the way up to 63 will not. This keeps corridors and rooms from
// opening to the sky.
bool HexCathedralGenerator::isDigClear(const HexCoord& cell, int32_t offset) const {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, HexCoord2d(cell))) {
        int32_t z = cell.z + offset;
        while (true) {
            if (z > TOP_LEVEL) {
                return false;
            }
            if (terrain->getTile(atHeight(column, z)).getTypeId() != air) {
                break;
            }
            ++z;
        }
    }
    return true;
}

bool HexCathedralGenerator::intersectsWithRegions(const std::set<HexCoord>& cells, int32_t levels) const {
    std::set<HexCoord> column;
    for (const HexCoord& cell : cells) {
        for (int32_t level = 0; level < levels; ++level) {
            column.insert(raised(cell, level));
        }
    }
    return !regionTracker->getRegionsIntersection(column).empty();
}

void HexCathedralGenerator::buildConnectingCorridor(const HexCoord& pos, HexCoord2d::HexDirection dir,
                                                    int32_t length) {
    // Straight on, then the two sides. The loop does not stop at the first success, so one dead
    // end may get up to three links, and each scan sees what the one before it dug.
    for (HexCoord2d::HexDirection direction : {dir, turn(dir, 5), turn(dir, 1)}) {
        const auto [found, rows] = checkConnectingCorridor(pos, direction, length);
        if (!found) {
            continue;
        }
        // No structures check: this corridor is meant to join two parts.
        const HexCoord end = pos + step(direction) * rows;
        if (!checkCorridorSurfaceBreach(pos, end, corridorWidth, corridorHeight) &&
            checkCorridorInBounds(pos, end, corridorWidth, corridorHeight) &&
            checkCorridorSpacedFromRegions(pos, end, corridorWidth, corridorHeight)) {
            buildCorridor(pos, end, corridorWidth, corridorHeight);
        }
    }
}

std::pair<bool, int32_t> HexCathedralGenerator::checkConnectingCorridor(const HexCoord& pos,
                                                                        HexCoord2d::HexDirection dir,
                                                                        int32_t length) const {
    // Moves a front of five cells ahead row by row: START while it is still on the structure it
    // came from, ROCK once a whole row is outside, and success when a whole row lies on corridor
    // again. If row 0 touches the structure, row 1 is clear and row 6 is all corridor, the result
    // is 6 rows. A room cell in the way ends the scan, and so does reaching ten rows.
    enum class Scan { START, ROCK, BLOCKED };
    const HexCoord forward = step(dir);
    const HexCoord left = step(turn(dir, 1));
    const HexCoord right = step(turn(dir, 5));
    // Five cells side by side across the direction. Two steps to a slanted side also lead one full
    // step ahead, which the outer two take back.
    std::vector<HexCoord> probes = {pos + left * 2 - forward, pos + left, pos, pos + right,
                                    pos + right * 2 - forward};
    Scan state = Scan::START;
    for (int32_t row = 0; row < 10; ++row) {
        int32_t good = 0;
        for (const HexCoord& probe : probes) {
            const bool inStructure = structureTiles.count(probe) != 0;
            const bool inRoom = roomTiles.count(probe) != 0;
            // For a dead end at the end of a corridor, room cells count from the first row on. For
            // one of length 0 they start to count after the front has left the structure.
            if (length > 0 || state != Scan::START) {
                if (inRoom) {
                    state = Scan::BLOCKED;
                }
                good += inStructure && !inRoom ? 1 : 0;
            } else {
                // A corridor start may lie in a room: its own room does not count.
                good += inStructure ? 1 : 0;
            }
        }
        if (state == Scan::BLOCKED) {
            return {false, 0};
        }
        // Each of the five has to hit, so that the link meets the other corridor across its full
        // front and does not just brush a corner.
        if (state == Scan::ROCK && good == static_cast<int32_t>(probes.size())) {
            return {true, row};
        }
        if (state == Scan::START && good == 0) {
            // A row partly on the structure leaves the state as it is.
            state = Scan::ROCK;
        }
        for (HexCoord& probe : probes) {
            probe = probe + forward;
        }
    }
    return {false, 0};
}

// ---------------------------------------------------------------------------
// Room kinds, stairs and spirals

void HexCathedralGenerator::buildRoom(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length) {
    // Each attempt draws a kind and then that kind's own size and place, so a kind that failed may
    // fit on a later attempt.
    for (int32_t attempt = 0; attempt < ROOM_ATTEMPTS; ++attempt) {
        // Rooms that change level are built while the structure is small. Of the 1001 draws,
        // spirals up and down and stairs up and down have 100 each and the two ladder rooms 5
        // each. Above the limit these draws fall through to the placeholder or the barn.
        const bool small = structureTiles.size() < levelChangeSizeLimit;
        const int32_t c = HexRandom::getUniformInt(0, 1000);
        bool built = false;
        if (small && c <= 99) {
            built = buildGreatSpiralUp(pos, dir);
        } else if (small && c >= 100 && c <= 199) {
            built = buildGreatSpiralDown(pos, dir);
        } else if (small && c >= 200 && c <= 299) {
            built = buildStairsUp(pos, dir);
        } else if (small && c >= 300 && c <= 399) {
            built = buildStairsDown(pos, dir);
        } else if (small && c >= 400 && c <= 404) {
            built = buildLadderUpRoom(pos, dir);
        } else if (small && c >= 405 && c <= 409) {
            built = buildLadderDownRoom(pos, dir);
        } else if (c >= 450 && c <= 499) {
            // A small chance of a barn at any size. In the branches below, once the structure is
            // past the threshold and still has no barn, the remaining draws all try for one,
            // because growth does not count as finished without it.
            built = buildBarn(pos, dir, length);
        } else if (structureTiles.size() <= barnSizeThreshold || barnBuilt) {
            built = buildPlaceholderRoom(pos, dir, length);
        } else {
            built = buildBarn(pos, dir, length);
        }
        if (built) {
            return;
        }
    }
    // Kept for buildConnectingCorridor, which may still link the dead end to a corridor nearby.
    leftoverDeadEnds.push_back({pos, dir, length});
}

std::set<HexCoord> HexCathedralGenerator::findRoomShape(const HexCoord& start, int32_t radius, int32_t length,
                                                        HexCoord2d::HexDirection dir, bool /*unused*/,
                                                        int32_t maxOverlap) const {
    // Returns the room's floor cells if the room may be built there, else an empty set; nothing is
    // changed. The shape must stay clear of other rooms, meet the structure in one patch of at
    // most maxOverlap cells or not at all, have cover above it, keep to the minimum height and
    // touch no region.
    HexTerrain* terrain = world->getTerrain();
    const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(start, dir, radius, length);
    for (const HexCoord& cell : shape) {
        if (roomTiles.count(cell) != 0 || !terrain->checkInBounds(cell)) {
            return {};
        }
    }
    std::set<HexCoord> overlap;
    for (const HexCoord& cell : shape) {
        if (structureTiles.count(cell) != 0) {
            overlap.insert(overlap.end(), cell);
        }
    }
    if (!overlap.empty()) {
        // Drawn before the size is tested, so a shape with too much overlap uses up a draw as
        // well. Testing the size first would change the layout of a seed.
        const HexCoord seed = HexRandom::randFromSet(overlap);
        if (overlap.size() > static_cast<std::size_t>(maxOverlap) ||
            !HexGeometry::erodeFromPoint(overlap, seed).empty()) {
            return {};
        }
    }
    for (const HexCoord& cell : shape) {
        // The same cover rule as for corridors: the room's air ends at corridorHeight, so the
        // search starts one level above it.
        if (!isDigClear(cell, corridorHeight + 1)) {
            return {};
        }
    }
    for (const HexCoord& cell : shape) {
        if (!terrain->checkInBounds(cell) || cell.z < minHeight) {
            return {};
        }
    }
    if (intersectsWithRegions(shape, corridorHeight)) {
        return {};
    }
    return shape;
}

void HexCathedralGenerator::buildBasicRoom(const std::set<HexCoord>& shape, uint64_t floor, uint64_t wall,
                                           uint64_t door) {
    // The shape is the floor. Its border carries the walls, and the cells inside get
    // corridorHeight levels of air. With door 0 the stretch shared with the structure stays open;
    // with a door tile the room is closed all round except for one doorway.
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, border);
    std::set<HexCoord> raisedBorder;
    for (const HexCoord& cell : border) {
        raisedBorder.insert(raisedBorder.end(), raised(cell, 1));
    }

    // This clears without asking protectedTiles, so ladders, stairs and spirals have to be put in
    // after the rooms they connect.
    for (const HexCoord& cell : inner) {
        for (int32_t i = 1; i <= corridorHeight; ++i) {
            const HexCoord space = raised(cell, i);
            terrain->setTile(space, air);
            structureTiles.insert(space);
            roomTiles.insert(space);
        }
    }

    // The door goes where the room meets the catacombs, narrowed towards the
    // middle of the shared stretch.
    std::set<HexCoord> candidates = HexGeometry::getIntersection(raisedBorder, structureTiles);
    bool hasDoorCell = false;
    HexCoord doorCell;
    if (!candidates.empty()) {
        // Each round drops the outliers of the shared stretch. It stops at one cell, after ten
        // rounds, or when a round would leave nothing to choose from.
        for (int32_t i = 0; i < 10 && candidates.size() > 1; ++i) {
            std::set<HexCoord> narrowed = HexGeometry::removeAreaOutliers(candidates);
            if (narrowed.empty()) {
                break;
            }
            candidates = std::move(narrowed);
        }
        doorCell = HexRandom::randFromSet(candidates);
        hasDoorCell = true;
    }

    for (const HexCoord& cell : raisedBorder) {
        // A cell of another region keeps its tile, here and in the floor loop below.
        if (regionTracker->getRegion(cell) != 0) {
            continue;
        }
        for (int32_t i = 0; i < corridorHeight; ++i) {
            const HexCoord wallCell = raised(cell, i);
            // With five shared border cells and door 0, those five stay open. With a door tile all
            // five are walled, and one of them is opened again below. Without any shared cell the
            // wall is complete.
            if (structureTiles.count(wallCell) == 0 || door != 0 || !hasDoorCell) {
                terrain->setTile(wallCell, wall);
                structureTiles.insert(wallCell);
                roomTiles.insert(wallCell);
                wallTiles.insert(wallCell);
            }
        }
    }
    if (door != 0 && hasDoorCell) {
        // The door takes the lowest levels of the doorway; the wall above it stays.
        for (int32_t i = 0; i < doorHeight; ++i) {
            terrain->setTile(raised(doorCell, i), door);
        }
    }
    // The floor reaches under the walls as well and enters roomTiles, so that later rooms and
    // random starts keep away from the full shape.
    for (const HexCoord& cell : shape) {
        if (regionTracker->getRegion(cell) == 0) {
            terrain->setTile(cell, floor);
            structureTiles.insert(cell);
            roomTiles.insert(cell);
        }
    }
}

bool HexCathedralGenerator::buildPlaceholderRoom(const HexCoord& pos, HexCoord2d::HexDirection dir,
                                                 int32_t length) {
    // A radius of 2 to 6 and a length of 1 to 5.
    const int32_t radius = HexRandom::getUniformInt(2, 4) + HexRandom::getUniformInt(0, 2);
    const int32_t roomLength = HexRandom::getUniformInt(1, 2) + HexRandom::getUniformInt(0, 3);
    // The corridor has to be longer than the radius plus one, so that some of it is left outside
    // the room: a radius of 4 needs at least 6. The smallest shape, radius 2 and length 1, is not
    // used.
    if (radius + 1 >= length || (radius == 2 && roomLength == 1)) {
        return false;
    }
    // Larger rooms may share more floor with the structure: 20 cells for a radius of 2, 30 for a
    // radius of 4.
    const std::set<HexCoord> shape = findRoomShape(pos, radius, roomLength, dir, false, 5 * radius + 10);
    if (shape.empty()) {
        return false;
    }
    buildBasicRoom(shape, floorTileId, wallTileId, doorTileId);
    // This is the one place that adds to rooms, so barns and rooms that change level get no type
    // and no furniture from buildRooms. The type and the threat level are filled in later.
    rooms.push_back({pos, dir, radius, roomLength, 0, PLACEHOLDER});
    return true;
}

bool HexCathedralGenerator::buildBarn(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length) {
    if (length <= 5) {
        return false;
    }
    const std::set<HexCoord> upper = findRoomShape(pos, 4, 2, dir, false, 30);
    if (upper.empty()) {
        return false;
    }
    // One room height plus one floor down. With a corridorHeight of 4 and the upper floor at 20,
    // the lower floor is at 15, its air fills 16 to 19, and the two rooms do not overlap.
    const HexCoord lowerPos = raised(pos, -(corridorHeight + 1));
    const std::set<HexCoord> lower = findRoomShape(lowerPos, 4, 2, dir, false, 5);
    // Both shapes are found before either is dug, so a failure leaves the terrain as it was.
    if (lower.empty()) {
        return false;
    }
    buildBasicRoom(upper, floorTileId, wallTileId, doorTileId);
    buildBasicRoom(lower, floorTileId, wallTileId, doorTileId);

    // The upper floor opens over the lower room: one tall hall.
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Limits the opening to the floor inside the walls, so the rectangle cannot cut away the floor
    // under them.
    const std::set<HexCoord> upperInner = HexGeometry::subtractArea(upper, HexGeometry::getAreaBorder(upper));
    for (const HexCoord2d& column :
         HexCoord2d::generateRectangle(6, 8, dir, HexCoord2d(pos + step(dir) * 2))) {
        const HexCoord cell = atHeight(column, pos.z);
        if (upperInner.count(cell) != 0) {
            terrain->setTile(cell, air);
        }
    }
    // Set after the opening is cut, as the top of the ladder replaces a tile of the upper floor.
    // It stands three columns from the centre, within the walls of both rooms.
    buildLadder(raised(pos + step(turn(dir, 1)) * 3 - step(dir) * 3, -(corridorHeight + 1)));
    addFurnitureToArea({"alpaca_rune"}, HexGeometry::getAreaCentroid(lower));
    barnBuilt = true;
    return true;
}

bool HexCathedralGenerator::buildTwoStoreyShapes(const HexCoord& pos, HexCoord2d::HexDirection dir,
                                                 const HexCoord& other, int32_t radiusA, int32_t lengthA,
                                                 int32_t overlapA, int32_t radiusB, int32_t lengthB,
                                                 int32_t radiusC, std::set<HexCoord>& a,
                                                 std::set<HexCoord>& b) const {
    // All three searches run even if the first finds nothing. Each may draw a random number, so
    // stopping early would shift the draws that follow.
    a = findRoomShape(pos, radiusA, lengthA, dir, false, overlapA);
    b = findRoomShape(other, radiusB, lengthB, dir, false, 5);
    // The clearance around the far room is tested, never built.
    const std::set<HexCoord> clearance = findRoomShape(other, radiusC, lengthB, dir, false, 5);
    return !a.empty() && !b.empty() && !clearance.empty();
}

bool HexCathedralGenerator::buildLadderUpRoom(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    // The upper floor lies directly above the lower room's air, at the level where the ladder
    // ends.
    const HexCoord up = raised(pos, corridorHeight + 1);
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, up, 2, 1, 19, 2, 1, 4, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    buildLadder(pos);
    // The new level has no corridors yet; this start lets the main loop grow some from the far
    // room.
    corridorStarts.push_back(up);
    return true;
}

bool HexCathedralGenerator::buildLadderDownRoom(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    const HexCoord down = raised(pos, -(corridorHeight + 1));
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, down, 2, 1, 19, 2, 1, 4, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    // The ladder is built upwards, so it starts at the lower floor and comes out at pos.
    buildLadder(down);
    corridorStarts.push_back(down);
    return true;
}

bool HexCathedralGenerator::buildStairsUp(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    const HexCoord up = raised(pos, corridorHeight + 1);
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, up, 2, 2, 19, 3, 4, 6, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    // Three flights side by side: one along the room's axis and one on each side of it.
    for (const HexCoord& base : {pos, pos + step(turn(dir, 1)), pos + step(turn(dir, 5))}) {
        buildStairs(base, dir, corridorHeight, floorTileId);
    }
    addCorridorStartsFromRoom(up, 2);
    return true;
}

bool HexCathedralGenerator::buildStairsDown(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    const HexCoord down = raised(pos, -(corridorHeight + 1));
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, down, 2, 2, 19, 3, 4, 6, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    // The stairs climb back towards the dead end from the far side of the lower room.
    const HexCoord base = down + step(dir) * (corridorHeight - 1);
    for (const HexCoord& stairBase : {base, base - step(turn(dir, 1)), base - step(turn(dir, 5))}) {
        buildStairs(stairBase, turn(dir, 3), corridorHeight, floorTileId);
    }
    addCorridorStartsFromRoom(down, 2);
    return true;
}

bool HexCathedralGenerator::buildGreatSpiralUp(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    const HexCoord up = raised(pos, corridorHeight + 1);
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, up, 5, 1, 30, 5, 1, 10, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    // Built from the lower of the two floors, after both rooms are dug. buildGreatSpiralDown
    // passes its lower centre for the same reason.
    buildGreatSpiral(pos);
    addCorridorStartsFromRoom(up, 2);
    return true;
}

bool HexCathedralGenerator::buildGreatSpiralDown(const HexCoord& pos, HexCoord2d::HexDirection dir) {
    const HexCoord down = raised(pos, -(corridorHeight + 1));
    std::set<HexCoord> a;
    std::set<HexCoord> b;
    if (!buildTwoStoreyShapes(pos, dir, down, 5, 1, 30, 5, 1, 10, a, b)) {
        return false;
    }
    buildBasicRoom(a, floorTileId, wallTileId, 0);
    buildBasicRoom(b, floorTileId, wallTileId, 0);
    buildGreatSpiral(down);
    addCorridorStartsFromRoom(down, 2);
    return true;
}

void HexCathedralGenerator::buildLadder(const HexCoord& base) {
    HexTerrain* terrain = world->getTerrain();
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t bottom = tiles->getTileId("ladder_bot");
    const uint64_t middle = tiles->getTileId("ladder_mid");
    const uint64_t top = tiles->getTileId("ladder_top");
    // From the first level above the lower floor up to the upper floor itself. With a base at 20
    // and a corridorHeight of 4 the bottom piece is at 21, the middle ones at 22 to 24 and the top
    // at 25, in place of the floor tile.
    const int32_t lowest = base.z + 1;
    const int32_t highest = base.z + corridorHeight + 1;
    for (int32_t z = lowest; z <= highest; ++z) {
        const HexCoord cell(base.q, base.r, z);
        terrain->setTile(cell, z == lowest ? bottom : (z == highest ? top : middle));
        protectedTiles.insert(cell);
    }
}

void HexCathedralGenerator::buildStairs(const HexCoord& base, HexCoord2d::HexDirection dir, int32_t steps,
                                        uint64_t tile) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Each step lies one column further on and one level higher. From a floor at 20 four steps lie
    // at 21, 22, 23 and 24, and the upper floor at 25 is one more step up.
    HexCoord current = raised(base, 1);
    for (int32_t i = 0; i < steps; ++i) {
        terrain->setTile(current, tile);
        protectedTiles.insert(current);
        // Headroom above the step. For the upper steps it cuts through the floor of the room
        // above, so the flight comes out there; being protected, it is not floored over by a later
        // corridor.
        for (int32_t k = 1; k < steps; ++k) {
            terrain->setTile(raised(current, k), air);
            protectedTiles.insert(raised(current, k));
        }
        current = raised(current + step(dir), 1);
    }
}

void HexCathedralGenerator::buildGreatSpiral(const HexCoord& centre) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const HexCoord2d middle(centre);
    // The air of the lower room, the floor between and the air of the upper room. With a
    // corridorHeight of 4 that is 9 levels, 21 to 29 above a floor at 20.
    const int32_t shaft = 2 * corridorHeight + 1;
    // The shaft runs through the upper room's floor.
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(2, middle)) {
        digColumn(atHeight(column, centre.z + 1), shaft);
        // digColumn enters the cells in structureTiles but passes over protected ones; this loop
        // clears and protects the whole shaft. The steps go in afterwards, since clearing would
        // remove them.
        for (int32_t i = 0; i < shaft; ++i) {
            const HexCoord cell = atHeight(column, centre.z + 1 + i);
            terrain->setTile(cell, air);
            protectedTiles.insert(cell);
        }
    }
    // Fills a column solid from the lower floor up to the height of its step, so the steps do not
    // hang in the air.
    auto raiseStep = [&](const HexCoord2d& column, int32_t top) {
        for (int32_t z = centre.z; z <= centre.z + top; ++z) {
            terrain->setTile(atHeight(column, z), floorTileId);
            protectedTiles.insert(atHeight(column, z));
        }
    };
    // The rings start at (q - radius, r), so the spiral turns the same way
    // whatever the room's direction.
    const std::vector<HexCoord2d> inner = HexCoord2d::generateRingCoords(1, middle);
    // One level per column around the inner ring, ending one level below the upper floor. The ring
    // has six columns, so a greater height would end the inner steps at six.
    for (int32_t k = 1; k <= corridorHeight && k <= static_cast<int32_t>(inner.size()); ++k) {
        raiseStep(inner[static_cast<std::size_t>(k - 1)], k);
    }
    const std::vector<HexCoord2d> outer = HexCoord2d::generateRingCoords(2, middle);
    for (std::size_t j = 0; j < outer.size(); ++j) {
        // The outer ring has twice as many columns, so two of them share each height: j of 0 and 1
        // give 1, j of 2 and 3 give 2. The outer steps thus keep level with the inner ones.
        const int32_t top = (static_cast<int32_t>(j) + 2) / 2;
        if (top > corridorHeight) {
            break;
        }
        raiseStep(outer[j], top);
    }
}

void HexCathedralGenerator::addCorridorStartsFromRoom(const HexCoord& centre, int32_t spacing) {
    HexCoord2d::HexDirection direction = drawDirection();
    // With a spacing of 2 this gives three starts a third of a turn apart, each at the last
    // structure cell on its line from the centre.
    for (int32_t i = 0; i < 6 / spacing; ++i) {
        direction = turn(direction, spacing);
        corridorStarts.push_back(walkToRim(structureTiles, centre, direction));
    }
}

// ---------------------------------------------------------------------------
// Room purposes and furnishing

void HexCathedralGenerator::placeRoomType(RoomType type, std::size_t index) {
    // The first placeholder from the index on, else the nearest before it.
    for (std::size_t i = index; i < rooms.size(); ++i) {
        // Types already given are not replaced, so the order of the calls decides who gets a
        // contested place. When no placeholder is left, the type is dropped without an error.
        if (rooms[i].type == PLACEHOLDER) {
            rooms[i].type = type;
            return;
        }
    }
    // Counts down from the index itself. The test comes before the decrement, so index 0 is still
    // visited and the unsigned counter does not wrap inside the loop.
    for (std::size_t i = std::min(index + 1, rooms.size()); i-- > 0;) {
        if (rooms[i].type == PLACEHOLDER) {
            rooms[i].type = type;
            return;
        }
    }
}

void HexCathedralGenerator::buildRooms() {
    // generateDungeon catches this and returns no exit. With two rooms or more a is at least 1, so
    // the division by it further down is valid.
    if (rooms.size() < 2) {
        throw std::runtime_error("Failed to generate Cathedral rooms. Bad seed.");
    }
    // Sorted from shallow to deep, so an index stands for a depth. Being stable, the sort keeps
    // rooms of equal threat in the order they were built, and the result repeatable.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const RoomDef& a, const RoomDef& b) { return a.threatLevel < b.threatLevel; });
    const int32_t a = static_cast<int32_t>(rooms.size()) - 1;
    // With 11 rooms a is 10. The summoning room goes to 10, the lair to 8, the apartment to 4, the
    // kitchen to 5 and the craft room to 6. The altar room finds 6 taken and gets 7, the tavern
    // wants 7 and gets 9, the library finds 6 to 10 full and falls back to 3, and the crypt gets
    // 2.
    const std::pair<RoomType, int32_t> fixed[] = {
            {SUMMONING_ROOM, a},           {VAMPIRE_LAIR, (8 * a) / 10},     {APARTMENT, (4 * a) / 10},
            {KITCHEN, a / 2},              {CRAFT_ROOM, (6 * a) / 10},       {INNER_ALTAR_ROOM, (6 * a) / 10},
            {TAVERN, (7 * a) / 10},        {LIBRARY, (6 * a) / 10},          {CRYPT, a / 5},
    };
    for (const auto& [type, index] : fixed) {
        placeRoomType(type, static_cast<std::size_t>(index));
    }

    for (std::size_t i = 0; i < rooms.size(); ++i) {
        RoomDef& room = rooms[i];
        if (room.type != PLACEHOLDER) {
            continue;
        }
        // Deeper into the list, deeper into danger.
        const int32_t fraction = (100 * static_cast<int32_t>(i)) / a;
        if (fraction < 20) {
            // Eleven equally likely values: one for an apartment, one for a mushroom farm and nine
            // for a crypt.
            const int32_t draw = HexRandom::getUniformInt(0, 10);
            room.type = draw == 0 ? APARTMENT : (draw == 1 ? MUSHROOM_FARM : CRYPT);
        } else if (fraction < 40) {
            const int32_t draw = HexRandom::getUniformInt(0, 10);
            room.type = draw <= 2 ? APARTMENT : (draw == 3 ? MUSHROOM_FARM : CRYPT);
        } else if (fraction < 60) {
            const int32_t draw = HexRandom::getUniformInt(0, 10);
            room.type = draw == 0 ? APARTMENT : (draw == 5 ? VAMPIRE_LAIR : (draw == 6 ? MUSHROOM_FARM : CRYPT));
        } else if (fraction < 80) {
            const int32_t draw = HexRandom::getUniformInt(0, 100);
            room.type = draw <= 9 ? APARTMENT : (draw <= 39 ? VAMPIRE_LAIR : (draw <= 44 ? MUSHROOM_FARM : CRYPT));
        } else {
            // Of 101 values, 10 give an apartment, 50 a lair, 30 a further summoning room and 11 a
            // crypt.
            const int32_t draw = HexRandom::getUniformInt(0, 100);
            room.type = draw <= 9 ? APARTMENT : (draw <= 59 ? VAMPIRE_LAIR : (draw <= 89 ? SUMMONING_ROOM : CRYPT));
        }
    }

    for (const RoomDef& room : rooms) {
        // Furnishing waits until each room has its type, since furnishRoom raises an error for a
        // placeholder.
        furnishRoom(room);
    }
}

void HexCathedralGenerator::furnishRoom(const RoomDef& room) {
    switch (room.type) {
    case APARTMENT: furnishApartment(room); break;
    case MUSHROOM_FARM: furnishMushroomFarm(room); break;
    case LIBRARY: furnishLibrary(room); break;
    case INNER_ALTAR_ROOM: furnishInnerAltarRoom(room); break;
    case CRYPT: furnishCrypt(room); break;
    case VAMPIRE_LAIR: furnishVampireLair(room); break;
    case KITCHEN: furnishKitchen(room); break;
    case CRAFT_ROOM: furnishCraftRoom(room); break;
    case TAVERN: furnishTarvern(room); break;
    case SUMMONING_ROOM: furnishSummoningRoom(room); break;
    default: throw std::runtime_error("Invalid room to be furnished");
    }
}

void HexCathedralGenerator::addItemToPos(std::string name, const HexCoord& cell, HexCoord2d::HexDirection rotation) {
    // Open the bus so the new item's events wait for the first tick.
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), true);
    // Read before the item is moved into the world, after which the local pointer is empty. The
    // movement handler is given the id alone, so the item has to be in the world first.
    const uint64_t itemId = item->getId();
    item->setProperty(HexItem::ORIENTATION, static_cast<int32_t>(rotation));
    world->addItem(std::move(item));
    world->getItemMovementHandler()->addItemToPos(itemId, cell);
    bus->terminate();
}

bool HexCathedralGenerator::addFurnitureToArea(std::vector<std::string> names, const std::set<HexCoord>& area) {
    if (area.empty()) {
        // Nowhere to stand: nothing is placed and nothing drawn.
        return names.empty();
    }
    HexTerrain* terrain = world->getTerrain();
    bool placedAll = true;
    for (const std::string& name : names) {
        bool placed = false;
        // Each try draws a cell afresh and passes over occupied cells and those beside a protected
        // one. In a crowded room all tries may fail; the next name is still attempted.
        for (int32_t attempt = 0; attempt < FURNITURE_ATTEMPTS && !placed; ++attempt) {
            const HexCoord pos = HexRandom::randFromSet(area);
            if (!isFree(terrain, pos)) {
                continue;
            }
            const std::set<HexCoord> around = disc(pos);
            bool blocked = false;
            for (const HexCoord& cell : around) {
                if (isDoor(terrain, cell) || protectedTiles.count(cell) != 0) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) {
                continue;
            }
            addItemToPos(name, pos, drawDirection());
            placed = true;
        }
        placedAll = placedAll && placed;
    }
    // True when each name found a place. Pieces already set stay even if another failed, so a
    // caller that needs one certain piece asks for it in a call of its own.
    return placedAll;
}

std::set<HexCoord> HexCathedralGenerator::getUsableFloor(const RoomDef& room, HexTerrain* terrain) const {
    const std::set<HexCoord> shape = roomShape(room);
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    std::set<HexCoord> usable = HexGeometry::subtractArea(shape, border);
    // The cells around a doorway are taken out as well, so that furniture does not block the way
    // in.
    for (const HexCoord& door : getDoors(border, terrain)) {
        usable = HexGeometry::subtractArea(usable, disc(door));
    }
    return usable;
}

void HexCathedralGenerator::furnishApartment(const RoomDef& room) {
    // One bed per 15 floor cells and one more: a shape of 50 cells gives 4, two for each side.
    const int32_t beds = static_cast<int32_t>(roomShape(room).size()) / 15 + 1;
    const int32_t half = beds / 2;
    HexTerrain* terrain = world->getTerrain();
    // A bed is a foot and a head cell, the head against a side wall.
    auto tryBed = [&](HexCoord2d::HexDirection side) {
        // Places beds at even steps along the room's axis, which keeps neighbouring ones a column
        // apart. For a radius of 4 and a length of 3, l runs from -1 to 1, so the offsets are -2,
        // 0 and 2.
        const int32_t l = HexRandom::getUniformInt((2 - room.radius) / 2, (room.length - 1) / 2);
        const HexCoord along = step(room.dir) * (2 * l);
        const HexCoord foot = room.pos + step(side) * (room.radius - 2) + along;
        const HexCoord head = room.pos + step(side) * (room.radius - 1) + along;
        // Both cells have to be free. A taken place is skipped and not drawn again, so a room may
        // get fewer beds than planned.
        if (isFree(terrain, foot) && isFree(terrain, head)) {
            addItemToPos("wooden_bed_bot", foot, side);
            addItemToPos("wooden_bed_top", head, side);
        }
    };
    if (beds > 1) {
        for (int32_t i = 0; i < half; ++i) {
            tryBed(turn(room.dir, 1));
        }
    }
    // In a room of radius 2 the foot would stand on the axis for either side, so the second side
    // is left empty.
    if (room.radius > 2) {
        for (int32_t i = 0; i < beds - half; ++i) {
            tryBed(turn(room.dir, 5));
        }
    }
}

void HexCathedralGenerator::furnishMushroomFarm(const RoomDef& room) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t dirt = HexTileLibrary::getInstance()->getTileId("dirt");
    // Only the floor level changes, the cells under the walls included; walls and door stand above
    // it.
    for (const HexCoord& cell : roomShape(room)) {
        terrain->setTile(cell, dirt);
    }
}

void HexCathedralGenerator::furnishLibrary(const RoomDef& room) {
    HexTerrain* terrain = world->getTerrain();
    const std::set<HexCoord> shape = roomShape(room);
    const std::set<HexCoord> wall = HexGeometry::getAreaBorder(shape);
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, wall);
    std::set<HexCoord> edge = HexGeometry::getAreaBorder(inner);
    for (const HexCoord& door : getDoors(wall, terrain)) {
        edge = HexGeometry::subtractArea(edge, disc(door));
    }
    const int32_t size = static_cast<int32_t>(edge.size());
    // A number of tries, not of bookcases, as taken cells are skipped: 20 edge cells give 5 to 15
    // tries.
    const int32_t bookcases = size / 4 + HexRandom::getUniformInt(0, size / 2);
    // The draws below would raise an error on an empty edge.
    if (edge.empty()) {
        return;
    }
    for (int32_t i = 0; i < bookcases; ++i) {
        const HexCoord pos = HexRandom::randFromSet(edge);
        if (!isFree(terrain, pos)) {
            continue;
        }
        // The edge cells are inner cells, so pos itself is not a wall, and the difference to a
        // wall cell beside it is one of the six unit steps that turn into a direction.
        const std::set<HexCoord> walls = HexGeometry::getIntersection(disc(pos), wall);
        if (walls.empty()) {
            continue;
        }
        // Each bookcase turns towards a wall cell beside it.
        const HexCoord against = HexRandom::randFromSet(walls);
        addItemToPos("bookcase", pos,
                     HexCoord2d::directionFromHexCoord2d(HexCoord2d(against) - HexCoord2d(pos)));
    }
    for (int32_t i = 0; i < 6; ++i) {
        const HexCoord pos = HexRandom::randFromSet(edge);
        if (isFree(terrain, pos)) {
            addItemToPos("sporesorcery_tome", pos, drawDirection());
        }
    }
}

void HexCathedralGenerator::furnishInnerAltarRoom(const RoomDef& room) {
    // Half the length ahead of the room's centre, rounded up: two steps for a length of 3. The
    // altar faces back along the axis.
    const HexCoord cell = room.pos + step(room.dir) * ((room.length + 1) / 2);
    addItemToPos("cathedral_altar", cell, turn(room.dir, 3));
    // One of the flags generateDungeon needs before it returns the exit.
    cathedralAltarPlaced = true;
}

void HexCathedralGenerator::furnishCrypt(const RoomDef& room) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t dirt = HexTileLibrary::getInstance()->getTileId("dirt");
    const std::set<HexCoord> shape = roomShape(room);
    for (const HexCoord& cell : shape) {
        terrain->setTile(cell, dirt);
    }
    const std::set<HexCoord> ground = peelTwice(shape);
    const int32_t k = static_cast<int32_t>(shape.size()) / 20;
    const int32_t first = HexRandom::getUniformInt(0, k);
    // For 60 floor cells k is 3, which gives 4 to 10 tries; tries on a taken cell place nothing.
    const int32_t graves = k + 1 + first + HexRandom::getUniformInt(0, k);
    // A small room may have no cell left after losing two rings.
    if (ground.empty()) {
        return;
    }
    for (int32_t i = 0; i < graves; ++i) {
        const HexCoord pos = HexRandom::randFromSet(ground);
        if (!isFree(terrain, pos)) {
            continue;
        }
        std::string name = "grave";
        // The deeper the crypt, the likelier its graves are old ones.
        if (maxThreatLevel / 2 < room.threatLevel) {
            // Both draws have to lie below the room's level. With a maximum of 100 and a room at
            // 80, that is 80 of 101 values twice, about 63 in 100. Rooms in the shallower half get
            // no old graves and use no draws here.
            const int32_t x = HexRandom::getUniformInt(0, maxThreatLevel);
            const int32_t y = HexRandom::getUniformInt(0, maxThreatLevel);
            if (std::max(x, y) < room.threatLevel) {
                name = "old_grave";
            }
        }
        addItemToPos(name, pos, room.dir);
    }
}

void HexCathedralGenerator::furnishVampireLair(const RoomDef& room) {
    HexTerrain* terrain = world->getTerrain();
    const std::set<HexCoord> shape = roomShape(room);
    const std::set<HexCoord> ground = peelTwice(shape);
    const int32_t k = static_cast<int32_t>(shape.size()) / 20;
    const int32_t first = HexRandom::getUniformInt(0, k);
    // Counts tries, from k + 1 to 3k + 1 of them.
    const int32_t pairs = k + 1 + first + HexRandom::getUniformInt(0, k);
    // Coffins in pairs mirrored across the room's axis.
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t l = HexRandom::getUniformInt(0, room.radius - 2);
        const int32_t o = HexRandom::getUniformInt(2 - room.radius, room.length + room.radius - 2);
        const HexCoord back = step(room.dir) * o;
        // With l at 0 both cells are the same one on the axis, and the second finds it taken. A
        // cell outside the peeled floor is dropped, so a pair may end up with one coffin or none.
        for (const HexCoord& cell : {room.pos + step(turn(room.dir, 1)) * l - back,
                                     room.pos + step(turn(room.dir, 5)) * l - back}) {
            if (ground.count(cell) != 0 && isFree(terrain, cell)) {
                addItemToPos("stone_coffin", cell, room.dir);
            }
        }
    }
}

void HexCathedralGenerator::furnishKitchen(const RoomDef& room) {
    const std::set<HexCoord> usable = getUsableFloor(room, world->getTerrain());
    // The result is ignored: the exit does not depend on a kitchen being complete.
    addFurnitureToArea({"cauldron", "workbench", "table"}, usable);
    // Empty when no usable floor is left, in which case there is no cell for the store.
    const std::set<HexCoord> centre = HexGeometry::getAreaCentroid(usable);
    if (centre.empty()) {
        return;
    }
    // The store: all on one cell.
    const HexCoord store = HexRandom::randFromSet(centre);
    for (int32_t i = 0; i < 400; ++i) {
        addItemToPos("white_mushroom", store, drawDirection());
    }
}

void HexCathedralGenerator::furnishCraftRoom(const RoomDef& room) {
    const std::set<HexCoord> usable = getUsableFloor(room, world->getTerrain());
    // Asked for alone and first, while the floor is still empty, because the exit depends on this
    // anvil. The other pieces may fail without consequence.
    if (addFurnitureToArea({"tantalum_anvil"}, usable)) {
        tantalumAnvilPlaced = true;
    }
    addFurnitureToArea({"workbench", "stone_anvil", "copper_anvil", "furnace"}, usable);
    const std::set<HexCoord> centre = HexGeometry::getAreaCentroid(usable);
    if (!centre.empty()) {
        const HexCoord store = HexRandom::randFromSet(centre);
        for (int32_t i = 0; i < 100; ++i) {
            // One draw for both items, so each pair lies the same way.
            const HexCoord2d::HexDirection rotation = drawDirection();
            addItemToPos("leather", store, rotation);
            addItemToPos("wood_log", store, rotation);
        }
    }
    static const std::pair<const char*, std::size_t> TOOLS[] = {{"stone_hoe", 4},       {"sharp_stone", 4},
                                                                {"meat_cleaver", 4},    {"copper_scissors", 4},
                                                                {"copper_hatchet", 2},  {"copper_pickaxe", 2}};
    std::vector<std::string> tools;
    for (const auto& [name, count] : TOOLS) {
        // Repeats each name by its count, 20 tools in all, so that each finds a cell of its own.
        tools.insert(tools.end(), count, name);
    }
    addFurnitureToArea(tools, usable);
}

void HexCathedralGenerator::furnishTarvern(const RoomDef& room) {
    // Listed twice to get two of each; pieces that find no place are left out.
    addFurnitureToArea({"table", "table", "crate", "crate"}, getUsableFloor(room, world->getTerrain()));
}

void HexCathedralGenerator::furnishSummoningRoom(const RoomDef& room) {
    const std::set<HexCoord> usable = getUsableFloor(room, world->getTerrain());
    // Several rooms may be of this type, and one altar placed in any of them is enough for the
    // exit.
    if (addFurnitureToArea({"summoning_altar"}, usable)) {
        summoningAltarPlaced = true;
    }
    addFurnitureToArea({"writting_desk", "bookcase", "crate"}, usable);
}
