// A set of ids kept as a sorted vector: the proximity detector's sets of what
// lies near a creature, who watches a thing, and what a subscription was told
// of. They hold a few hundred ids at most and change on every creature step,
// where a tree set paid an allocation per insert; here ids sit in one block
// and iterate in the same ascending order, which the detector's results and
// so the order of its deliveries rely on. Behaviours keep their sets of
// creatures near in it too: a random pick by position (HexRandom::randFromSet)
// then costs no walk, and picks what the tree set would have picked.
//
// Not locked: the detector's table locks, or the one thread that owns it, guard it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SortedIdSet {
public:
    using value_type = uint64_t;
    using const_iterator = std::vector<uint64_t>::const_iterator;

    // Adds the id; the bool says whether it was missing. Ids often come in
    // ascending order (a detector's results, a burst of arrivals): those
    // append without a search.
    std::pair<const_iterator, bool> insert(uint64_t id) {
        if (ids.empty() || ids.back() < id) {
            ids.push_back(id);
            return {ids.end() - 1, true};
        }
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (at != ids.end() && *at == id) {
            return {at, false};
        }
        return {ids.insert(at, id), true};
    }
    // Removes the id; returns how many were removed (0 or 1).
    std::size_t erase(uint64_t id) {
        if (!ids.empty() && ids.back() == id) {
            ids.pop_back();
            return 1;
        }
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (at == ids.end() || *at != id) {
            return 0;
        }
        ids.erase(at);
        return 1;
    }
    std::size_t count(uint64_t id) const { return std::binary_search(ids.begin(), ids.end(), id) ? 1 : 0; }

    bool empty() const { return ids.empty(); }
    std::size_t size() const { return ids.size(); }
    const_iterator begin() const { return ids.begin(); }
    const_iterator end() const { return ids.end(); }

private:
    std::vector<uint64_t> ids; // ascending, no repeats
};
