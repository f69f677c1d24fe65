// What the waypoint crawl found each position's steps to be, kept from one
// crawl to the next while the terrain around the position stays the same.
// World generation crawls the whole connected world once for every region
// it populates, and each time only the few columns it has just dug differ.
//
// A position's steps (doors, ladders, removable blockers, walking and long
// steps) are read from the type bytes of its own column and of the six
// neighbouring ones, and from the tile libraries, which do not change while
// a world is generated. Before a crawl, refresh compares every column with
// the copy taken at the previous refresh and forgets the steps of every
// position in or beside a column that changed in any way.
//
// Main thread only, like the crawl.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class HexTerrain;

class WaypointCrawlCache {
public:
    // One step the crawl offers from a position, in the order it offers them.
    struct Step {
        HexCoord to;
        int cost = 0; // added to the position's own crawl distance
        bool oneWay = false;
    };
    struct Expansion {
        std::vector<Step> steps;
        bool walkingKnown = false;           // walkingRise holds the position's walking steps
        std::array<int8_t, 6> walkingRise{}; // per direction, as the crawl records them
    };

    WaypointCrawlCache() = default;
    virtual ~WaypointCrawlCache() = default;
    WaypointCrawlCache(const WaypointCrawlCache&) = default;
    WaypointCrawlCache& operator=(const WaypointCrawlCache&) = default;

    // Drops every expansion that a change of the terrain since the last
    // refresh may have altered; the first refresh, and one after the
    // terrain's size changed, drops everything.
    void refresh(HexTerrain* terrain);
    // The kept expansion of a position, or null.
    const Expansion* find(const HexCoord& position) const;
    // Keeps an expansion; positions off the grid are not kept.
    void store(const HexCoord& position, const Expansion& expansion);
    // How many positions have a kept expansion.
    std::size_t size() const { return kept; }

private:
    using ColumnBytes = std::array<unsigned char, HEX_COLUMN_HEIGHT>;
    using ColumnEntries = std::vector<std::pair<int32_t, Expansion>>; // by level

    // The column's index, or -1 off the grid.
    int64_t columnIndex(int64_t q, int64_t r) const;
    void forgetColumn(int64_t q, int64_t r);

    int32_t sizeQ = -1;
    int32_t sizeR = -1;
    std::vector<ColumnBytes> snapshot; // every column's type bytes at the last refresh
    std::vector<ColumnEntries> columns;
    std::size_t kept = 0;
};
