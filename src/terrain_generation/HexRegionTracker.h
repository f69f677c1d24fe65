// The bookkeeping of one world generation: which region each cell belongs
// to and which cells each region holds. The regions generator makes one per
// generation and hands it to every region generator, which registers the
// cells it builds under a region id of its own (a fresh unique id; 0 stands
// for no region), tests planned shapes against the cells already taken and
// looks up the region of a cell. Nothing is ever erased: a reassigned cell
// stays in its old region's set as well.
//
// Main thread only, during world generation; no lock.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexCoordTable.h"
#include "pathfinding/WaypointCrawlCache.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HexRegionTracker {
public:
    HexRegionTracker() = default;
    virtual ~HexRegionTracker() = default;

    // Gives the cell to the region, replacing any region it had; a move
    // between two different non-zero regions is counted.
    void addToRegion(const HexCoord& cell, uint64_t regionId);
    // The region the cell was last given to; 0 when never assigned.
    uint64_t getRegion(const HexCoord& cell) const;
    // Every id that some cell was assigned to, ascending.
    std::set<uint64_t> getRegionIds() const;
    // Every cell ever assigned to the region; a shared empty set for an id without cells.
    const std::set<HexCoord>& getRegionCoords(uint64_t regionId) const;
    // Every region whose set holds the cell, ascending (a reassigned cell gives its old and new regions).
    std::vector<uint64_t> getAllRegionsContaining(const HexCoord& cell) const;
    // The cells of the argument that belong to a region (non-zero id).
    std::set<HexCoord> getRegionsIntersection(const std::set<HexCoord>& cells) const;
    // How many assignments moved a cell from the first region to the second.
    const std::map<std::pair<uint64_t, uint64_t>, int32_t>& getReassignmentCounts() const {
        return reassignmentCounts;
    }

    // The steps the dead-end crawls of this generation worked out, kept for
    // the next crawl: each region populated crawls the whole connected world.
    WaypointCrawlCache& getCrawlCache() { return crawlCache; }

    // Diagnostics: one line per pair of regions that exchanged cells.
    void traceReassignments() const;
    // "q[min,max] r[min,max] h[min,max]" of the set; "empty" for an empty set.
    static std::string describeExtent(const std::set<HexCoord>& cells);

private:
    // cell -> region it was last assigned to; hashed, as the generators ask
    // for the region of every cell of every shape they try
    HexCoordTable<uint64_t> coordRegions;
    std::map<uint64_t, std::set<HexCoord>> regionCoords;                 // region -> every cell ever assigned to it
    std::map<std::pair<uint64_t, uint64_t>, int32_t> reassignmentCounts; // (previous, new region) -> moves
    WaypointCrawlCache crawlCache;
};
