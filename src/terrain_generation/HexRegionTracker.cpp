/*
 * Keeps two views of the same assignments: a hashed table with the latest region of each cell, and
 * for each region an ordered set of the cells it was ever given. addToRegion writes both.
 * getRegion and getRegionsIntersection answer from the latest owner, while getRegionCoords and
 * getAllRegionsContaining answer from the history, so the two can differ for a reassigned cell.
 */
#include "terrain_generation/HexRegionTracker.h"

#include "Diagnostics.h"

#include <algorithm>
#include <limits>
#include <sstream>

void HexRegionTracker::addToRegion(const HexCoord& cell, uint64_t regionId) {
    auto [entry, inserted] = coordRegions.tryEmplace(cell, regionId);
    if (!inserted) {
        // Giving a cell of region 3 to region 3 again counts nothing; giving it to 5 adds one to
        // the pair {3, 5}.
        if (*entry != 0 && *entry != regionId) {
            ++reassignmentCounts[{*entry, regionId}];
        }
        *entry = regionId;
    }
    // The previous region's set keeps the cell, so a caller that walks a region's cells and needs
    // the present owner must ask getRegion for each.
    regionCoords[regionId].insert(cell);
}

uint64_t HexRegionTracker::getRegion(const HexCoord& cell) const {
    const uint64_t* found = coordRegions.find(cell);
    return found != nullptr ? *found : 0;
}

std::set<uint64_t> HexRegionTracker::getRegionIds() const {
    std::set<uint64_t> ids;
    for (const auto& [id, cells] : regionCoords) {
        // The map runs in ascending id order, so the end is the right hint for each insertion.
        ids.insert(ids.end(), id);
    }
    return ids;
}

const std::set<HexCoord>& HexRegionTracker::getRegionCoords(uint64_t regionId) const {
    // Static, so that the returned reference stays valid after the call. The lookup uses find
    // because operator[] would create an entry, which getRegionIds would then list.
    static const std::set<HexCoord> empty_result;
    auto found = regionCoords.find(regionId);
    return found != regionCoords.end() ? found->second : empty_result;
}

std::vector<uint64_t> HexRegionTracker::getAllRegionsContaining(const HexCoord& cell) const {
    std::vector<uint64_t> regions;
    for (const auto& [id, cells] : regionCoords) {
        if (cells.count(cell) != 0) {
            regions.push_back(id);
        }
    }
    return regions;
}

std::set<HexCoord> HexRegionTracker::getRegionsIntersection(const std::set<HexCoord>& cells) const {
    std::set<HexCoord> taken;
    for (const HexCoord& cell : cells) {
        if (getRegion(cell) != 0) {
            taken.insert(taken.end(), cell);
        }
    }
    return taken;
}

void HexRegionTracker::traceReassignments() const {
    for (const auto& [regions, count] : reassignmentCounts) {
        DiagnosticLine("HexRegionTracker", "traceReassignments", 90)
                << "Region tiles reassigned from " << regions.first << " to " << regions.second << ": " << count;
    }
}

std::string HexRegionTracker::describeExtent(const std::set<HexCoord>& cells) {
    if (cells.empty()) {
        return "empty";
    }
    // The bounds start inverted, so the first cell replaces both of them.
    HexCoord low(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                 std::numeric_limits<int32_t>::max());
    HexCoord high(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::min());
    for (const HexCoord& cell : cells) {
        low = HexCoord(std::min(low.q, cell.q), std::min(low.r, cell.r), std::min(low.z, cell.z));
        high = HexCoord(std::max(high.q, cell.q), std::max(high.r, cell.r), std::max(high.z, cell.z));
    }
    std::ostringstream text;
    text << "q[" << low.q << ',' << high.q << "] r[" << low.r << ',' << high.r << "] h[" << low.z << ','
         << high.z << ']';
    return text.str();
}
