/*
 * Picks waypoints by flooding the terrain from the start positions, cheapest step first, and then
 * studying what the flood reached. The crawl fills crawlRecords, which the later stages read, so
 * initializeFrontier and crawlTerrain must run before them. Dead ends become the targets of
 * routes, the route counts show where routes branch, and corridors yield landings at both ends. A
 * last filter thins the branches by walking distance. The terrain must not change between the
 * crawl and the last stage, because recorded walking steps are reused without asking the terrain
 * again.
 */
#include "pathfinding/WaypointGenerator.h"

#include "HexWorld.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "geometry/HexGridCoordTable.h"
#include "random/HexRandom.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <bit>
#include <deque>

namespace {
// Levels 0 to 63 fit the 64 bits of a column mask in findDeadEnds; a higher limit would need a
// wider mask there.
constexpr int MAX_LEVEL = 63;
constexpr int SAMPLE_SPACING = 10;
constexpr int CRAWL_CLEARANCE = 2;
constexpr int CRAWL_STEP_HEIGHT = 1;
constexpr int LONG_STEP_HEIGHT = 6;
constexpr int DEAD_END_SEARCH_LIMIT = 100;
constexpr int BRANCH_SEARCH_LIMIT = 2000;
constexpr int MAX_DEAD_END_NEIGHBOURS = 3;
constexpr int LANDING_PASSES = 4;
constexpr int MIN_LANDING_NEIGHBOURS = 4;

HexCoord stepFrom(const HexCoord& p, HexCoord2d::HexDirection d, int h) {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(d);
    return HexCoord(p.q + step.q, p.r + step.r, p.z + h);
}
} // namespace

// With every flag true, mayHoldDoorOrLadder rules nothing out. initializeFrontier replaces the
// flags of the bytes below NUM_TYPES; a byte from there up keeps true, so its door and ladder
// tests are run, not skipped.
WaypointGenerator::WaypointGenerator(HexWorld* world) : world(world) { doorOrLadderBytes.fill(true); }

WaypointGenerator::WaypointGenerator(HexWorld* world, WaypointCrawlCache* crawlCache)
    : world(world), crawlCache(crawlCache) {
    doorOrLadderBytes.fill(true);
}

HexSuperPathFinder::PathFindConfig WaypointGenerator::searchConfig(int32_t searchLimit) {
    HexSuperPathFinder::PathFindConfig config;
    config.path_type = HexSuperPathFinder::REACH;
    config.move_profile_id = 0;
    config.path_cost_profile_id = 0;
    config.clearance_height = 1;
    config.step_height = 1;
    config.search_limit = searchLimit;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    // Without it a multi-target search gives nothing.
    config.keep_partial_result = true;
    config.opens_doors = true;
    config.closes_doors = false;
    config.moves_items = false;
    config.uses_ladders = true;
    // filterDeadEnds depends on this: its bound on how far a search can get holds only while each
    // step leads to a neighbouring column.
    config.uses_ropes = false;
    config.rope_step_height = 0;
    return config;
}

// ---------------------------------------------------------------- entry operations

std::vector<HexCoord> WaypointGenerator::calculateDeadEnds(std::vector<HexCoord> starts) {
    // The starts must be in the frontier before the crawl, and the dead ends must be found before
    // they are thinned. The list returned also holds the sample positions that survived the
    // filter.
    initializeFrontier(starts);
    crawlTerrain();
    findDeadEnds();
    filterDeadEnds();
    return deadEnds;
}

std::vector<HexCoord> WaypointGenerator::generateWaypoints(std::vector<HexCoord> starts) {
    initializeFrontier(starts);
    crawlTerrain();
    // Runs before calculatePaths, since the starts it adds are origins of routes too, and
    // filterBranches begins its searches from them.
    findRegionStarts();
    findDeadEnds();
    filterDeadEnds();
    calculatePaths();
    findPathBranches();
    // Must come before filterBranches, which begins at the landings found here and protects them
    // from removal.
    findCorridors();
    filterBranches();
    return waypoints;
}

std::vector<HexCoord> WaypointGenerator::calculateCorridorLandings(std::vector<HexCoord> starts) {
    initializeFrontier(starts);
    crawlTerrain();
    findCorridors();
    return corridorLandings;
}

// ---------------------------------------------------------------- crawl

void WaypointGenerator::initializeFrontier(const std::vector<HexCoord>& starts) {
    frontier = {};
    // A crawl reaches at least one position in most columns: room for that
    // many spares the table its many doublings on the way.
    const HexCoord2d extent = world->getTerrain()->getSize();
    crawlRecords.reset(extent);
    crawlRecords.reserve(static_cast<std::size_t>(std::max(extent.q, 0)) * static_cast<std::size_t>(std::max(extent.r, 0)));
    crawlOrder.clear();
    crawlOrderStale = false;
    crawlNodeMapStale = true;
    for (int byte = 0; byte < HexTile::NUM_TYPES; ++byte) {
        const HexTile::PropertyRow& row = HexTile::getTypeProperties(static_cast<uint64_t>(byte));
        const uint64_t typeId = static_cast<uint64_t>(row[HexTile::TYPE_ID]);
        // These flags let mayHoldDoorOrLadder reject a neighbouring column from a few type bytes,
        // which spares the crawl most calls into the door and ladder managers where there are
        // neither.
        doorOrLadderBytes[static_cast<std::size_t>(byte)] =
            HexTileLibrary::getInstance()->getDoorSwitchTarget(typeId) != 0 || row[HexTile::LADDER] != 0;
    }
    startPositions.clear();
    startSet.clear();
    for (const HexCoord& start : starts) {
        addStartPosition(start);
    }
    for (const HexCoord& start : startPositions) {
        frontier.push({start, 0});
        // A start is its own predecessor at distance 0, so no step of zero or greater cost offered
        // later can replace its record.
        recordCrawlNode(start, {0, start, false});
    }
}

void WaypointGenerator::addStartPosition(const HexCoord& position) {
    // The set rejects duplicates while the vector keeps the order of arrival, in which the routes
    // are computed and the branch filter is seeded.
    if (startSet.insert(position).second) {
        startPositions.push_back(position);
    }
}

void WaypointGenerator::addCrawlStep(const HexCoord& from, const HexCoord& to, int distance, bool oneWay) {
    // One probe of the table both tests and records: most steps lead to a
    // position the crawl holds already, and a fresh one is recorded anyway.
    auto [record, fresh] = crawlRecords.tryEmplace(to, CrawlRecord{});
    // At equal distance the first predecessor stays, so the order in which steps are offered
    // matters. If a position is held at distance 20, an offer of 20 is dropped, while an offer of
    // 15 rewrites the record and pushes a second frontier entry; crawlTerrain later skips the old
    // entry with 20.
    if (!fresh && distance >= record->node.distance) {
        return;
    }
    record->node = {distance, from, oneWay};
    if (fresh) {
        crawlOrder.push_back(to);
        crawlOrderStale = true;
    }
    crawlNodeMapStale = true;
    frontier.push({to, distance});
}

void WaypointGenerator::recordCrawlNode(const HexCoord& position, const CrawlStepNode& node) {
    auto [record, fresh] = crawlRecords.tryEmplace(position, CrawlRecord{node});
    // Overwrites the node whatever its distance, unlike addCrawlStep, which only accepts a cheaper
    // one.
    record->node = node;
    if (fresh) {
        crawlOrder.push_back(position);
        crawlOrderStale = true;
    }
    crawlNodeMapStale = true;
}

const WaypointGenerator::CrawlStepNode* WaypointGenerator::findCrawlNode(const HexCoord& position) const {
    const CrawlRecord* found = crawlRecords.find(position);
    return found ? &found->node : nullptr;
}

const std::vector<HexCoord>& WaypointGenerator::crawlPositions() const {
    // Sorting is put off until someone asks, so a crawl that adds thousands of positions pays for
    // one sort. The coordinate order makes the later stages independent of the order of discovery.
    // The reference leads to the live list: no step may be recorded while a caller iterates over
    // it.
    if (crawlOrderStale) {
        std::sort(crawlOrder.begin(), crawlOrder.end());
        crawlOrderStale = false;
    }
    return crawlOrder;
}

const std::map<HexCoord, WaypointGenerator::CrawlStepNode>& WaypointGenerator::getCrawlNodes() const {
    if (crawlNodeMapStale) {
        crawlNodeMap.clear();
        for (const HexCoord& position : crawlPositions()) {
            // The positions come in ascending order, so the hint at the end is right each time and
            // spares the map a search per insertion.
            crawlNodeMap.emplace_hint(crawlNodeMap.end(), position, crawlRecords.at(position).node);
        }
        crawlNodeMapStale = false;
    }
    return crawlNodeMap;
}

bool WaypointGenerator::mayHoldDoorOrLadder(const HexCoord& position, HexCoord2d::HexDirection direction) const {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    HexColumn& column = world->getTerrain()->getColumn(HexCoord2d(position.q + step.q, position.r + step.r));
    // The door test of a step height of 1 starts at the levels z to z + 2,
    // the ladder test at z - 1 to z + 1.
    for (int64_t z = static_cast<int64_t>(position.z) - 1; z <= static_cast<int64_t>(position.z) + 2; ++z) {
        // A level below or above the column is looked up as the invalid byte, so a position at
        // level 0 does not read level -1.
        const unsigned char byte = z < 0 || z >= static_cast<int64_t>(column.getHeight())
                                       ? HexTile::INVALID_TYPE_BYTE
                                       : column.getTileTypeByte(static_cast<int>(z));
        if (doorOrLadderBytes[byte]) {
            return true;
        }
    }
    return false;
}

void WaypointGenerator::offerSteps(const HexCoord& position, const std::vector<Step>& steps) {
    // The position's distance stays as it is while its steps are offered: a
    // step back to it costs more than it.
    const int base = crawlRecords.at(position).node.distance;
    for (const Step& step : steps) {
        addCrawlStep(position, step.to, base + step.cost, step.oneWay);
    }
}

void WaypointGenerator::collectDoorStep(const HexCoord& position, HexCoord2d::HexDirection direction, int clearance,
                                        int stepHeight, std::vector<Step>& out) const {
    const HexDoorManager::DoorTarget door =
        HexDoorManager::getMoveTargetDoor(position, direction, clearance, stepHeight, world->getTerrain());
    if (door.found) {
        out.push_back({door.pos, SPECIAL_STEP_COST, false});
    }
}

void WaypointGenerator::collectLadderSteps(const HexCoord& position, HexCoord2d::HexDirection direction,
                                           std::vector<Step>& out) const {
    for (int h = -1; h <= 1; ++h) {
        const HexLadderManager::LadderExtent ladder =
            HexLadderManager::getLadderBaseAndHeight(stepFrom(position, direction, h), world->getTerrain());
        if (ladder.height > 0) {
            out.push_back({ladder.base, SPECIAL_STEP_COST, false});
            // Both ends of the ladder are offered, whichever part of it was touched: a base at
            // level 5 with height 4 gives steps to levels 5 and 9. The first of the three heights
            // that meets a ladder ends the search, so one ladder is not offered several times.
            out.push_back({ladder.base + HexCoord(0, 0, ladder.height), SPECIAL_STEP_COST, false});
            return;
        }
    }
}

void WaypointGenerator::collectRemovableBlockerSteps(const HexCoord& position, HexCoord2d::HexDirection direction,
                                                     int heightCount, std::vector<Step>& out) const {
    HexTerrain* terrain = world->getTerrain();
    for (int h = -1; h <= 1; ++h) {
        const HexCoord target = stepFrom(position, direction, h);
        // The target is the tile stood on, so it must be walkable itself; the space needed lies
        // above it.
        if (terrain->getTile(target).getProperty(HexTile::WALKABLE) != 1) {
            continue;
        }
        bool blocked = false;
        bool mustRemove = false;
        // With heightCount 2 and a target at level 10, levels 11 and 12 are tested. If 11 is open
        // and 12 holds a removable tile, the step is offered; one tile that cannot be removed
        // rules the target out.
        for (int above = 1; above <= heightCount && !blocked; ++above) {
            const HexCoord space = target + HexCoord(0, 0, above);
            if (terrain->getTile(space).getProperty(HexTile::PASSABLE_CREATURES) != 0) {
                continue;
            }
            if (isTileRemovable(space)) {
                mustRemove = true;
            } else {
                blocked = true;
            }
        }
        // A target with nothing to remove is left to the walking test in expand. The step is
        // marked one-way, so that findRegionStarts can recognise a region entered through it.
        if (!blocked && mustRemove) {
            out.push_back({target, BLOCKER_STEP_COST, true});
        }
    }
}

void WaypointGenerator::checkDoor(const HexCoord& position, HexCoord2d::HexDirection direction, int clearance,
                                  int stepHeight) {
    std::vector<Step> steps;
    collectDoorStep(position, direction, clearance, stepHeight, steps);
    // The position must have been crawled before, because offerSteps reads its recorded distance;
    // the same holds for the ladder and blocker checks below.
    offerSteps(position, steps);
}

void WaypointGenerator::checkLadder(const HexCoord& position, HexCoord2d::HexDirection direction) {
    std::vector<Step> steps;
    collectLadderSteps(position, direction, steps);
    offerSteps(position, steps);
}

void WaypointGenerator::checkRemovableBlocker(const HexCoord& position, HexCoord2d::HexDirection direction,
                                              int heightCount) {
    std::vector<Step> steps;
    collectRemovableBlockerSteps(position, direction, heightCount, steps);
    offerSteps(position, steps);
}

// Gathers the steps of one position without reading its crawl distance: costs are relative to the
// position, which is what allows the cache to reuse an expansion in another crawl. The order of
// the steps is part of the result, since addCrawlStep keeps the first of two equally cheap
// predecessors.
void WaypointGenerator::expand(const HexCoord& p, Expansion& expansion) const {
    HexTerrain* terrain = world->getTerrain();
    expansion.steps.clear();
    expansion.walkingRise.fill(NO_WALKING_STEP);
    // A step of one level at most; a position whose steps the record
    // could not hold keeps asking the step rule.
    bool recordable = true;
    for (std::size_t i = 0; i < HexCoord2d::DIRECTIONS.size(); ++i) {
        const HexCoord2d::HexDirection d = HexCoord2d::DIRECTIONS[i];
        if (mayHoldDoorOrLadder(p, d)) {
            collectDoorStep(p, d, CRAWL_CLEARANCE, CRAWL_STEP_HEIGHT, expansion.steps);
            collectLadderSteps(p, d, expansion.steps);
        }
        collectRemovableBlockerSteps(p, d, 2, expansion.steps);
        const MoveTarget walk =
            HexCreatureMovementHandler::getMoveTargetTile(terrain, p, d, CRAWL_CLEARANCE, CRAWL_STEP_HEIGHT, 0);
        if (walk.found) {
            const int64_t rise = static_cast<int64_t>(walk.pos.z) - p.z;
            // The rise must lie above the marker for no step and fit into eight bits. A single
            // rise outside that range makes the whole record unusable, and
            // collectWalkingNeighbours then asks the step rule again.
            recordable = recordable && rise > NO_WALKING_STEP && rise <= INT8_MAX;
            // Recorded even when the walk speed is 0, because the fallback in
            // collectWalkingNeighbours also looks only at whether a target was found; both ways
            // must give the same neighbours.
            expansion.walkingRise[i] = static_cast<int8_t>(rise);
        }
        // A tile with no walk speed cannot be crossed; its step is skipped.
        if (walk.found && walk.speed > 0) {
            // The faster the tile, the lower the cost, in whole numbers; the test above also keeps
            // the divisor from being 0.
            expansion.steps.push_back({walk.pos, WALK_STEP_FACTOR / walk.speed, false});
        }
        const MoveTarget jump =
            HexCreatureMovementHandler::getMoveTargetTileReversed(terrain, p, d, CRAWL_CLEARANCE, LONG_STEP_HEIGHT, 0);
        if (jump.found && jump.speed > 0) {
            // Long steps are one-way as well: collectWalkableNeighbours leaves them out, so they
            // do not join two regions.
            expansion.steps.push_back({jump.pos, LONG_STEP_FACTOR / jump.speed, true});
        }
    }
    expansion.walkingKnown = recordable;
}

void WaypointGenerator::crawlTerrain() {
    if (crawlCache != nullptr) {
        // Must precede the first find of this crawl, or steps from before a terrain change would
        // be offered.
        crawlCache->refresh(world->getTerrain());
    }
    // One object serves all the expansions that are not cached, so its step vector keeps its
    // capacity; expand clears it on entry.
    Expansion fresh;
    while (!frontier.empty()) {
        const CrawlEntry entry = frontier.top();
        const HexCoord p = entry.position;
        frontier.pop();
        const CrawlStepNode* node = findCrawlNode(p);
        // An entry left behind by a cheaper step to p: p was expanded at its
        // final distance already, and every step offered again would cost
        // no less than what it offered then, so expanding again finds nothing.
        if (node != nullptr && entry.distance > node->distance) {
            continue;
        }
        // The pointer into the cache stays valid until the end of this round, since store is
        // called only when nothing was found.
        const Expansion* expansion = crawlCache != nullptr ? crawlCache->find(p) : nullptr;
        if (expansion == nullptr) {
            expand(p, fresh);
            if (crawlCache != nullptr) {
                crawlCache->store(p, fresh);
            }
            expansion = &fresh;
        }
        // (Recording a step may move the table's entries: no pointer into it is kept.)
        offerSteps(p, expansion->steps);
        CrawlRecord& expanded = *crawlRecords.find(p);
        // The walking steps are copied from the expansion, cached or fresh, into the crawl's own
        // record, so the later stages need neither the cache nor the step rule.
        expanded.walkingKnown = expansion->walkingKnown;
        expanded.walkingRise = expansion->walkingRise;
    }
}

void WaypointGenerator::collectWalkingNeighbours(const HexCoord& position, std::vector<HexCoord>& out) const {
    // The crawl asked the same step rule of every position it expanded, and
    // the terrain has not changed since.
    if (const CrawlRecord* record = crawlRecords.find(position); record != nullptr && record->walkingKnown) {
        for (std::size_t i = 0; i < HexCoord2d::DIRECTIONS.size(); ++i) {
            if (record->walkingRise[i] != NO_WALKING_STEP) {
                // A recorded rise of -1 gives the neighbour one level lower in that direction.
                // Neighbours are appended, so callers clear the vector first.
                out.push_back(stepFrom(position, HexCoord2d::DIRECTIONS[i], record->walkingRise[i]));
            }
        }
        return;
    }
    // Reached for a position the crawl did not hold, or one whose rises could not be recorded.
    HexTerrain* terrain = world->getTerrain();
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        const MoveTarget walk =
            HexCreatureMovementHandler::getMoveTargetTile(terrain, position, d, CRAWL_CLEARANCE, CRAWL_STEP_HEIGHT, 0);
        if (walk.found) {
            out.push_back(walk.pos);
        }
    }
}

// Gives the neighbours that make up one region: walking steps, doors and ladder ends. Removable
// blockers and long steps are left out on purpose of the region search, which looks for areas
// entered only through those. The list may hold duplicates and positions that were not crawled;
// findRegionStarts tolerates both.
void WaypointGenerator::collectWalkableNeighbours(const HexCoord& position, std::vector<HexCoord>& out) const {
    collectWalkingNeighbours(position, out);
    HexTerrain* terrain = world->getTerrain();
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        if (!mayHoldDoorOrLadder(position, d)) {
            continue;
        }
        const HexDoorManager::DoorTarget door =
            HexDoorManager::getMoveTargetDoor(position, d, CRAWL_CLEARANCE, CRAWL_STEP_HEIGHT, terrain);
        if (door.found) {
            out.push_back(door.pos);
        }
        for (int h = -1; h <= 1; ++h) {
            const HexLadderManager::LadderExtent ladder =
                HexLadderManager::getLadderBaseAndHeight(stepFrom(position, d, h), terrain);
            if (ladder.height > 0) {
                out.push_back(ladder.base);
                out.push_back(ladder.base + HexCoord(0, 0, ladder.height));
                // Stops at the first height that meets a ladder, as collectLadderSteps does, so
                // both see the same ladder.
                break;
            }
        }
    }
}

bool WaypointGenerator::isTileRemovable(const HexCoord& position) const {
    const HexTile tile = world->getTerrain()->getTile(position);
    return tile.getProperty(HexTile::ITEM_TILE) == 1 || HexTileLibrary::getInstance()->getTileLoot(tile.getTypeId()) != 0;
}

// ---------------------------------------------------------------- dead ends and routes

std::vector<HexCoord> WaypointGenerator::positionsAround(const HexCoord& p) {
    std::vector<HexCoord> around;
    // Six directions with three levels each; the position's own column is not included.
    around.reserve(18);
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        for (int h = -1; h <= 1; ++h) {
            around.push_back(stepFrom(p, d, h));
        }
    }
    return around;
}

void WaypointGenerator::findDeadEnds() {
    deadEnds.clear();
    const HexCoord2d extent = world->getTerrain()->getSize();
    // Most positions have many crawled neighbours: counting them on a mask
    // of crawled levels per column rules those out without a table look-up,
    // and only the few thin positions compare distances.
    const int32_t sizeQ = std::max(extent.q, 0);
    const int32_t sizeR = std::max(extent.r, 0);
    auto inside = [&](int64_t q, int64_t r) { return q >= 0 && q < sizeQ && r >= 0 && r < sizeR; };
    auto columnIndex = [&](int64_t q, int64_t r) { return static_cast<std::size_t>(q * sizeR + r); };
    std::vector<uint64_t> crawledLevels(static_cast<std::size_t>(sizeQ) * static_cast<std::size_t>(sizeR), 0);
    bool masked = true;
    for (const HexCoord& p : crawlPositions()) {
        if (!inside(p.q, p.r) || p.z < 0 || p.z > MAX_LEVEL) {
            masked = false; // a position the masks cannot hold: every position is looked up
            break;
        }
        crawledLevels[columnIndex(p.q, p.r)] |= uint64_t{1} << p.z;
    }
    for (const HexCoord& p : crawlPositions()) {
        if (masked) {
            // Levels p.z - 1 .. p.z + 1 of a neighbouring column.
            const uint64_t window = p.z == 0 ? uint64_t{3} : uint64_t{7} << (p.z - 1);
            int count = 0;
            for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
                const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(d);
                const int64_t q = static_cast<int64_t>(p.q) + step.q;
                const int64_t r = static_cast<int64_t>(p.r) + step.r;
                if (inside(q, r)) {
                    count += std::popcount(crawledLevels[columnIndex(q, r)] & window);
                }
            }
            // Four crawled neighbours or more already exclude a dead end, whatever their
            // distances. The mask count agrees with the look-ups below, because masks are used
            // only when every crawled position fits into them.
            if (count > MAX_DEAD_END_NEIGHBOURS) {
                continue;
            }
        }
        const CrawlStepNode& node = *findCrawlNode(p);
        int count = 0;
        bool fartherNeighbour = false;
        for (const HexCoord& n : positionsAround(p)) {
            if (const CrawlStepNode* found = findCrawlNode(n)) {
                ++count;
                fartherNeighbour = fartherNeighbour || found->distance > node.distance;
            }
        }
        // A dead end has at most three crawled neighbours, none of them farther from the starts
        // than itself. Neighbours at equal distance do not disqualify it, so two adjacent cells
        // may both pass; filterDeadEnds thins such groups.
        if (count <= MAX_DEAD_END_NEIGHBOURS && !fartherNeighbour) {
            deadEnds.push_back(p);
        }
    }
    samplePositions.clear();
    // Looks at columns 0, 10, 20 and so on in both directions and takes each crawled level. These
    // samples give open ground without dead ends some route targets too.
    for (int q = 0; q < extent.q; q += SAMPLE_SPACING) {
        for (int r = 0; r < extent.r; r += SAMPLE_SPACING) {
            for (int z = 0; z <= MAX_LEVEL; ++z) {
                if (findCrawlNode(HexCoord(q, r, z)) != nullptr) {
                    samplePositions.emplace_back(q, r, z);
                }
            }
        }
    }
}

void WaypointGenerator::filterDeadEnds() {
    // Candidates are handled in list order and each removes the others it reaches, so the shuffle
    // decides which of a group of close dead ends stays. The samples are appended after it and get
    // their turn last.
    HexRandom::shuffle(deadEnds.begin(), deadEnds.end());
    std::vector<HexCoord> candidates = deadEnds;
    candidates.insert(candidates.end(), samplePositions.begin(), samplePositions.end());
    std::set<HexCoord> remaining(candidates.begin(), candidates.end());
    const HexSuperPathFinder::PathFindConfig config = searchConfig(DEAD_END_SEARCH_LIMIT);
    // Every step of these searches (walking, doors, ladders; no ropes) leads
    // to a neighbouring column, so a search of n expansions reaches nothing
    // farther than n columns from its start. Handing each search only the
    // candidates within that reach finds the same targets, without making
    // the whole filter quadratic in the number of candidates.
    const int32_t reach = config.search_limit + 1;
    const int32_t bucketColumns = std::max(reach, 1);
    auto bucketOf = [bucketColumns](const HexCoord& c) {
        // Rounds down for negative coordinates too: with a width of 101, coordinate -1 has
        // quotient 0 and is corrected to bucket -1, while 101 falls into bucket 1.
        return std::make_pair(c.q / bucketColumns - (c.q % bucketColumns < 0 ? 1 : 0),
                              c.r / bucketColumns - (c.r % bucketColumns < 0 ? 1 : 0));
    };
    std::map<std::pair<int32_t, int32_t>, std::vector<HexCoord>> buckets;
    for (const HexCoord& c : candidates) {
        buckets[bucketOf(c)].push_back(c);
    }
    std::vector<HexCoord> near;
    for (const HexCoord& e : candidates) {
        if (remaining.count(e) == 0) {
            continue;
        }
        near.clear();
        const auto [bq, br] = bucketOf(e);
        // A bucket is as wide as the reach, so the buckets next to the candidate's own cover it. A
        // candidate at 150 lies in bucket 1; its reach runs from 49 to 251, which are buckets 0
        // and 2.
        for (int32_t dq = -1; dq <= 1; ++dq) {
            for (int32_t dr = -1; dr <= 1; ++dr) {
                auto found = buckets.find({bq + dq, br + dr});
                if (found == buckets.end()) {
                    continue;
                }
                for (const HexCoord& c : found->second) {
                    if (c.getDistance2d(e) <= reach) {
                        near.push_back(c);
                    }
                }
            }
        }
        for (const auto& [target, steps] : HexSuperPathFinder::findMultiPath(world, e, near, config)) {
            if (target != e) {
                // The buckets still list targets removed earlier, and erasing one of them again
                // does nothing. The candidate itself is kept even though it is among its own
                // targets.
                remaining.erase(target);
            }
        }
    }
    deadEnds.assign(remaining.begin(), remaining.end());
}

void WaypointGenerator::findRegionStarts() {
    // The sets are kept by the crawl's own entry numbers, every crawled
    // position its own set at first.
    constexpr uint32_t NO_ENTRY = HexGridCoordTable<CrawlRecord>::NO_ENTRY;
    std::vector<uint32_t> parent(crawlRecords.size());
    for (uint32_t i = 0; i < parent.size(); ++i) {
        parent[i] = i;
    }
    // Iterative, so that a long chain cannot exhaust the stack; the roots are
    // those of the recursive form, and every position on the way is pointed
    // at its root as that form does.
    auto rootEntry = [&parent](uint32_t x) {
        uint32_t top = x;
        while (parent[top] != top) {
            top = parent[top];
        }
        uint32_t walk = x;
        while (walk != top) {
            const uint32_t next = parent[walk];
            // Points each entry passed straight at the root: a chain of 3 to 2 to 1 becomes 3 to 1
            // and 2 to 1, so the next look-up is short.
            parent[walk] = top;
            walk = next;
        }
        return top;
    };
    auto root = [&](const HexCoord& x) { return crawlRecords.keyOf(rootEntry(crawlRecords.entryOf(x))); };
    std::vector<HexCoord> neighbours;
    for (const HexCoord& p : crawlPositions()) {
        const uint32_t own = crawlRecords.entryOf(p);
        neighbours.clear();
        collectWalkableNeighbours(p, neighbours);
        for (const HexCoord& n : neighbours) {
            const uint32_t other = crawlRecords.entryOf(n);
            if (other == NO_ENTRY) {
                continue;
            }
            const uint32_t a = rootEntry(own);
            const uint32_t b = rootEntry(other);
            if (a != b) {
                // Joining roots, not the entries themselves, merges both whole sets. The link
                // counts in both directions, even if the step was found from one side only.
                parent[b] = a;
            }
        }
    }
    std::set<HexCoord> startRoots;
    for (const HexCoord& start : startPositions) {
        if (findCrawlNode(start) != nullptr) {
            startRoots.insert(root(start));
        }
    }
    std::map<HexCoord, std::pair<int, HexCoord>> remembered; // root -> (distance, position)
    for (const HexCoord& p : crawlPositions()) {
        const CrawlStepNode& node = *findCrawlNode(p);
        if (!node.one_way) {
            continue;
        }
        const HexCoord r = root(p);
        // A region that holds a start is served already and needs no further one.
        if (startRoots.count(r) != 0) {
            continue;
        }
        auto found = remembered.find(r);
        // Keeps the nearest one-way arrival of each region: of distances 40 and 25, the one with
        // 25 stays. On a tie the first in coordinate order stays.
        if (found == remembered.end() || node.distance < found->second.first) {
            remembered[r] = {node.distance, p};
        }
    }
    for (const auto& entry : remembered) {
        // The new starts are not crawled again; they serve only as origins for the routes and the
        // branch filter.
        addStartPosition(entry.second.second);
    }
}

void WaypointGenerator::calculatePaths() {
    const HexCoord2d extent = world->getTerrain()->getSize();
    // One expansion for each cell of levels 0 to 63, so a terrain of 20 by 30 columns gets a limit
    // of 38400.
    const HexSuperPathFinder::PathFindConfig config = searchConfig(extent.q * extent.r * (MAX_LEVEL + 1));
    // The routes cross the same cells many times over: they are counted in a
    // table indexed by column and enter the ordered map once per cell.
    HexGridCoordTable<int> counts(extent);
    std::vector<HexCoord> counted;
    // Each route is counted as it is rebuilt: a whole-world flood reaches
    // thousands of dead ends, and keeping all their routes at once would
    // cost more than the rest of the world.
    auto countRoute = [&](const HexCoord&, const HexSuperPathFinder::PathSteps& steps) {
        for (const HexSuperPathFinder::PathStep& step : steps) {
            if (step.type == HexSuperPathFinder::MOVE) {
                auto [count, fresh] = counts.tryEmplace(step.target, 0);
                ++*count;
                if (fresh) {
                    counted.push_back(step.target);
                }
            }
        }
    };
    for (const HexCoord& start : startPositions) {
        HexSuperPathFinder::visitMultiPaths(world, start, deadEnds, config, countRoute);
    }
    std::sort(counted.begin(), counted.end());
    for (const HexCoord& cell : counted) {
        // Routes from different starts were added up in the same table, so a cell's count covers
        // all origins together.
        pathCounts[cell] += counts.at(cell);
    }
}

void WaypointGenerator::findPathBranches() {
    waypoints.clear();
    for (const auto& [p, count] : pathCounts) {
        int lower = 0;
        int equal = 0;
        int higher = 0;
        for (const HexCoord& n : positionsAround(p)) {
            auto found = pathCounts.find(n);
            if (found == pathCounts.end()) {
                continue;
            }
            if (found->second < count) {
                ++lower;
            } else if (found->second == count) {
                ++equal;
            } else {
                ++higher;
            }
        }
        // A branch is a cell where traffic drops and no neighbour carries more. On a trunk with
        // count 3 that splits into 2 and 1, the last trunk cell sees one equal and two lower
        // counts and is taken. Cells inside the trunk have two equal neighbours, and the first
        // cells of the branches have a higher one, so they are not.
        if (lower >= 1 && equal <= 1 && higher == 0) {
            waypoints.push_back(p);
        }
    }
    // A single route has the same count throughout and so no lower neighbour anywhere; a random
    // cell of it then serves as the waypoint. Without any routes the list stays empty.
    if (waypoints.empty() && !pathCounts.empty()) {
        const int32_t j = HexRandom::getUniformInt(0, static_cast<int32_t>(pathCounts.size()) - 1);
        waypoints.push_back(std::next(pathCounts.begin(), j)->first);
    }
}

// ---------------------------------------------------------------- corridors and spacing

int WaypointGenerator::countSameHeightNeighbours(const HexCoord& position) const {
    std::vector<HexCoord> neighbours;
    collectWalkingNeighbours(position, neighbours);
    return static_cast<int>(
        std::count_if(neighbours.begin(), neighbours.end(), [&](const HexCoord& n) { return n.z == position.z; }));
}

void WaypointGenerator::findCorridors() {
    corridorLandings.clear();
    CorridorMap corridors;
    std::vector<HexCoord> around;
    std::vector<HexCoord> aroundFirst;
    for (const HexCoord& p : crawlPositions()) {
        around.clear();
        collectWalkingNeighbours(p, around);
        if (around.size() != 2) {
            continue;
        }
        aroundFirst.clear();
        collectWalkingNeighbours(around[0], aroundFirst);
        // A corridor cell has two walking neighbours that do not adjoin each other. If they do,
        // the cell is a corner that can be bypassed, not a passage.
        if (std::find(aroundFirst.begin(), aroundFirst.end(), around[1]) == aroundFirst.end()) {
            corridors.emplace(p, std::make_pair(around[0], around[1]));
        }
    }

    std::set<HexCoord> visited;
    std::set<HexCoord> landings;
    for (const auto& [cell, sides] : corridors) {
        if (visited.count(cell) != 0) {
            continue;
        }
        visited.insert(cell);
        bool closed = false;
        int cells = 1;
        std::vector<HexCoord> ends;
        // Walks from the cell to both sides until the corridor ends. For cells A, B, C between
        // rooms X and Y, starting at A, the first side ends at once in X and the second passes B
        // and C and ends in Y, which gives three cells and two ends.
        for (const HexCoord& side : {sides.first, sides.second}) {
            HexCoord previous = cell;
            HexCoord current = side;
            while (true) {
                auto found = corridors.find(current);
                if (found == corridors.end()) {
                    ends.push_back(current);
                    break;
                }
                if (visited.count(current) != 0) {
                    // Running into a visited cell means a ring, or a corridor already walked;
                    // either way there are not two free ends.
                    closed = true;
                    break;
                }
                const auto& [first, second] = found->second;
                // The walk came from a cell that this one does not count among its own sides, so
                // the chain breaks here and the previous cell becomes the end.
                if (first != previous && second != previous) {
                    ends.push_back(previous);
                    break;
                }
                visited.insert(current);
                ++cells;
                const HexCoord next = first == previous ? second : first;
                previous = current;
                current = next;
            }
        }
        // A passage of a single cell gets no landings. Both ends must find one, or neither is
        // kept.
        if (cells > 1 && !closed && ends.size() == 2) {
            HexCoord first;
            HexCoord second;
            if (findCorridorLanding(ends[0], corridors, first) && findCorridorLanding(ends[1], corridors, second)) {
                landings.insert(first);
                landings.insert(second);
            }
        }
    }
    corridorLandings.assign(landings.begin(), landings.end());
}

bool WaypointGenerator::findCorridorLanding(const HexCoord& corridorEnd, const CorridorMap& corridors,
                                            HexCoord& landing) const {
    std::set<HexCoord> seen{corridorEnd};
    std::vector<HexCoord> current{corridorEnd};
    std::vector<HexCoord> neighbours;
    for (int pass = 0; pass < LANDING_PASSES && !current.empty(); ++pass) {
        std::vector<HexCoord> next;
        for (const HexCoord& q : current) {
            neighbours.clear();
            collectWalkingNeighbours(q, neighbours);
            for (const HexCoord& n : neighbours) {
                // The insertion comes last, so only crawled positions outside corridors are marked
                // as seen, and each is looked at in one pass only.
                if (corridors.count(n) != 0 || findCrawlNode(n) == nullptr || !seen.insert(n).second) {
                    continue;
                }
                next.push_back(n);
            }
        }
        // Starting at 3 means that only a position with four or more level neighbours is accepted,
        // and landing is written only when the result is true. Passes go outward from the
        // corridor's end, so the nearest ring with such a position wins; within it the largest
        // count does, and the first on a tie.
        int best = MIN_LANDING_NEIGHBOURS - 1;
        for (const HexCoord& s : next) {
            const int k = countSameHeightNeighbours(s);
            if (k > best) {
                best = k;
                landing = s;
            }
        }
        if (best >= MIN_LANDING_NEIGHBOURS) {
            return true;
        }
        current = std::move(next);
    }
    return false;
}

void WaypointGenerator::filterBranches() {
    std::set<HexCoord> candidates(waypoints.begin(), waypoints.end());
    const std::set<HexCoord> landingSet(corridorLandings.begin(), corridorLandings.end());
    std::vector<HexCoord> targets = waypoints;
    targets.insert(targets.end(), corridorLandings.begin(), corridorLandings.end());
    // Each search is handed only the targets in the box of the cells it
    // reached (the others it could not reach anyway), so that the filter does
    // not grow with the square of the number of waypoints.
    std::sort(targets.begin(), targets.end());
    auto targetsInBox = [&targets](const HexCoord& low, const HexCoord& high) {
        std::vector<HexCoord> inside;
        auto first = std::lower_bound(targets.begin(), targets.end(), HexCoord(low.q, low.r, low.z));
        // The targets are sorted by q first, so the loop may stop at the first q beyond the box.
        // The other two coordinates are not in order across columns and are tested one by one.
        for (auto it = first; it != targets.end() && it->q <= high.q; ++it) {
            if (it->r >= low.r && it->r <= high.r && it->z >= low.z && it->z <= high.z) {
                inside.push_back(*it);
            }
        }
        return inside;
    };

    std::deque<HexCoord> queue(corridorLandings.begin(), corridorLandings.end());
    queue.insert(queue.end(), startPositions.begin(), startPositions.end());
    // The starts take part as candidates for now, because the loop searches only from positions
    // that still are candidates. They are taken out again at the end.
    candidates.insert(queue.begin(), queue.end());

    const HexSuperPathFinder::PathFindConfig config = searchConfig(BRANCH_SEARCH_LIMIT);
    std::set<HexCoord> processed;
    while (!queue.empty()) {
        const HexCoord p = queue.front();
        queue.pop_front();
        // A position may be queued by several searches, and it may have been removed as too close
        // since it was queued; in both cases no search is run from it.
        if (!processed.insert(p).second || candidates.count(p) == 0) {
            continue;
        }
        std::vector<std::pair<std::size_t, HexCoord>> noted;
        for (const auto& [t, steps] : HexSuperPathFinder::findMultiPathWithin(world, p, targetsInBox, config)) {
            if (t == p || landingSet.count(t) != 0) {
                continue;
            }
            if (steps.size() >= MIN_WAYPOINT_STEPS) {
                noted.emplace_back(steps.size(), t);
            } else {
                // Too few steps from a kept position, so the target is dropped. Landings were
                // skipped above and cannot be lost here.
                candidates.erase(t);
            }
        }
        // Equal step counts keep coordinate order.
        std::stable_sort(noted.begin(), noted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : noted) {
            // The nearest waypoints are appended first, so the thinning spreads outward from the
            // landings and starts, and a near waypoint gets its turn before the farther ones of
            // the same search.
            queue.push_back(entry.second);
        }
    }
    for (const HexCoord& start : startPositions) {
        // A start leaves the result even if it was also found as a branch, unless it is a landing.
        // Waypoints that no search reached stay in.
        if (landingSet.count(start) == 0) {
            candidates.erase(start);
        }
    }
    waypoints.assign(candidates.begin(), candidates.end());
}

// ---------------------------------------------------------------- debug markers

void WaypointGenerator::markPositions(const std::vector<HexCoord>& positions, const char* tileName) {
    const uint64_t type = HexTileLibrary::getInstance()->getTileId(tileName);
    for (const HexCoord& p : positions) {
        // Replaces the tile stood on in the world itself, so the crawl's records no longer
        // describe the terrain afterwards; mark only once the results have been taken.
        world->getTerrain()->setTile(p, type);
    }
}

void WaypointGenerator::markDeadEnds() { markPositions(deadEnds, "hole_dirt"); }

void WaypointGenerator::markBranches() { markPositions(waypoints, "yellow_marker"); }

void WaypointGenerator::markPaths() {
    std::vector<HexCoord> positions;
    for (const auto& entry : pathCounts) {
        positions.push_back(entry.first);
    }
    markPositions(positions, "red_dirt");
}
