// One published, read-only state of the world's rope links: for each cell
// where a rope move starts, the cells it reaches, in the order the rope
// manager found them. Path searches, the waypoint graph and city crawlers
// read a snapshot from any thread while the rope manager publishes newer ones.
//
// The links are held in shards by block of columns, each shard immutable and
// shared: a new snapshot after a tile change copies only the shards of the
// cells whose links changed and shares the others with the snapshot before,
// so publishing costs the main thread the few changed blocks, not a copy of
// every rope of the world.
#pragma once

#include "geometry/HexCoord.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class RopeLinkSnapshot {
public:
    using RopeLinks = std::unordered_map<HexCoord, std::vector<HexCoord>>; // from cell -> reachable cells
    using Entry = RopeLinks::value_type;
    // A cell's new list of reached cells; an empty list removes the cell.
    using Change = std::pair<HexCoord, std::vector<HexCoord>>;

    static constexpr int SHARD_BITS = 12;
    static constexpr std::size_t SHARD_COUNT = std::size_t{1} << SHARD_BITS;
    static constexpr int BLOCK_SHIFT = 3; // blocks of 8 x 8 columns

    RopeLinkSnapshot();
    explicit RopeLinkSnapshot(const RopeLinks& links);
    // The links of base with the changes applied; shares every shard no change touches.
    RopeLinkSnapshot(const RopeLinkSnapshot& base, const std::vector<Change>& changes);

    // The entry of the cell, or end() when no rope starts there; used as a
    // map's find, the entry's second is the list of reached cells.
    const Entry* find(const HexCoord& from) const;
    const Entry* end() const { return nullptr; }
    bool contains(const HexCoord& from) const { return find(from) != nullptr; }
    // The cells reached from the cell; std::out_of_range when no rope starts there.
    const std::vector<HexCoord>& at(const HexCoord& from) const;
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Calls visit(entry) for every entry, in no particular order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const std::shared_ptr<const RopeLinks>& shard : shards) {
            if (shard) {
                for (const Entry& entry : *shard) {
                    visit(entry);
                }
            }
        }
    }

    static std::size_t shardOf(const HexCoord& cell);

private:
    std::vector<std::shared_ptr<const RopeLinks>> shards; // SHARD_COUNT entries; null when empty
    std::size_t count = 0;                               // entries over all shards
};
