// How hard a position is to reach from a start: a cheapest-path crawl over
// the moves a creature can make (walking steps, doors and ladders at 1 each,
// jumps at 100) gives every reachable position a threat level, the cost of
// its cheapest route. The region populator turns the levels into relative
// threats for spawners and loot; the dungeon generators find the far end of
// a region with getHighThreatPositions; the regions generator's breach check
// shares the ladder test.
//
// Free functions, no state between calls. Main thread only, during world
// generation; they only read the terrain.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

class HexWorld;

namespace HexThreatLevelCrawler {

constexpr int32_t NO_POSITION_LIMIT = std::numeric_limits<int32_t>::max();
constexpr int32_t JUMP_COST = 100;

struct Params {
    HexCoord start;             // level 0; needs no floor of its own
    int32_t height = 1;         // clearance a position must offer
    int32_t stepHeight = 2;     // largest height change of a walking or door step
    int32_t jumpHeight = 6;     // largest height change of a jump
    bool useJump = true;
    bool useLadders = true;
    bool useDoors = true;
    int32_t maxPositions = NO_POSITION_LIMIT; // the crawl stops once this many positions have a level
};

struct ThreatLevels {
    std::map<HexCoord, int32_t> levels; // every position reached, the start included
    int32_t maxLevel = 0; // highest level ever offered, also those a cheaper route later lowered
};

struct LadderCheck {
    bool found = false;
    HexCoord base; // the cell under the lowest ladder tile
    HexCoord top;  // base raised by the ladder's tile count: the topmost ladder tile
};

// A ladder in the neighbouring column with a tile one level below, at or
// one level above the position's height.
LadderCheck checkLadder(HexWorld* world, const HexCoord& pos, HexCoord2d::HexDirection direction);
ThreatLevels calculateThreatLevels(HexWorld* world, const Params& params);
// The same crawl, stopped once every target has its final level. Each target
// the crawl reaches holds the level the whole crawl gives it; other positions
// may be missing or hold a level a cheaper route would still lower, and
// maxLevel counts only what was crawled. A target no route reaches lets the
// crawl run to its end. Cheap when the targets lie near the start.
ThreatLevels calculateThreatLevelsOf(HexWorld* world, const Params& params, const std::set<HexCoord>& targets);
// The levels of the targets alone, from the crawl of calculateThreatLevelsOf:
// each target the crawl reaches with the level the whole crawl gives it.
// Readers that want no other position skip ordering the rest of the crawl.
std::map<HexCoord, int32_t> calculateTargetLevels(HexWorld* world, const Params& params,
                                                  const std::set<HexCoord>& targets);
// Whether the crawl could ever give the cell a level, whatever the start: a
// walkable tile, a ladder tile, or the cell under a door or ladder tile.
bool mayHoldPosition(HexWorld* world, const HexCoord& cell);
// Of the candidates the crawl from start reaches, those whose level is at
// least the highest candidate level times percentage / 100 (truncated), in
// coordinate order; none when that highest level is 0.
std::vector<HexCoord> getHighThreatPositions(HexWorld* world, const HexCoord& start,
                                             const std::set<HexCoord>& candidates, double percentage);

} // namespace HexThreatLevelCrawler
