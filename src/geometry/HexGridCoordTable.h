// A table from tile coordinates to plain values for the crawls that reach
// most of a bounded grid (the waypoint crawl, which visits every standing
// position of the world). It keeps one entry index per column of the grid
// and the entries in the order they were added, each linked to the previous
// entry of its column: a crawl spreading outward looks up neighbours of what
// it added lately, which lie close by in both arrays, where a hashed table
// would scatter a million cells over a hundred megabytes. Coordinates off
// the grid (or outside the 64 levels of a column) are indexed by a small
// hashed table instead, so every coordinate is accepted.
//
// Same contract as HexCoordTable: look-ups and insertion only, a pointer
// stays valid until the next insertion. Entries walk in insertion order.
//
// Threads: a table belongs to one thread at a time, like a std::vector.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"
#include "geometry/HexCoordTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

template <typename Value>
class HexGridCoordTable {
public:
    // A table for the grid of extent.q x extent.r columns (none for a zero extent).
    explicit HexGridCoordTable(const HexCoord2d& extent = HexCoord2d(0, 0)) { reset(extent); }

    // Drops every entry and sizes the column index for a grid.
    void reset(const HexCoord2d& extent) {
        sizeQ = std::max(extent.q, 0);
        sizeR = std::max(extent.r, 0);
        newestInColumn.assign(static_cast<std::size_t>(sizeQ) * static_cast<std::size_t>(sizeR), NONE);
        entries.clear();
        offGrid.clear();
    }
    // Drops every entry; the grid stays.
    void clear() {
        std::fill(newestInColumn.begin(), newestInColumn.end(), NONE);
        entries.clear();
        offGrid.clear();
    }
    // Room for n entries without moving them.
    void reserve(std::size_t n) { entries.reserve(n); }

    const Value* find(const HexCoord& key) const {
        const uint32_t index = locate(key);
        return index == NONE ? nullptr : &entries[index].value;
    }
    Value* find(const HexCoord& key) {
        const uint32_t index = locate(key);
        return index == NONE ? nullptr : &entries[index].value;
    }
    bool contains(const HexCoord& key) const { return locate(key) != NONE; }
    // Entries are numbered from 0 in insertion order, for callers that keep
    // something per entry in a plain vector.
    static constexpr uint32_t NO_ENTRY = UINT32_MAX;
    // The entry number of key, or NO_ENTRY.
    uint32_t entryOf(const HexCoord& key) const { return locate(key); }
    // The key of entry number index (below size()).
    const HexCoord& keyOf(uint32_t index) const { return entries[index].key; }

    // The entry of key, inserted with value when missing; true when inserted.
    std::pair<Value*, bool> tryEmplace(const HexCoord& key, const Value& value) {
        const int64_t column = columnOf(key);
        if (column < 0) {
            auto [index, fresh] = offGrid.tryEmplace(key, static_cast<uint32_t>(entries.size()));
            if (!fresh) {
                return {&entries[*index].value, false};
            }
            entries.push_back({key, NONE, value});
            return {&entries.back().value, true};
        }
        uint32_t& newest = newestInColumn[static_cast<std::size_t>(column)];
        for (uint32_t index = newest; index != NONE; index = entries[index].previousInColumn) {
            if (entries[index].key.z == key.z) {
                return {&entries[index].value, false};
            }
        }
        if (entries.size() >= NONE) {
            throw std::length_error("HexGridCoordTable: too many entries");
        }
        entries.push_back({key, newest, value});
        newest = static_cast<uint32_t>(entries.size() - 1);
        return {&entries.back().value, true};
    }
    // Inserts or overwrites.
    void assign(const HexCoord& key, const Value& value) { *tryEmplace(key, value).first = value; }

    // The entry of key; std::out_of_range when there is none.
    const Value& at(const HexCoord& key) const {
        const Value* entry = find(key);
        if (!entry) {
            throw std::out_of_range("HexGridCoordTable: no entry for " + key.toStr());
        }
        return *entry;
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    // Calls f(key, value) for every entry, in insertion order.
    template <typename F>
    void forEach(F&& f) const {
        for (const Entry& entry : entries) {
            f(entry.key, entry.value);
        }
    }

private:
    static constexpr uint32_t NONE = NO_ENTRY;
    static constexpr int32_t LEVELS = HEX_COLUMN_HEIGHT; // levels of a column kept in the column index

    struct Entry {
        HexCoord key;
        uint32_t previousInColumn; // the column's entry added before this one, or NONE
        Value value;
    };

    // The column's index, or -1 for a coordinate the column index does not hold.
    int64_t columnOf(const HexCoord& key) const {
        if (key.q < 0 || key.q >= sizeQ || key.r < 0 || key.r >= sizeR || key.z < 0 || key.z >= LEVELS) {
            return -1;
        }
        return static_cast<int64_t>(key.q) * sizeR + key.r;
    }
    uint32_t locate(const HexCoord& key) const {
        const int64_t column = columnOf(key);
        if (column < 0) {
            const uint32_t* index = offGrid.find(key);
            return index ? *index : NONE;
        }
        for (uint32_t index = newestInColumn[static_cast<std::size_t>(column)]; index != NONE;
             index = entries[index].previousInColumn) {
            if (entries[index].key.z == key.z) {
                return index;
            }
        }
        return NONE;
    }

    int32_t sizeQ = 0;
    int32_t sizeR = 0;
    std::vector<uint32_t> newestInColumn; // per column (q * sizeR + r): its newest entry, or NONE
    std::vector<Entry> entries;           // in insertion order
    HexCoordTable<uint32_t> offGrid;      // entry index of each coordinate off the grid
};
