/*
 * Keeps rope links in hash maps chosen by shardOf, which must give the same index when building,
 * changing and looking up. The constructors fill mutable maps first and then freeze them behind
 * shared pointers to const, so a shard is not modified once a snapshot holds it.
 */
#include "terrain/RopeLinkSnapshot.h"

#include <cstdint>
#include <stdexcept>

RopeLinkSnapshot::RopeLinkSnapshot() : shards(SHARD_COUNT) {}

RopeLinkSnapshot::RopeLinkSnapshot(const RopeLinks& links) : shards(SHARD_COUNT) {
    std::vector<RopeLinks> built(SHARD_COUNT);
    for (const Entry& entry : links) {
        built[shardOf(entry.first)].insert(entry);
    }
    for (std::size_t i = 0; i < SHARD_COUNT; ++i) {
        if (!built[i].empty()) {
            count += built[i].size();
            shards[i] = std::make_shared<const RopeLinks>(std::move(built[i]));
        }
    }
}

RopeLinkSnapshot::RopeLinkSnapshot(const RopeLinkSnapshot& base, const std::vector<Change>& changes)
    : shards(base.shards), count(base.count) {
    // Each touched shard is copied once, however many of its cells change.
    std::unordered_map<std::size_t, RopeLinks> copies;
    for (const auto& [from, reached] : changes) {
        const std::size_t index = shardOf(from);
        auto [copy, fresh] = copies.try_emplace(index);
        if (fresh && shards[index]) {
            // Filled from the base on first touch only; later changes to the shard build on the
            // earlier ones, so the last change to a cell wins.
            copy->second = *shards[index];
        }
        RopeLinks& shard = copy->second;
        // erase returns 0 or 1, which keeps count right for new and known cells alike. It must
        // come first, because emplace would leave an existing entry as it was.
        count -= shard.erase(from);
        if (!reached.empty()) {
            shard.emplace(from, reached);
            ++count;
        }
    }
    for (auto& [index, shard] : copies) {
        shards[index] = shard.empty() ? nullptr : std::make_shared<const RopeLinks>(std::move(shard));
    }
}

const RopeLinkSnapshot::Entry* RopeLinkSnapshot::find(const HexCoord& from) const {
    const std::shared_ptr<const RopeLinks>& shard = shards[shardOf(from)];
    if (!shard) {
        return nullptr;
    }
    const auto found = shard->find(from);
    // The pointer leads into the shard, so it is valid only while some snapshot still holds that
    // shard.
    return found == shard->end() ? nullptr : &*found;
}

const std::vector<HexCoord>& RopeLinkSnapshot::at(const HexCoord& from) const {
    const Entry* entry = find(from);
    if (entry == nullptr) {
        throw std::out_of_range("RopeLinkSnapshot::at: no rope starts at the cell");
    }
    return entry->second;
}

std::size_t RopeLinkSnapshot::shardOf(const HexCoord& cell) {
    // A tile change moves the links of a few neighbouring columns: by block,
    // they fall into one shard or a few.
    const auto q = static_cast<uint32_t>(cell.q >> BLOCK_SHIFT);
    // The shift groups r 0 to 7 as block 0 and -8 to -1 as block -1.
    const auto r = static_cast<uint32_t>(cell.r >> BLOCK_SHIFT);
    const uint64_t mixed = (static_cast<uint64_t>(q) << 32 | r) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> (64 - SHARD_BITS)); // the high bits depend on both halves
}
