#include "terrain_generation/HexThreatLevelCrawler.h"

#include "HexWorld.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "geometry/HexCoordTable.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <queue>

namespace HexThreatLevelCrawler {

namespace {

struct QueueEntry {
    HexCoord pos;
    int32_t level;
};

// The lowest level on top. Among equal levels the order is that of the
// standard binary heap, which decides what a limited crawl reaches and what
// maxLevel becomes; std::priority_queue over a vector is that heap.
struct HigherLevel {
    bool operator()(const QueueEntry& a, const QueueEntry& b) const { return a.level > b.level; }
};

using CrawlQueue = std::priority_queue<QueueEntry, std::vector<QueueEntry>, HigherLevel>;

// The relaxation step: a cheaper level replaces the known one and queues the position again.
void checkThreatPos(CrawlQueue& queue, HexCoordTable<int32_t>& levels, int32_t& maxLevel, const HexCoord& pos,
                    int32_t level) {
    auto [entry, inserted] = levels.tryEmplace(pos, level);
    if (!inserted) {
        if (level >= *entry) {
            return;
        }
        *entry = level;
    }
    maxLevel = std::max(maxLevel, level);
    queue.push({pos, level});
}

} // namespace

LadderCheck checkLadder(HexWorld* world, const HexCoord& pos, HexCoord2d::HexDirection direction) {
    HexTerrain* terrain = world->getTerrain();
    const HexCoord next = pos + HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
    for (int32_t offset : {-1, 0, 1}) {
        const HexLadderManager::LadderExtent ladder =
                HexLadderManager::getLadderBaseAndHeight(HexCoord(next.q, next.r, next.z + offset), terrain);
        if (ladder.height > 0) {
            return {true, ladder.base, HexCoord(ladder.base.q, ladder.base.r, ladder.base.z + ladder.height)};
        }
    }
    return {};
}

namespace {

struct CrawledLevels {
    HexCoordTable<int32_t> levels;
    int32_t maxLevel = 0;
};

// The cheapest-path crawl; with targets, it stops once each of them has
// been taken from the queue at its final level.
CrawledLevels crawl(HexWorld* world, const Params& params, const std::set<HexCoord>* targets) {
    HexTerrain* terrain = world->getTerrain();
    HexCoordTable<int32_t> levels;
    levels.assign(params.start, 0);
    int32_t maxLevel = 0;
    CrawlQueue queue;
    queue.push({params.start, 0});
    // Each target until it leaves the queue at its final level.
    HexCoordTable<bool> unsettled;
    std::size_t unsettledCount = 0;
    if (targets != nullptr) {
        unsettled.reserve(targets->size());
        for (const HexCoord& target : *targets) {
            unsettled.assign(target, true);
        }
        unsettledCount = targets->size();
    }
    while (!queue.empty()) {
        if (static_cast<int64_t>(levels.size()) >= params.maxPositions) {
            break;
        }
        if (targets != nullptr && unsettledCount == 0) {
            break;
        }
        const HexCoord pos = queue.top().pos;
        const int32_t queued = queue.top().level;
        queue.pop();
        const int32_t level = levels.at(pos);
        // A stale entry, left behind by a cheaper step to its position: the
        // entry of that level left the queue first (every step costs at least
        // one level) and was expanded then, so expanding again at the same
        // level would offer nothing cheaper than what it offered.
        if (queued != level) {
            continue;
        }
        // Levels leave the queue in ascending order, so an entry that still
        // holds its position's level is final.
        if (bool* open = unsettled.find(pos); open != nullptr && *open) {
            *open = false;
            --unsettledCount;
        }
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            if (params.useDoors) {
                const HexDoorManager::DoorTarget door = HexDoorManager::getMoveTargetDoor(
                        pos, direction, params.height, params.stepHeight, terrain);
                if (door.found) {
                    checkThreatPos(queue, levels, maxLevel, door.pos, level + 1);
                }
            }
            if (params.useLadders) {
                const LadderCheck ladder = checkLadder(world, pos, direction);
                if (ladder.found) {
                    checkThreatPos(queue, levels, maxLevel, ladder.base, level + 1);
                    checkThreatPos(queue, levels, maxLevel, ladder.top, level + 1);
                }
            }
            if (params.useJump) {
                const MoveTarget jump = HexCreatureMovementHandler::getMoveTargetTileReversed(
                        terrain, pos, direction, params.height, params.jumpHeight, 0);
                if (jump.found) {
                    checkThreatPos(queue, levels, maxLevel, jump.pos, level + JUMP_COST);
                }
            }
            const MoveTarget walk = HexCreatureMovementHandler::getMoveTargetTile(terrain, pos, direction,
                                                                                  params.height, params.stepHeight, 0);
            if (walk.found) {
                checkThreatPos(queue, levels, maxLevel, walk.pos, level + 1);
            }
        }
    }
    return {std::move(levels), maxLevel};
}

// The crawled levels in coordinate order: sorted once, then appended, which
// costs far less than inserting each into the ordered map where it falls.
ThreatLevels ordered(CrawledLevels&& crawled) {
    std::vector<std::pair<HexCoord, int32_t>> sorted;
    sorted.reserve(crawled.levels.size());
    crawled.levels.forEach([&sorted](const HexCoord& pos, int32_t level) { sorted.emplace_back(pos, level); });
    crawled.levels.clear();
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ThreatLevels result;
    for (const auto& entry : sorted) {
        result.levels.emplace_hint(result.levels.end(), entry);
    }
    result.maxLevel = crawled.maxLevel;
    return result;
}

} // namespace

ThreatLevels calculateThreatLevels(HexWorld* world, const Params& params) {
    return ordered(crawl(world, params, nullptr));
}

ThreatLevels calculateThreatLevelsOf(HexWorld* world, const Params& params, const std::set<HexCoord>& targets) {
    return ordered(crawl(world, params, &targets));
}

std::map<HexCoord, int32_t> calculateTargetLevels(HexWorld* world, const Params& params,
                                                  const std::set<HexCoord>& targets) {
    const CrawledLevels crawled = crawl(world, params, &targets);
    std::map<HexCoord, int32_t> levels;
    for (const HexCoord& target : targets) {
        if (const int32_t* found = crawled.levels.find(target)) {
            levels.emplace_hint(levels.end(), target, *found);
        }
    }
    return levels;
}

bool mayHoldPosition(HexWorld* world, const HexCoord& cell) {
    if (cell.z < 0 || cell.z + 1 >= HexTerrain::TERRAIN_HEIGHT) {
        return true; // unusual enough to keep crawling for
    }
    HexTerrain* terrain = world->getTerrain();
    // Walking and jumping end on walkable tiles, a ladder at its base (the
    // cell under its lowest tile) or on its top tile, a door on the cell
    // under its lowest tile.
    const HexTile here = terrain->getTile(cell);
    const HexTile above = terrain->getTile(cell + HexCoord(0, 0, 1));
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const bool ladderHere = here.getProperty(HexTile::LADDER) != 0;
    const bool ladderAbove = above.getProperty(HexTile::LADDER) != 0;
    // A door is the run of tiles of one door type.
    const bool doorAbove =
            tiles->getDoorSwitchTarget(above.getTypeId()) != 0 && above.getTypeId() != here.getTypeId();
    return terrain->isTileWalkable(cell) || (ladderHere && !ladderAbove) || (ladderAbove && !ladderHere) ||
           doorAbove;
}

std::vector<HexCoord> getHighThreatPositions(HexWorld* world, const HexCoord& start,
                                             const std::set<HexCoord>& candidates, double percentage) {
    Params params;
    params.start = start;
    // Only the candidates' levels are read, so the crawl may stop once each
    // candidate that could ever hold a level has its final one; the levels
    // it gives them are those of the whole crawl.
    std::set<HexCoord> targets;
    for (const HexCoord& cell : candidates) {
        if (mayHoldPosition(world, cell)) {
            targets.insert(targets.end(), cell);
        }
    }
    // A candidate that cannot hold a position never gets a level: the
    // targets' levels are all the candidates' levels.
    const std::map<HexCoord, int32_t> levels = calculateTargetLevels(world, params, targets);
    int32_t highest = 0;
    for (const auto& [pos, level] : levels) {
        highest = std::max(highest, level);
    }
    std::vector<HexCoord> positions;
    if (highest <= 0) {
        return positions;
    }
    const auto threshold = static_cast<int32_t>(highest * (0.01 * percentage));
    for (const auto& [pos, level] : levels) {
        if (level >= threshold) {
            positions.push_back(pos);
        }
    }
    return positions;
}

} // namespace HexThreatLevelCrawler
