// The watches a behaviour keeps on each creature near it, one owned handle
// per creature id: a target setter watches the looks, moves or attacks of
// every creature its proximity watch reports. Creatures come and go on every
// step of a crowd, so these maps change thousands of times a tick; a tree map
// paid an allocation and a walk through scattered nodes each time. Here the
// entries sit in one block, in ascending id like the tree map they replace.
//
// Setting a watch over an existing one ends the old watch after the new one
// is stored, and erasing ends the watch once its entry is gone, as the tree
// map did. Not locked: main thread only, like the behaviours that own it.
#pragma once

#include "events/EventSubscription.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class IdWatchMap {
public:
    using Entry = std::pair<uint64_t, std::unique_ptr<EventSubscription>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Stores the watch under the id; a watch already there ends after the new one is in place.
    void set(uint64_t id, std::unique_ptr<EventSubscription> watch) {
        auto at = lowerBound(id);
        if (at != entries.end() && at->first == id) {
            at->second = std::move(watch);
            return;
        }
        entries.emplace(at, id, std::move(watch));
    }
    // Ends and drops the watch of the id; returns how many were dropped (0 or 1).
    std::size_t erase(uint64_t id) {
        auto at = lowerBound(id);
        if (at == entries.end() || at->first != id) {
            return 0;
        }
        const std::unique_ptr<EventSubscription> ended = std::move(at->second);
        entries.erase(at);
        return 1;
    }
    std::size_t count(uint64_t id) const {
        auto at = std::lower_bound(entries.begin(), entries.end(), id,
                                   [](const Entry& entry, uint64_t key) { return entry.first < key; });
        return at != entries.end() && at->first == id ? 1 : 0;
    }
    // Ends every watch, in ascending id.
    void clear() {
        std::vector<Entry> ended;
        ended.swap(entries);
        ended.clear();
    }

    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    std::vector<Entry>::iterator lowerBound(uint64_t id) {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& entry, uint64_t key) { return entry.first < key; });
    }

    std::vector<Entry> entries; // ascending id, one entry per id
};
