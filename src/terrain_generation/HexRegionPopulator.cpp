/*
 * Fills a finished region with loot, spawners, container contents and scenery. populate() finds
 * the region's dead ends, crawls a threat level for its positions, and passes both to the placing
 * steps, which turn levels into relative threats for the loot and spawn libraries. The steps share
 * one random sequence, so changing their order or adding a draw changes everything placed
 * afterwards. The region's cells must already be registered in the tracker under regionId.
 */
#include "terrain_generation/HexRegionPopulator.h"

#include "HexWorld.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnLibrary.h"
#include "creatures/HexSpawnManager.h"
#include "events/EventHandler.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexLootLibrary.h"
#include "pathfinding/WaypointGenerator.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexSceneryGenerator.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A forced spawner keeps dead-end spawners at least this far (columns plus levels).
constexpr int32_t FORCED_SPAWNER_CLEARANCE = 2;

// Gives 0 for an empty map, which callers must handle before dividing by the result.
int32_t highestLevel(const std::map<HexCoord, int32_t>& threats) {
    int32_t highest = 0;
    for (const auto& [pos, level] : threats) {
        highest = std::max(highest, level);
    }
    return highest;
}

// Columns and levels count alike: a cell two columns away and one level up is at distance 3, just
// outside the clearance of 2.
int32_t spawnerDistance(const HexCoord& a, const HexCoord& b) {
    return a.getDistance2d(b) + std::abs(a.z - b.z);
}

} // namespace

HexRegionPopulator::HexRegionPopulator(HexWorld* world, HexRegionTracker* regionTracker)
    : world(world), regionTracker(regionTracker) {}

void HexRegionPopulator::populate(const HexCoord& start, uint64_t regionId, uint64_t biomeId,
                                  const std::set<HexCoord>& reservedPositions,
                                  const std::vector<HexCoord>& spawnerPositions,
                                  const std::map<HexCoord, double>& spawnerThreats) {
    std::vector<HexCoord> deadEnds;
    {
        // The inner block destroys the waypoint generator before the threat crawl begins; only the
        // filtered dead ends outlive it.
        WaypointGenerator waypoints(world, &regionTracker->getCrawlCache());
        for (const HexCoord& deadEnd : waypoints.calculateDeadEnds({start})) {
            // The search begins at the start and is not told the region, so dead ends belonging to
            // other regions are dropped here.
            if (regionTracker->getRegion(deadEnd) == regionId) {
                deadEnds.push_back(deadEnd);
            }
        }
    }

    HexThreatLevelCrawler::Params params;
    params.start = start;
    params.useJump = useJump;
    params.useLadders = useLadders;
    params.useDoors = useDoors;
    // Only the region's levels are kept, so the crawl may stop once every
    // cell of the region that could hold a position has its final level,
    // rather than go on through everything connected to the region.
    std::set<HexCoord> regionPositions;
    // The start is added without the mayHoldPosition test that the other cells must pass.
    if (regionTracker->getRegion(start) == regionId) {
        regionPositions.insert(start);
    }
    for (const HexCoord& cell : regionTracker->getRegionCoords(regionId)) {
        // A listed cell counts only if the tracker also names this region as its owner.
        if (regionTracker->getRegion(cell) == regionId && HexThreatLevelCrawler::mayHoldPosition(world, cell)) {
            // The end hint makes each insertion cheap when cells arrive in ascending order; in
            // another order the set is still correct, only slower to build.
            regionPositions.insert(regionPositions.end(), cell);
        }
    }
    // Every crawled position of the region is one of them (the start needs
    // no floor, every other position lies on one), so their levels are the
    // region's threat map.
    std::map<HexCoord, int32_t> threats =
            HexThreatLevelCrawler::calculateTargetLevels(world, params, regionPositions);

    addDeadEndLoot(deadEnds, biomeId, threats, reservedPositions);
    createSpawners(threats, deadEnds, biomeId, reservedPositions, spawnerPositions, spawnerThreats);
    fillContainerLoot(regionId, biomeId);
    // Reserved positions are removed only now, because loot and spawners scale by the highest
    // level of the whole map, and that level may lie on a reserved cell. Scenery then gets a map
    // without them.
    for (const HexCoord& reserved : reservedPositions) {
        threats.erase(reserved);
    }
    createScenery(threats, biomeId);
}

// Shuffles the cells within one step and takes the first that is walkable and not in avoid. On
// failure found keeps its old value. The shuffle uses random draws even when no cell fits.
bool HexRegionPopulator::findFreeNeighbour(const HexCoord& pos, const std::set<HexCoord>& avoid,
                                           HexCoord& found) const {
    std::vector<HexCoord> cells = HexCoord::generateAreaCoords(1, pos);
    HexRandom::shuffle(cells.begin(), cells.end());
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : cells) {
        if (terrain->isTileWalkable(cell) && avoid.count(cell) == 0) {
            found = cell;
            return true;
        }
    }
    return false;
}

void HexRegionPopulator::addDeadEndLoot(const std::vector<HexCoord>& deadEnds, uint64_t biomeId,
                                        const std::map<HexCoord, int32_t>& threats,
                                        const std::set<HexCoord>& reservedPositions) {
    EventHandler* bus = EventHandler::getInstance();
    // The initialize and terminate calls bracket the whole loop, so a new early exit must still
    // reach terminate.
    bus->initialize();
    const HexBiomeLibrary::BiomeProperties& biome = HexBiomeLibrary::getInstance()->getBiome(biomeId);
    const int32_t maxThreat = highestLevel(threats);
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& deadEnd : deadEnds) {
        HexCoord lootPos = deadEnd;
        // Loot lies on the dead end itself where possible, otherwise on a free neighbour; with
        // neither, this dead end gets none.
        if (!terrain->isTileWalkable(deadEnd) || reservedPositions.count(deadEnd) != 0) {
            if (!findFreeNeighbour(deadEnd, reservedPositions, lootPos)) {
                continue;
            }
        }
        double threat = 0;
        auto level = threats.find(lootPos);
        // Loot threat is a plain share of the highest level, so it stays at or below 1.0: level 6
        // of 10 gives about 0.6. A position the crawl did not reach counts as 0.
        if (level != threats.end() && maxThreat > 0) {
            threat = level->second * (1.0 / maxThreat);
        }
        HexLootLibrary::getInstance()->spawnLoot(biome.loot, lootPos, 0, nullptr, world, false, threat);
    }
    bus->terminate();
}

void HexRegionPopulator::createSpawners(const std::map<HexCoord, int32_t>& threats,
                                        const std::vector<HexCoord>& deadEnds, uint64_t biomeId,
                                        const std::set<HexCoord>& reservedPositions,
                                        const std::vector<HexCoord>& spawnerPositions,
                                        const std::map<HexCoord, double>& spawnerThreats) {
    const HexBiomeLibrary::BiomeProperties& biome = HexBiomeLibrary::getInstance()->getBiome(biomeId);
    // The strong end of a region is 80 % of its highest level: that level
    // gives a relative threat of 1.0, the highest 1.25. A region whose
    // highest level is below 2 is all relative threat 0.
    const int64_t scale = static_cast<int64_t>(highestLevel(threats)) * 800;
    // Integer division rounds down: a highest level of 10 gives 8000 / 1000 = 8, so level 4 has
    // threat 0.5 and level 10 has 1.25.
    const auto divisor = static_cast<int32_t>(scale / 1000);
    // A highest level of 1 gives a scale of 800 and a divisor of 0; this flag keeps such regions
    // from dividing by it.
    const bool scaled = scale >= 1000;
    // Returns false and leaves threat untouched for a position without a level. Forced spawners
    // ignore the result and keep 0, while dead ends are skipped.
    auto crawledThreat = [&](const HexCoord& pos, double& threat) {
        auto level = threats.find(pos);
        if (level == threats.end()) {
            return false;
        }
        threat = scaled ? static_cast<double>(level->second) / static_cast<double>(divisor) : 0.0;
        return true;
    };

    // Forced spawners take no density draw and ignore the reserved positions, even when they have
    // to move to a neighbour. A threat given by the caller is used as it is, without scaling.
    for (const HexCoord& pos : spawnerPositions) {
        double threat = 0;
        auto given = spawnerThreats.find(pos);
        if (given != spawnerThreats.end()) {
            threat = given->second;
        } else {
            crawledThreat(pos, threat);
        }
        addSpawnerToPos(pos, threat, biomeId, {});
    }

    for (const HexCoord& deadEnd : deadEnds) {
        // Drawn before any test, so the draws do not depend on what is skipped.
        const double u = HexRandom::getUniformDouble(0, 1);
        if (u >= biome.deadEndSpawnerDensity) {
            continue;
        }
        const bool nearForced = std::any_of(spawnerPositions.begin(), spawnerPositions.end(), [&](const HexCoord& p) {
            return spawnerDistance(p, deadEnd) <= FORCED_SPAWNER_CLEARANCE;
        });
        double threat = 0;
        if (nearForced || reservedPositions.count(deadEnd) != 0 || !crawledThreat(deadEnd, threat)) {
            continue;
        }
        addSpawnerToPos(deadEnd, threat, biomeId, reservedPositions);
    }

    // Multiplying by the reciprocal can differ from a division in the last bit, so replacing one
    // with the other may shift a threat across a boundary.
    const double reciprocal = scaled ? 1.0 / divisor : 0.0;
    // One draw is made per position in map order, reserved or not, so reserving a cell does not by
    // itself shift the draws of later cells.
    for (const auto& [pos, level] : threats) {
        const double u = HexRandom::getUniformDouble(0, 1);
        if (u < biome.spawnerDensity && reservedPositions.count(pos) == 0) {
            addSpawnerToPos(pos, scaled ? level * reciprocal : 0.0, biomeId, reservedPositions);
        }
    }
}

// Only the fallback neighbour is checked against avoid; a walkable pos is used directly, so
// callers must test it themselves. With no free neighbour, no spawner is made.
void HexRegionPopulator::addSpawnerToPos(const HexCoord& pos, double relativeThreat, uint64_t biomeId,
                                         const std::set<HexCoord>& avoid) {
    HexCoord spawnPos = pos;
    if (!world->getTerrain()->isTileWalkable(pos) && !findFreeNeighbour(pos, avoid, spawnPos)) {
        return;
    }
    const HexSpawnLibrary::SpawnProperties& spawn = HexSpawnLibrary::getInstance()->getSpawn(relativeThreat, biomeId);
    auto spawner = std::make_unique<HexCreatureManager>(world, spawnPos, spawn.creatures,
                                                        static_cast<uint32_t>(spawn.maxCreatures),
                                                        static_cast<uint32_t>(spawn.maxPopulation),
                                                        static_cast<uint32_t>(spawn.spawnDelay));
    // Ownership of the spawner passes to the spawn manager.
    world->getSpawnManager()->addCreatureManager(std::move(spawner));
}

// Looks at each item lying in the region and collects the biome's container loots made for that
// item's type. One of them, chosen with equal chance, is spawned with the item's id as its target.
void HexRegionPopulator::fillContainerLoot(uint64_t regionId, uint64_t biomeId) {
    const HexBiomeLibrary::BiomeProperties& biome = HexBiomeLibrary::getInstance()->getBiome(biomeId);
    if (biome.containerLoot.empty()) {
        return;
    }
    const HexLootLibrary* loots = HexLootLibrary::getInstance();
    HexTerrain* terrain = world->getTerrain();
    EventHandler* bus = EventHandler::getInstance();
    for (const HexCoord& cell : regionTracker->getRegionCoords(regionId)) {
        // Iterating over a copy of the ids keeps the loop valid if spawning changes the tile's
        // items.
        for (uint64_t itemId : terrain->getTile(cell).getItemsCopy()) {
            const auto type = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
            std::vector<uint64_t> matching;
            for (uint64_t loot : biome.containerLoot) {
                if (loots->getLootContainerItemType(loot) == type) {
                    matching.push_back(loot);
                }
            }
            // Items that match no container loot use no random draw.
            if (matching.empty()) {
                continue;
            }
            // The upper bound is inclusive: three matches give an index of 0 to 2.
            const int32_t pick = HexRandom::getUniformInt(0, static_cast<int32_t>(matching.size()) - 1);
            // The new items announce themselves on the first tick.
            bus->initialize();
            // Container loot is drawn at threat 1.0 wherever the container stands, unlike dead-end
            // loot.
            loots->spawnLoot(matching[static_cast<std::size_t>(pick)], itemId, world, false, 1.0);
            bus->terminate();
        }
    }
}

void HexRegionPopulator::createScenery(const std::map<HexCoord, int32_t>& threats, uint64_t biomeId) {
    HexSceneryGenerator::generateSceneryOnRegion(threats, biomeId, world->getTerrain());
}

void HexRegionPopulator::addItemToPos(std::string itemName, const HexCoord& pos, HexCoord2d::HexDirection direction) {
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(itemName), true);
    // The id is read before the move below, which leaves the pointer empty.
    const uint64_t itemId = item->getId();
    item->setProperty(HexItem::ORIENTATION, static_cast<int32_t>(direction));
    // The world takes the item first, because the movement handler is given only its id.
    world->addItem(std::move(item));
    world->getItemMovementHandler()->addItemToPos(itemId, pos);
    bus->terminate();
}
