/*
 * Grows a cave region from the first exit area it is given. Corridors branch recursively and leave
 * dead ends; dead ends become rooms, stairs, rope shafts or special regions, which can queue new
 * corridors, until both queues are empty and enough is dug or the random starts run out. Leftover
 * dead ends then try to close loops, and the end regions and the connection to the next region
 * follow. The steps share dugTiles, the record of the cave so far, and protectedTiles, which
 * digging leaves alone. Corridors and rooms are checked in full before their first tile changes.
 */
#include "terrain_generation/HexCaveFamilyGenerator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "items/HexLootLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/ConnectionRoomGenerator.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionPopulator.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t ROOM_ATTEMPTS = 100;
constexpr int32_t MAXIMUM_RANDOM_STARTS = 1000;
constexpr int32_t RANDOM_POSITION_TRIES = 10000;
constexpr int32_t CORRIDOR_HEIGHT = 4;      // clearance of grown and connecting corridors
constexpr int32_t CONNECTING_ANGLES = 8;
constexpr float CONNECTING_RAY_LENGTH = 10.0f;
constexpr double CONNECTION_THREAT_PERCENTAGE = 75.0;
constexpr int32_t CONNECTION_ROOM_RADIUS = 3;
constexpr int32_t CONNECTION_ENTRY_OFFSET = 2; // columns from the small room's centre to the hall's entry
constexpr double TWO_PI = 2.0 * std::numbers::pi;

HexCoord step(HexCoord2d::HexDirection direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

// The cell nearest to the offset of length units along the angle, from the
// cell and at its height; the offset is taken in single precision.
HexCoord alongAngle(const HexCoord& from, double length, double angle) {
    const HexCoord offset = HexCoord::fromXYZ(
            {static_cast<float>(length * std::cos(angle)), static_cast<float>(length * std::sin(angle)), 0.0f});
    return HexCoord(from.q + offset.q, from.r + offset.r, from.z);
}

// Twice as many samples as the corridor has columns, from a towards b at
// a's height; b itself is never one.
std::vector<HexCoord> corridorSamples(const HexCoord& a, const HexCoord& b) {
    std::vector<HexCoord> samples;
    // Two samples per column: for b five columns along q from a, n is 10 and x advances by 0.5,
    // from a.q to a.q + 4.5. Two ends in the same column give no samples, so buildCorridor digs
    // nothing between them.
    const int32_t n = 2 * a.getDistance2d(b);
    if (n <= 0) {
        return samples;
    }
    double x = a.q;
    double y = a.r;
    const double dx = static_cast<double>(b.q - a.q) / n;
    const double dy = static_cast<double>(b.r - a.r) / n;
    samples.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        samples.push_back(HexCoord::fromFractionalCoord(x, y, a.z));
        x += dx;
        y += dy;
    }
    return samples;
}

// The discs of the radius around the samples, each raised by 0 .. levels - 1.
std::set<HexCoord> sweep(const std::vector<HexCoord>& samples, int32_t radius, int32_t levels) {
    // Neighbouring samples' discs overlap mostly: their cells are collected
    // and sorted first, then each is raised through the levels, so that the
    // cells come in the set's own order (a column's lower bases first; one
    // may have been raised past the first levels of the next).
    std::vector<HexCoord> bases;
    for (const HexCoord& sample : samples) {
        const std::vector<HexCoord> disc = HexCoord::generateAreaCoords(radius, sample);
        bases.insert(bases.end(), disc.begin(), disc.end());
    }
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    std::set<HexCoord> cells;
    for (const HexCoord& base : bases) {
        int32_t first = 0;
        if (!cells.empty()) {
            const HexCoord& last = *cells.rbegin();
            if (last.q == base.q && last.r == base.r) {
                // Skips the levels a lower base of the same column has already filled. With levels
                // 4, a base at 5 gives 5 to 8; a base at 6 then starts at 8 + 1 - 6 = 3 and adds
                // only 9.
                first = std::max(0, last.z + 1 - base.z);
            }
        }
        for (int32_t k = first; k < levels; ++k) {
            // The cells arrive in ascending order, so the end hint is always right and spares the
            // search for the place.
            cells.insert(cells.end(), raised(base, k));
        }
    }
    return cells;
}

// The cells of a hexagonal disc: the centre plus rings of 6, 12, 18 and so on. Radius 2 gives 1 +
// 3 * 2 * 3 = 19.
int32_t discSize(int32_t radius) { return 1 + 3 * radius * (radius + 1); }

// True when the area is one connected piece (drawing the cell to erode from).
bool isOnePiece(const std::set<HexCoord>& area) {
    // The area must not be empty, as there would be no cell to draw; callers test that first.
    // Eroding removes the piece joined to the seed, so whatever is left belongs to a second piece.
    const HexCoord& seed = HexRandom::randFromSet(area);
    return HexGeometry::erodeFromPoint(area, seed).empty();
}

} // namespace

HexCaveFamilyGenerator::HexCaveFamilyGenerator(HexWorld* world, HexRegionTracker* regionTracker, Traits traits)
    : world(world), regionTracker(regionTracker), traits(std::move(traits)) {}

HexCaveFamilyGenerator::~HexCaveFamilyGenerator() = default;

HexRegionGenerator::RegionOutputDef HexCaveFamilyGenerator::generate(RegionInputDef input) {
    // The two initializers are virtual and are called here because a call from the base
    // constructor would not reach a derived class's override.
    initializeSpecialRegionGenerators();
    initializeEndRegionGenerators();
    minimumHeight = input.minHeight;
    for (const std::set<HexCoord>& area : input.exitAreas) {
        for (const HexCoord& cell : area) {
            // The incoming exit areas count as dug, so that corridors can start in them and join
            // them, and as protected, so that digColumn and buildBasicRoom leave their tiles
            // unchanged.
            dugTiles.insert(cell);
            protectedTiles.insert(cell);
        }
    }
    HexCoord start(0, 0, 0);
    if (!input.exitAreas.empty()) {
        HexTerrain* terrain = world->getTerrain();
        // The first walkable centroid cell becomes the start. If there is none, nothing is dug,
        // the start stays at the origin and the result is a failure, because no connection gets
        // built.
        for (const HexCoord& cell : HexGeometry::getAreaCentroid(input.exitAreas.front())) {
            if (terrain->isTileWalkable(cell)) {
                start = cell;
                buildCaves(start);
                break;
            }
        }
    }
    // Has to come before the populator, which is given the regionId drawn in here.
    fillRegionTracker();

    const uint64_t biomeId = HexBiomeLibrary::getInstance()->getBiomeId(traits.biomeName);
    const std::set<HexCoord> reserved = HexGeometry::getUnion(ropeTiles, protectedTiles);
    HexRegionPopulator populator(world, regionTracker);
    populator.populate(start, regionId, biomeId, reserved, {}, {});

    RegionOutputDef output;
    output.regionStart = start;
    // The list gets exactly one entry, which is empty when no connection was built, so its
    // presence says nothing about success.
    output.exitAreas.push_back(nextRegionExits);
    output.success = connectionBuilt && dugTiles.size() >= minimumTiles && checkEndRegionMinimumsMet();
    return output;
}

void HexCaveFamilyGenerator::initializeSpecialRegionGenerators() { specialRegionSlots.clear(); }

void HexCaveFamilyGenerator::initializeEndRegionGenerators() { endRegionSlots.clear(); }

void HexCaveFamilyGenerator::addSpecialRegionGenerator(std::unique_ptr<SpecialRegionGenerator> generator,
                                                       int32_t weight, int32_t maximum) {
    // The weight counts relative to those of the other open slots, a maximum of -1 means no limit,
    // and the last value is the number placed so far.
    specialRegionSlots.push_back({std::move(generator), weight, maximum, 0});
}

void HexCaveFamilyGenerator::addEndRegionGenerator(std::unique_ptr<SpecialRegionGenerator> generator,
                                                   double threatPercentage, int32_t minimum, int32_t maximum) {
    // The percentage goes to the threat crawler to select candidate cells. The minimum is checked
    // only at the end, by checkEndRegionMinimumsMet, and a shortfall fails the whole region.
    endRegionSlots.push_back({std::move(generator), minimum, maximum, 0, threatPercentage});
}

void HexCaveFamilyGenerator::setTileLimits(uint64_t minimum, uint64_t maximum) {
    minimumTiles = minimum;
    maximumTiles = maximum;
}

// ---- The layout.

void HexCaveFamilyGenerator::buildCaves(const HexCoord& start) {
    addCorridorStartsFromRoom(start, 2);
    int32_t randomStarts = 0;
    // Corridor starts first, then every waiting dead end, and a random start
    // only when both queues are empty.
    while (true) {
        while (!corridorStarts.empty()) {
            // Copied before the pop, since a reference to the front element would dangle after it.
            const CorridorStart corridor = corridorStarts.front();
            corridorStarts.pop_front();
            buildCorridorsRec(corridor.position, corridor.angle, drawCorridorStartWidth(), CORRIDOR_HEIGHT, 0, 0);
        }
        while (!deadEnds.empty()) {
            const DeadEndDef deadEnd = deadEnds.front();
            deadEnds.pop_front();
            buildRoom(deadEnd.position);
        }
        // Rooms may have queued new corridor starts; these are grown before the size is judged.
        if (!corridorStarts.empty()) {
            continue;
        }
        // Tested only with both queues empty, so the cave may end well above minimumTiles. Running
        // out of random starts ends the loop with a smaller cave, which generate then reports as a
        // failure.
        if (dugTiles.size() >= minimumTiles || randomStarts >= MAXIMUM_RANDOM_STARTS) {
            break;
        }
        const HexCoord position = getRandomCorridorPos();
        const double angle = HexRandom::getUniformDouble(0.0, TWO_PI);
        corridorStarts.push_back({position, angle});
        ++randomStarts;
    }
    // Left until the layout is finished, because a connecting corridor needs other parts of the
    // cave to run into.
    while (!unplacedDeadEnds.empty()) {
        const DeadEndDef deadEnd = unplacedDeadEnds.front();
        unplacedDeadEnds.pop_front();
        buildConnectingCorridor(deadEnd.position, CORRIDOR_HEIGHT);
    }
    // The connection is sought among the cells dug before the end regions,
    // so that it never lands inside one.
    const std::set<HexCoord> dugBeforeEndRegions = dugTiles;
    buildEndRegions(start);
    buildDungeonConnection(start, dugBeforeEndRegions);
}

// Runs after all digging. The corridor and room checks treat every tracked region as an obstacle,
// so cells registered earlier would make the cave block its own growth.
void HexCaveFamilyGenerator::fillRegionTracker() {
    regionId = HexIdMaker::getInstance()->getUniqueId();
    // The exit room is the next region's: it gives the room its own id.
    for (const HexCoord& cell : HexGeometry::subtractArea(dugTiles, nextRegionExits)) {
        regionTracker->addToRegion(cell, regionId);
    }
}

// Returns a walkable dug cell that is neither protected nor in the next region's exit room, or the
// origin once RANDOM_POSITION_TRIES draws have all missed.
HexCoord HexCaveFamilyGenerator::getRandomCorridorPos() {
    HexTerrain* terrain = world->getTerrain();
    if (dugTiles.empty()) {
        HexRandom::randFromSet(dugTiles); // raises the empty-set error
    }
    // The same draw as picking from the ordered set, without walking it up
    // to the drawn index on each of the thousands of tries a cave with few
    // walkable cells can take.
    const auto last = static_cast<int32_t>(dugTiles.size()) - 1;
    for (int32_t i = 0; i < RANDOM_POSITION_TRIES; ++i) {
        const HexCoord cell = dugTiles.cellAt(static_cast<std::size_t>(HexRandom::getUniformInt(0, last)));
        if (!nextRegionExits.contains(cell) && !protectedTiles.contains(cell) && terrain->isTileWalkable(cell)) {
            return cell;
        }
    }
    return HexCoord(0, 0, 0);
}

void HexCaveFamilyGenerator::addCorridorStartsFromRoom(const HexCoord& centre, int32_t stepSize) {
    // The step is added before the first use, so with stepSize 2 a draw of 5 gives the directions
    // 1, 3 and 5: three corridors 120 degrees apart. A stepSize of 2 keeps them all distinct.
    int32_t direction = HexRandom::getUniformInt(0, 5);
    for (int32_t i = 0; i < 6 / stepSize; ++i) {
        direction = (direction + stepSize) % 6;
        const HexCoord unit = step(static_cast<HexCoord2d::HexDirection>(direction));
        HexCoord edge = centre;
        // Walks outward to the first undug cell and then takes one step back, which leaves the
        // last dug cell on the line. The centre itself must be dug, or the step back would end
        // behind it.
        while (dugTiles.contains(edge)) {
            edge = edge + unit;
        }
        edge = edge - unit;
        // Directions are 60 degrees apart, so direction 2 becomes 2 * pi / 3.
        corridorStarts.push_back({edge, direction * std::numbers::pi / 3.0});
    }
}

void HexCaveFamilyGenerator::buildEndRegions(const HexCoord& start) {
    for (EndRegionSlot& slot : endRegionSlots) {
        const auto full = [&slot] { return slot.maximum != -1 && slot.placedCount >= slot.maximum; };
        if (full()) {
            continue;
        }
        // Sought anew for each slot, because the exit areas placed for earlier slots have been
        // added to dugTiles.
        std::vector<HexCoord> candidates =
                HexThreatLevelCrawler::getHighThreatPositions(world, start, dugTiles, slot.threatPercentage);
        HexRandom::shuffle(candidates.begin(), candidates.end());
        for (const HexCoord& candidate : candidates) {
            if (full()) {
                break;
            }
            const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
            // The set piece is entered one cell beyond the candidate, in the drawn direction.
            const SpecialRegionGenerator::GenerationInput input{candidate + step(direction), direction,
                                                                minimumHeight};
            if (!slot.generator) {
                continue; // a slot without a generator fits nowhere
            }
            const SpecialRegionGenerator::GenerationResult result = slot.generator->generate(input, dugTiles);
            // After a success the loop goes on to the next candidate, so a slot is filled up to
            // its maximum and not just to its minimum; with -1 every candidate is tried.
            if (result.success) {
                ++slot.placedCount;
                dugTiles.insert(result.exitArea.begin(), result.exitArea.end());
            }
        }
    }
}

// True as well when no end region was registered.
bool HexCaveFamilyGenerator::checkEndRegionMinimumsMet() const {
    return std::all_of(endRegionSlots.begin(), endRegionSlots.end(),
                       [](const EndRegionSlot& slot) { return slot.placedCount >= slot.minimum; });
}

void HexCaveFamilyGenerator::buildDungeonConnection(const HexCoord& start, const std::set<HexCoord>& area) {
    std::vector<HexCoord> candidates =
            HexThreatLevelCrawler::getHighThreatPositions(world, start, area, CONNECTION_THREAT_PERCENTAGE);
    HexRandom::shuffle(candidates.begin(), candidates.end());
    // The first candidate that takes a connection ends the search. If none does, connectionBuilt
    // stays false and generate reports a failure.
    for (const HexCoord& candidate : candidates) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
        if (buildDungeonConnectionRoom(candidate, direction)) {
            return;
        }
    }
}

bool HexCaveFamilyGenerator::buildDungeonConnectionRoom(const HexCoord& cell, HexCoord2d::HexDirection direction) {
    if (connectionBuilt) {
        return false;
    }
    // The small room is only tested here and dug after the hall has succeeded, so a failed hall
    // leaves no stray room at the candidate.
    const std::set<HexCoord> smallRoom = findRoomShape(cell, CONNECTION_ROOM_RADIUS, 1, 0.0);
    if (smallRoom.empty()) {
        return false;
    }
    const HexCoord entry = cell + step(direction) * CONNECTION_ENTRY_OFFSET;
    ConnectionRoomGenerator connection(world, regionTracker);
    const ConnectionRoomGenerator::GenerationOutput built = connection.generateConnectionRoom(
            {entry, direction, HexLootLibrary::getInstance()->getLootId(traits.connectionLootName)}, dugTiles);
    if (!built.success) {
        return false;
    }
    // Kept apart from dugTiles as well, so that fillRegionTracker leaves these cells out, later
    // corridors keep away from them and no random start is drawn among them.
    nextRegionExits.insert(built.exitRoomCells.begin(), built.exitRoomCells.end());
    dugTiles.insert(built.exitRoomCells.begin(), built.exitRoomCells.end());
    buildBasicRoom(smallRoom);
    connectionBuilt = true;
    return true;
}

// ---- Corridors.

int32_t HexCaveFamilyGenerator::drawCorridorStartWidth() const {
    int32_t width = 2;
    for (int32_t i = 0; i < traits.corridorStartWidthDraws; ++i) {
        // A draw of -1 counts as 0, so each draw widens the corridor by one in a third of the
        // cases. With two draws the width lies between 2 and 4.
        width += std::max(0, HexRandom::getUniformInt(-1, 1));
    }
    return width;
}

// Grows branches from the position and returns how many corridors were built in the whole subtree.
// A corridor end from which nothing could be built is queued as a dead end for buildRoom.
int32_t HexCaveFamilyGenerator::buildCorridorsRec(const HexCoord& position, double angle, int32_t width,
                                                  int32_t height, int32_t length, int32_t depth) {
    const int32_t m = 8 - depth;
    // The upper limit shrinks with depth: up to 4 branches at depth 0, up to 1 at depth 6 and none
    // from depth 7 on, which is what ends the recursion.
    const int32_t branches = m > 1 ? HexRandom::getUniformInt(0, m / 2) : HexRandom::getUniformInt(0, 0);
    const int32_t branchWidth = std::max(width, traits.minimumBranchWidth);
    int32_t built = 0;
    for (int32_t i = 0; i < branches; ++i) {
        // The three draws add up to a length between 4 and 24, with middling lengths more likely
        // than with a single draw.
        int32_t branchLength = HexRandom::getUniformInt(2, 8);
        branchLength += HexRandom::getUniformInt(2, 8);
        branchLength += HexRandom::getUniformInt(0, 8);
        const double branchAngle = angle + HexRandom::getUniformDouble(-std::numbers::pi / 3, std::numbers::pi / 3);
        const HexCoord end = alongAngle(position, branchLength, branchAngle);
        if (tryBuildCorridor(position, end, branchWidth, height)) {
            built += 1 + buildCorridorsRec(end, branchAngle, branchWidth, height, branchLength, depth + 1);
        }
    }
    // Length 0 marks the outermost call, whose position is an existing cave cell and not the end
    // of a new corridor, so it never becomes a dead end.
    if (length > 0 && built == 0) {
        deadEnds.push_back({position, length});
    }
    return built;
}

bool HexCaveFamilyGenerator::tryBuildCorridor(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height) {
    // All four checks come before the digging, so a refused corridor changes no tile. The
    // structure check may draw a random number, so moving it changes the draws that follow.
    if (checkCorridorSurfaceBreach(a, b, width, height) || !checkCorridorInBounds(a, b, width, height) ||
        !checkCorridorSpacedFromStructures(a, b, width, height) ||
        !checkCorridorSpacedFromRegions(a, b, width, height)) {
        return false;
    }
    buildCorridor(a, b, width, height, 0);
    return true;
}

void HexCaveFamilyGenerator::buildCorridor(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height,
                                           uint64_t floorTileId) {
    for (const HexCoord& sample : corridorSamples(a, b)) {
        // Integer division: widths 2 and 3 both dig discs of radius 1, and width 1 digs a single
        // column.
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(width / 2, HexCoord2d(sample))) {
            const HexCoord floor(column.q, column.r, a.z);
            // The floor tile stays solid and the air starts one level above it: with a.z 20 and
            // height 4, levels 21 to 24 are cleared. The floor still enters dugTiles, since that
            // is the cell one walks on.
            digColumn(raised(floor, 1), height);
            // An id of 0 keeps the tiles that are already there as the floor.
            if (floorTileId != 0) {
                HexTerrainGeneratorUtility::setTile(world->getTerrain(), floor, floorTileId);
            }
            dugTiles.insert(floor);
        }
    }
}

void HexCaveFamilyGenerator::digColumn(const HexCoord& lowest, int32_t levels) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (int32_t k = 0; k < levels; ++k) {
        const HexCoord cell = raised(lowest, k);
        // Spares the incoming exit areas and the steps of spiral staircases, which later corridors
        // may cross.
        if (protectedTiles.contains(cell)) {
            continue;
        }
        HexTerrainGeneratorUtility::setTile(terrain, cell, air);
        dugTiles.insert(cell);
    }
}

// True when the cell's column and its six neighbours each hold a tile other than air somewhere at
// or above cell.z + heightOffset. That tile is the roof that keeps a dig from opening to the sky.
bool HexCaveFamilyGenerator::isDigClear(const HexCoord& cell, int32_t heightOffset) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    const int32_t from = cell.z + heightOffset;
    // Starting above the column leaves no level that could hold a roof, so the answer is no.
    if (from >= HexTerrainGeneratorUtility::COLUMN_LEVELS) {
        return false;
    }
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, HexCoord2d(cell))) {
        HexColumn& tiles = terrain->getColumn(column);
        bool covered = false;
        for (int32_t z = from; z < HexTerrainGeneratorUtility::COLUMN_LEVELS && !covered; ++z) {
            covered = tiles.getTileTypeByte(z) != air;
        }
        if (!covered) {
            return false;
        }
    }
    return true;
}

bool HexCaveFamilyGenerator::checkCorridorSurfaceBreach(const HexCoord& a, const HexCoord& b, int32_t width,
                                                        int32_t height) {
    for (const HexCoord& sample : corridorSamples(a, b)) {
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width / 2, sample)) {
            // The dig reaches height levels above the floor, so the roof is sought from the next
            // one: for a floor at 20 and height 4, from level 25.
            if (!isDigClear(cell, height + 1)) {
                return true;
            }
        }
    }
    return false;
}

bool HexCaveFamilyGenerator::checkCorridorInBounds(const HexCoord& a, const HexCoord& b, int32_t width,
                                                   int32_t /*height*/) const {
    const HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& sample : corridorSamples(a, b)) {
        // One column wider than what buildCorridor digs, so that the walls lie within the world
        // too.
        for (const HexCoord& cell : HexCoord::generateAreaCoords(width / 2 + 1, sample)) {
            if (!terrain->checkInBounds(cell) || cell.z < minimumHeight) {
                return false;
            }
        }
    }
    return true;
}

bool HexCaveFamilyGenerator::checkCorridorSpacedFromStructures(const HexCoord& a, const HexCoord& b, int32_t width,
                                                               int32_t height) {
    const std::vector<HexCoord> samples = corridorSamples(a, b);
    // Where the corridor leaves the cave it may overlap one disc's worth of it.
    const int32_t innerRadius = width / 2 + 1;
    // Only the floor level is counted here. For width 3 the radius is 2 and the allowance 19
    // cells: leaving the cave costs about one disc, while a corridor running along the cave
    // overlaps more and is refused.
    const std::set<HexCoord> inner = sweep(samples, innerRadius, 1);
    const auto innerDug = std::count_if(inner.begin(), inner.end(),
                                        [this](const HexCoord& cell) { return dugTiles.contains(cell); });
    if (innerDug > discSize(innerRadius)) {
        return false;
    }
    // The full width serves as the radius here, wider than the dug width / 2, which leaves a
    // margin of rock. Two separate pieces of contact mean the corridor would break into the cave a
    // second time.
    const std::set<HexCoord> touched = HexGeometry::getIntersection(sweep(samples, width, height), dugTiles);
    return touched.empty() || isOnePiece(touched);
}

bool HexCaveFamilyGenerator::checkCorridorSpacedFromRegions(const HexCoord& a, const HexCoord& b, int32_t radius,
                                                            int32_t height) const {
    // Callers pass the corridor's width as the radius: at width 4 the test reaches 4 columns out,
    // while the dig reaches 2.
    const std::set<HexCoord> volume = sweep(corridorSamples(a, b), radius, height);
    if (!regionTracker->getRegionsIntersection(volume).empty()) {
        return false;
    }
    return std::none_of(volume.begin(), volume.end(),
                        [this](const HexCoord& cell) { return nextRegionExits.contains(cell); });
}

// Follows a ray out of the cave and reports where it enters it again. A ray that never leaves, or
// never comes back within its length, fails.
HexCaveFamilyGenerator::ConnectingCorridorCheck HexCaveFamilyGenerator::checkConnectingCorridor(
        const HexCoord& start, double angle) const {
    const HexCoord target = alongAngle(start, CONNECTING_RAY_LENGTH, angle);
    int32_t inside = 0;
    int32_t outside = 0;
    bool left = false;
    for (const HexCoord& sample : corridorSamples(start, target)) {
        const bool dug = dugTiles.contains(sample);
        if (dug && !left) {
            ++inside;
            continue;
        }
        ++outside;
        if (dug) {
            // Back in the cave: a loop only when the ray spent longer outside.
            if (outside > inside) {
                return {true, sample};
            }
            return {};
        }
        left = true;
    }
    return {};
}

void HexCaveFamilyGenerator::buildConnectingCorridor(const HexCoord& start, int32_t height) {
    std::array<double, CONNECTING_ANGLES> angles{};
    // All angles are drawn before the first is tried, so their number does not depend on which ray
    // succeeds.
    for (double& angle : angles) {
        angle = HexRandom::getUniformDouble(0.0, TWO_PI);
    }
    for (double angle : angles) {
        const ConnectingCorridorCheck ray = checkConnectingCorridor(start, angle);
        if (!ray.success) {
            continue;
        }
        // The two draws give a width between 1 and 4.
        int32_t width = HexRandom::getUniformInt(1, 2);
        width += HexRandom::getUniformInt(0, 2);
        // It joins two parts of the cave, so the dug cells are not in its way.
        if (!checkCorridorSurfaceBreach(start, ray.end, width, height) &&
            checkCorridorInBounds(start, ray.end, width, height) &&
            checkCorridorSpacedFromRegions(start, ray.end, width, height)) {
            buildCorridor(start, ray.end, width, height, 0);
            // One loop per dead end is enough. When no ray fits, the dead end stays as it is.
            return;
        }
    }
}

// ---- Rooms and stairs.

void HexCaveFamilyGenerator::buildRoom(const HexCoord& deadEnd) {
    // Draws a kind of room per attempt until one fits. A builder that returns false has dug no
    // corridor or room, so the next attempt starts from the same cave.
    for (int32_t attempt = 0; attempt < ROOM_ATTEMPTS; ++attempt) {
        // Rooms that change level only while the cave is still small.
        const bool low = dugTiles.size() < maximumTiles;
        const int32_t kind = HexRandom::getUniformInt(0, 1000);
        bool built = false;
        // Without special regions, kinds 600 to 699 fall through to the plain cave room below.
        if (kind >= 600 && kind < 700 && traits.opensSpecialRegions) {
            const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
            built = buildSpecialRegionConnectionRoom(deadEnd, direction);
        } else if (!low || kind >= 400 || (kind >= 200 && kind < 250)) {
            built = buildCaveRoom(deadEnd);
        } else if (kind < 100) {
            built = buildSpiralUp(deadEnd);
        } else if (kind < 150) {
            built = buildSpiralDown(deadEnd);
        } else if (kind < 300) {
            built = false; // 150..199 and 250..299: the attempt is used up
        } else if (kind < 350) {
            built = buildRopeUpRoom(deadEnd);
        } else {
            built = buildRopeDownRoom(deadEnd);
        }
        if (built) {
            return;
        }
    }
    // Every attempt failed; buildCaves later tries to turn this dead end into a loop.
    unplacedDeadEnds.push_back({deadEnd, 0});
}

// Returns the cells of a room's floor, walls included, or an empty set when the room does not fit.
// It digs nothing, so callers can test several rooms before committing to one.
std::set<HexCoord> HexCaveFamilyGenerator::findRoomShape(const HexCoord& centre, int32_t radius, int32_t length,
                                                         double angle) {
    const std::set<HexCoord> shape = HexRoomGenerator::generateRoomShape(centre, angle, radius, length);
    // The room may join the cave, but in one piece only.
    const std::set<HexCoord> overlap = HexGeometry::getIntersection(shape, dugTiles);
    if (!overlap.empty() && !isOnePiece(overlap)) {
        return {};
    }
    const HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : shape) {
        // The room's air reaches roomHeight levels above its floor, so the roof has to lie higher
        // than that.
        if (!isDigClear(cell, roomHeight + 1)) {
            return {};
        }
    }
    for (const HexCoord& cell : shape) {
        if (!terrain->checkInBounds(cell) || cell.z < minimumHeight) {
            return {};
        }
    }
    if (intersectsWithRegions(shape, roomHeight)) {
        return {};
    }
    return shape;
}

bool HexCaveFamilyGenerator::intersectsWithRegions(const std::set<HexCoord>& area, int32_t height) const {
    std::set<HexCoord> volume;
    for (const HexCoord& cell : area) {
        for (int32_t k = 0; k < height; ++k) {
            volume.insert(raised(cell, k));
        }
    }
    return !regionTracker->getRegionsIntersection(volume).empty();
}

void HexCaveFamilyGenerator::buildBasicRoom(const std::set<HexCoord>& shape) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // Cells that belong to a region in the tracker or are protected keep their tiles, and are not
    // recorded as dug here.
    const auto free = [this](const HexCoord& cell) {
        return regionTracker->getRegion(cell) == 0 && !protectedTiles.contains(cell);
    };
    // The border stays rock: it is the room's wall.
    for (const HexCoord& floor : HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape))) {
        // The floor is only recorded; its tile stays, and the air begins one level up.
        if (free(floor)) {
            dugTiles.insert(floor);
        }
        for (int32_t level = 1; level <= roomHeight; ++level) {
            const HexCoord cell = raised(floor, level);
            if (free(cell)) {
                HexTerrainGeneratorUtility::setTile(terrain, cell, air);
                dugTiles.insert(cell);
            }
        }
    }
}

bool HexCaveFamilyGenerator::buildCaveRoom(const HexCoord& position) {
    int32_t radius = 2;
    for (int32_t i = 0; i < traits.caveRoomRadiusDraws; ++i) {
        radius += HexRandom::getUniformInt(0, 2);
    }
    int32_t length = HexRandom::getUniformInt(1, 3);
    for (int32_t i = 0; i < traits.caveRoomLengthSpreadDraws; ++i) {
        length += HexRandom::getUniformInt(-3, 3);
    }
    // The spread can push the sum below 1: a first draw of 1 followed by -3 gives -2, which
    // becomes 1.
    length = std::max(length, 1);
    const std::set<HexCoord> shape = findRoomShape(position, radius, length, 0.0);
    if (shape.empty()) {
        return false;
    }
    buildBasicRoom(shape);
    return true;
}

// Tests two rooms of the same size, one above the other, and digs neither. The two shapes may be
// used only when the result is true.
bool HexCaveFamilyGenerator::findRoomPair(const HexCoord& position, int32_t levels, std::set<HexCoord>& first,
                                          std::set<HexCoord>& second) {
    const int32_t size = HexRandom::getUniformInt(0, 2) + 3;
    first = findRoomShape(position, size, 1, 0.0);
    if (first.empty()) {
        return false;
    }
    // Callers pass roomHeight + 1 levels, up or down, which puts the upper floor directly on top
    // of the lower room's highest air level.
    const HexCoord other = raised(position, levels);
    second = findRoomShape(other, size, 1, 0.0);
    if (second.empty()) {
        return false;
    }
    // Room around the second room for the corridors that grow from it.
    return !findRoomShape(other, 2 * size, 1, 0.0).empty();
}

bool HexCaveFamilyGenerator::buildRopeUpRoom(const HexCoord& position) {
    std::set<HexCoord> lower, upper;
    if (!findRoomPair(position, roomHeight + 1, lower, upper)) {
        return false;
    }
    buildBasicRoom(lower);
    buildBasicRoom(upper);
    const HexCoord top = raised(position, roomHeight + 1);
    HexTerrain* terrain = world->getTerrain();
    // The hole tile marks the foot of the shaft, and turning the upper floor's centre to air joins
    // the two rooms.
    HexTerrainGeneratorUtility::setTile(terrain, position, HexTileLibrary::getInstance()->getTileId("hole_dirt"));
    HexTerrainGeneratorUtility::setTile(terrain, top, HexTileLibrary::getInstance()->getAirTileId());
    // Reserved for the populator through generate.
    ropeTiles.insert(position);
    // New corridors leave from the upper room only; the lower one is where the cave already
    // arrives.
    addCorridorStartsFromRoom(top, 2);
    return true;
}

bool HexCaveFamilyGenerator::buildRopeDownRoom(const HexCoord& position) {
    std::set<HexCoord> upper, lower;
    // The first room is the one at the position, so here the pair comes back as upper, then lower.
    if (!findRoomPair(position, -(roomHeight + 1), upper, lower)) {
        return false;
    }
    buildBasicRoom(upper);
    buildBasicRoom(lower);
    const HexCoord bottom = raised(position, -(roomHeight + 1));
    HexTerrain* terrain = world->getTerrain();
    HexTerrainGeneratorUtility::setTile(terrain, bottom, HexTileLibrary::getInstance()->getTileId("hole_dirt"));
    HexTerrainGeneratorUtility::setTile(terrain, position, HexTileLibrary::getInstance()->getAirTileId());
    // The foot of the shaft is reserved, which here is the lower room's centre and not the dead
    // end itself.
    ropeTiles.insert(bottom);
    addCorridorStartsFromRoom(bottom, 2);
    return true;
}

bool HexCaveFamilyGenerator::buildSpiralUp(const HexCoord& position) {
    std::set<HexCoord> lower, upper;
    if (!findRoomPair(position, roomHeight + 1, lower, upper)) {
        return false;
    }
    buildBasicRoom(lower);
    buildBasicRoom(upper);
    buildSpiralStaircase(position);
    addCorridorStartsFromRoom(raised(position, roomHeight + 1), 2);
    return true;
}

bool HexCaveFamilyGenerator::buildSpiralDown(const HexCoord& position) {
    std::set<HexCoord> upper, lower;
    if (!findRoomPair(position, -(roomHeight + 1), upper, lower)) {
        return false;
    }
    buildBasicRoom(upper);
    buildBasicRoom(lower);
    const HexCoord bottom = raised(position, -(roomHeight + 1));
    // The staircase is always built from the lower floor, so going down it starts at the new room.
    buildSpiralStaircase(bottom);
    addCorridorStartsFromRoom(bottom, 2);
    return true;
}

void HexCaveFamilyGenerator::buildSpiralStaircase(const HexCoord& lowerCentre) {
    const HexCoord2d centre(lowerCentre);
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, centre)) {
        // The levels add up to the lower room's air, the one level of the upper floor and the
        // upper room's air. All seven columns are opened, so the shaft passes through the floor
        // between.
        digColumn(HexCoord(column.q, column.r, lowerCentre.z + 1), 2 * roomHeight + 1);
    }
    // Step i rises i levels above the lower floor, one column further round
    // the shaft each time; later corridors and rooms must not dig them away.
    HexTerrain* terrain = world->getTerrain();
    const std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, centre);
    // The ring of radius 1 has six columns and each step takes one, so roomHeight must not exceed
    // 6. The last step ends at roomHeight, one level below the upper floor.
    for (int32_t i = 1; i <= roomHeight; ++i) {
        const HexCoord2d& column = ring[static_cast<std::size_t>(i - 1)];
        // The steps are made of whatever tile lies at level 0 of their own column.
        const uint64_t material = terrain->getTile(HexCoord(column.q, column.r, 0)).getTypeId();
        // Each step is filled from the lower floor upwards, so none hangs in the air. This has to
        // follow the digging above, which clears the same columns.
        for (int32_t z = lowerCentre.z; z <= lowerCentre.z + i; ++z) {
            const HexCoord cell(column.q, column.r, z);
            HexTerrainGeneratorUtility::setTile(terrain, cell, material);
            protectedTiles.insert(cell);
        }
    }
}

bool HexCaveFamilyGenerator::buildSpecialRegionConnectionRoom(const HexCoord& position,
                                                              HexCoord2d::HexDirection direction) {
    int32_t total = 0;
    for (const SpecialRegionSlot& slot : specialRegionSlots) {
        // Full slots are left out here and in the loop below. The two conditions must agree, or
        // the draw could land beyond the last open slot.
        if (slot.maximum == -1 || slot.placedCount < slot.maximum) {
            total += slot.weight;
        }
    }
    if (total <= 0) {
        return false;
    }
    const int32_t drawn = HexRandom::getUniformInt(0, total - 1);
    SpecialRegionSlot* chosen = nullptr;
    int32_t sum = 0;
    for (SpecialRegionSlot& slot : specialRegionSlots) {
        if (slot.maximum != -1 && slot.placedCount >= slot.maximum) {
            continue;
        }
        sum += slot.weight;
        // With three open slots of weight 100 the draw lies in 0 to 299. For 150 the sum 100 is
        // not enough and 200 is, so the second slot is chosen.
        if (sum > drawn) {
            chosen = &slot;
            break;
        }
    }
    if (chosen == nullptr || !chosen->generator) {
        return false; // a slot without a generator fits nowhere
    }
    const SpecialRegionGenerator::GenerationInput input{position + step(direction), direction, minimumHeight};
    SpecialRegionGenerator::GenerationResult result = chosen->generator->generate(input, dugTiles);
    if (!result.success) {
        return false;
    }
    // Counted only on success, so a set piece that did not fit here remains available to other
    // dead ends.
    ++chosen->placedCount;
    dugTiles.insert(result.exitArea.begin(), result.exitArea.end());
    // Three corridors from every connected piece of what the set piece hands back.
    std::set<HexCoord> rest = std::move(result.exitArea);
    while (!rest.empty()) {
        const HexCoord cell = HexRandom::randFromSet(rest);
        for (int32_t i = 0; i < 3; ++i) {
            corridorStarts.push_back({cell, HexRandom::getUniformDouble(0.0, TWO_PI)});
        }
        // Drops the piece that holds the drawn cell, so each round handles one piece and the loop
        // ends; two separate pieces queue six corridors.
        rest = HexGeometry::erodeFromPoint(rest, cell);
    }
    return true;
}
