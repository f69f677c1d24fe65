/*
 * Keeps crawl expansions by column and drops those that a terrain change may have altered. A crawl
 * calls refresh first, which sizes the tables and compares the terrain with the snapshot; find and
 * store then work on the same column table. Until the first refresh both sizes are -1, so find
 * gives null and store keeps nothing.
 */
#include "pathfinding/WaypointCrawlCache.h"

#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"

#include <algorithm>

int64_t WaypointCrawlCache::columnIndex(int64_t q, int64_t r) const {
    if (q < 0 || q >= sizeQ || r < 0 || r >= sizeR) {
        return -1;
    }
    // Columns lie q by q: with sizeR 10, column (2, 3) has index 23.
    return q * sizeR + r;
}

void WaypointCrawlCache::forgetColumn(int64_t q, int64_t r) {
    const int64_t index = columnIndex(q, r);
    if (index < 0) {
        return;
    }
    ColumnEntries& entries = columns[static_cast<std::size_t>(index)];
    // Subtracted before the clear, which would leave a size of 0 to subtract.
    kept -= entries.size();
    entries.clear();
}

void WaypointCrawlCache::refresh(HexTerrain* terrain) {
    const HexCoord2d extent = terrain->getSize();
    const bool resized = extent.q != sizeQ || extent.r != sizeR;
    if (resized) {
        sizeQ = std::max(extent.q, 0);
        sizeR = std::max(extent.r, 0);
        const std::size_t count = static_cast<std::size_t>(sizeQ) * static_cast<std::size_t>(sizeR);
        snapshot.assign(count, ColumnBytes{});
        columns.assign(count, ColumnEntries{});
        kept = 0;
    }
    ColumnBytes bytes;
    for (int32_t q = 0; q < sizeQ; ++q) {
        for (int32_t r = 0; r < sizeR; ++r) {
            terrain->getColumn(HexCoord2d(q, r)).getTileTypeBytes(bytes.data());
            ColumnBytes& known = snapshot[static_cast<std::size_t>(columnIndex(q, r))];
            // After a resize the snapshot holds only zeroed bytes, so each column is copied
            // without trusting a match.
            if (!resized && bytes == known) {
                continue;
            }
            known = bytes;
            // A position's steps read its own column and its six neighbours.
            forgetColumn(q, r);
            for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
                const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(d);
                forgetColumn(static_cast<int64_t>(q) + step.q, static_cast<int64_t>(r) + step.r);
            }
        }
    }
}

const WaypointCrawlCache::Expansion* WaypointCrawlCache::find(const HexCoord& position) const {
    const int64_t index = columnIndex(position.q, position.r);
    if (index < 0) {
        return nullptr;
    }
    for (const auto& [level, expansion] : columns[static_cast<std::size_t>(index)]) {
        if (level == position.z) {
            // The pointer leads into the column's vector: a later store in that column, or a
            // refresh, may invalidate it.
            return &expansion;
        }
    }
    return nullptr;
}

void WaypointCrawlCache::store(const HexCoord& position, const Expansion& expansion) {
    const int64_t index = columnIndex(position.q, position.r);
    if (index < 0) {
        return;
    }
    ColumnEntries& entries = columns[static_cast<std::size_t>(index)];
    for (auto& [level, stored] : entries) {
        if (level == position.z) {
            // Replacing an expansion leaves the number of kept positions unchanged.
            stored = expansion;
            return;
        }
    }
    entries.emplace_back(position.z, expansion);
    ++kept;
}
