// Fills one freshly built region with what makes it dangerous and
// rewarding: loot at its dead ends, creature spawners (at positions the
// caller names, at dead ends and scattered by the biome's densities), loot in
// the containers lying in it, and the biome's scenery. Spawns and loot grow
// stronger with the threat level of their position, crawled from the
// region's start: a relative threat of 1.0 stands for the region's strong
// end (80 % of its highest level), and larger values occur.
//
// Used once per region by the dungeon generators and the special region
// generators: constructed on their stack, optionally told which movement
// kinds the threat crawl may not use, populate called once. Main thread only,
// during world generation; draws from HexRandom in a fixed order.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class HexRegionTracker;
class HexWorld;

class HexRegionPopulator {
public:
    HexRegionPopulator(HexWorld* world, HexRegionTracker* regionTracker);
    virtual ~HexRegionPopulator() = default;

    void setUseJump(bool use) { useJump = use; }
    void setUseLadders(bool use) { useLadders = use; }
    void setUseDoors(bool use) { useDoors = use; }

    // reservedPositions: cells that get no dead-end or density spawner, loot
    // or scenery (where the region meets the previous one, rope holes).
    // spawnerPositions: cells that always get a spawner, with the relative
    // threat of spawnerThreats when it names them.
    void populate(const HexCoord& start, uint64_t regionId, uint64_t biomeId,
                  const std::set<HexCoord>& reservedPositions, const std::vector<HexCoord>& spawnerPositions,
                  const std::map<HexCoord, double>& spawnerThreats);

    // ---- The steps of populate.
    void addDeadEndLoot(const std::vector<HexCoord>& deadEnds, uint64_t biomeId,
                        const std::map<HexCoord, int32_t>& threats, const std::set<HexCoord>& reservedPositions);
    void createSpawners(const std::map<HexCoord, int32_t>& threats, const std::vector<HexCoord>& deadEnds,
                        uint64_t biomeId, const std::set<HexCoord>& reservedPositions,
                        const std::vector<HexCoord>& spawnerPositions,
                        const std::map<HexCoord, double>& spawnerThreats);
    void fillContainerLoot(uint64_t regionId, uint64_t biomeId);
    // A spawner of the biome's definition for the threat, at the position or,
    // when that is not walkable, at a free neighbour outside avoid.
    void addSpawnerToPos(const HexCoord& pos, double relativeThreat, uint64_t biomeId,
                         const std::set<HexCoord>& avoid);
    void createScenery(const std::map<HexCoord, int32_t>& threats, uint64_t biomeId);
    // An item of the named type lying at the position, turned to the direction.
    void addItemToPos(std::string itemName, const HexCoord& pos, HexCoord2d::HexDirection direction);

private:
    // The first walkable cell outside avoid among the position and its six
    // neighbours, shuffled (six draws); none when there is no such cell.
    bool findFreeNeighbour(const HexCoord& pos, const std::set<HexCoord>& avoid, HexCoord& found) const;

    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
    bool useJump = true;             // the threat crawl may jump
    bool useLadders = true;          // ... climb ladders
    bool useDoors = true;            // ... pass doors
};
