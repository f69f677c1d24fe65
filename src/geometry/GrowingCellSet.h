// An ordered set of cells that only grows, for the generators that pick a
// random cell of everything they have dug so far: it reads as the
// std::set<HexCoord> it is (look-ups, walks, passing it on), and also gives
// the cell at an index of its order without walking the tree to it. The
// cells added since the last indexed pick are kept aside and merged into a
// sorted copy at the next one, so a pick costs a merge of what is new where
// copying the whole set again walked every node of it.
//
// Cells are never removed: erasing, clearing and the other ways into the
// tree past insert are not offered.
//
// Threads: belongs to one thread at a time, like the set it is.
#pragma once

#include "geometry/HexCoord.h"

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

class GrowingCellSet : public std::set<HexCoord> {
public:
    using Base = std::set<HexCoord>;

    std::pair<iterator, bool> insert(const HexCoord& cell) {
        auto inserted = Base::insert(cell);
        if (inserted.second) {
            added.push_back(cell);
        }
        return inserted;
    }
    template <typename Iterator>
    void insert(Iterator first, Iterator last) {
        for (; first != last; ++first) {
            insert(*first);
        }
    }

    // The cell at index (below size()) in coordinate order.
    const HexCoord& cellAt(std::size_t index);

    void erase(const HexCoord&) = delete;
    void clear() = delete;
    void swap(GrowingCellSet&) = delete;
    template <typename... Args>
    void emplace(Args&&...) = delete;
    template <typename... Args>
    void emplace_hint(Args&&...) = delete;
    template <typename... Args>
    void merge(Args&&...) = delete;
    template <typename... Args>
    void extract(Args&&...) = delete;

private:
    std::vector<HexCoord> inOrder; // the cells as of the last indexed pick, sorted
    std::vector<HexCoord> added;   // the cells inserted since, in insertion order
};
