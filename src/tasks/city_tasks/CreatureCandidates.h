// The creatures that a creator's crawler list reported and that wait for a
// pass, nearest first: a heap of (creature, crawl distance) and the set of
// the creatures in it, so that each waits once, at its first distance. Used
// by the creators that feed, hunt and use abilities on crawled creatures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

class CreatureCandidates {
public:
    struct Candidate {
        uint64_t creatureId = 0;
        int32_t distance = 0; // crawl distance from the city
    };

    // Records the creature unless it already waits; false if it did.
    bool push(uint64_t creatureId, int32_t distance) {
        if (!known.insert(creatureId).second) {
            return false;
        }
        heap.push_back({creatureId, distance});
        std::push_heap(heap.begin(), heap.end(), FartherFirst{});
        return true;
    }
    // Takes the nearest creature out; 0 when none waits.
    uint64_t pop() {
        if (heap.empty()) {
            return 0;
        }
        std::pop_heap(heap.begin(), heap.end(), FartherFirst{});
        const uint64_t creatureId = heap.back().creatureId;
        heap.pop_back();
        known.erase(creatureId);
        return creatureId;
    }
    bool contains(uint64_t creatureId) const { return known.contains(creatureId); }
    bool empty() const { return known.empty(); }
    std::size_t size() const { return known.size(); }
    const std::set<uint64_t>& getKnown() const { return known; }

private:
    // The heap keeps the smallest distance on top; equal distances keep
    // their order on the way up.
    struct FartherFirst {
        bool operator()(const Candidate& a, const Candidate& b) const { return a.distance > b.distance; }
    };

    std::set<uint64_t> known;     // the creatures in the heap
    std::vector<Candidate> heap;  // nearest on top
};
