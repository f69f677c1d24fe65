// A set of ids kept as an ascending vector that takes additions in a burst
// and sorts them in once: the proximity detector's sets of what lies near a
// creature and of who watches a thing. The workers walk them in ascending
// order, and that order decides the order of their findings and so of the
// deliveries; but the workers only read them between the tick's applications
// of results, and an application may add hundreds of ids to one set (a crowd's
// first tick adds every neighbour of every creature), each of which an
// ordered insert paid with a search and a move of the ids behind it.
//
// So an addition only appends, repeats included, and leaves the set
// unsettled; settle() sorts the appended ids in and drops the repeats. The
// owner settles every set it added to before anyone reads it again: count(),
// the iteration and size() answer for a settled set only. erase() works on an
// unsettled set too and removes every copy of the id.
//
// Not locked: the detector's table locks guard it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class NearIdSet {
public:
    using value_type = uint64_t;
    using const_iterator = std::vector<uint64_t>::const_iterator;

    NearIdSet() = default;
    NearIdSet(const NearIdSet&) = default;
    NearIdSet& operator=(const NearIdSet&) = default;
    // A set moved from is left empty and settled.
    NearIdSet(NearIdSet&& other) noexcept
        : ids(std::exchange(other.ids, {})), settledCount(std::exchange(other.settledCount, 0)) {}
    NearIdSet& operator=(NearIdSet&& other) noexcept {
        ids = std::exchange(other.ids, {});
        settledCount = std::exchange(other.settledCount, 0);
        return *this;
    }

    // Adds the id, perhaps again. Returns true when the set was settled and
    // is not any more, so that the owner notes once that it must settle it.
    // An id above all the others of a settled set appends and keeps it settled.
    bool add(uint64_t id) {
        const bool wasSettled = settledCount == ids.size();
        ids.push_back(id);
        if (wasSettled && (settledCount == 0 || ids[settledCount - 1] < id)) {
            settledCount = ids.size();
            return false;
        }
        return wasSettled;
    }
    // Removes every copy of the id; returns 1 if there was one, else 0.
    std::size_t erase(uint64_t id) {
        std::size_t removed = 0;
        const auto settledEnd = ids.begin() + static_cast<std::ptrdiff_t>(settledCount);
        if (auto at = std::lower_bound(ids.begin(), settledEnd, id); at != settledEnd && *at == id) {
            ids.erase(at);
            --settledCount;
            removed = 1;
        }
        for (std::size_t i = settledCount; i < ids.size();) {
            if (ids[i] == id) {
                ids[i] = ids.back();
                ids.pop_back();
                removed = 1;
            } else {
                ++i;
            }
        }
        shrinkIfSparse();
        return removed;
    }
    // Whether the id is in the set, settled or not. The ids added last are
    // looked at first: a check's entry follows the addition it made.
    bool holds(uint64_t id) const {
        for (std::size_t i = ids.size(); i > settledCount; --i) {
            if (ids[i - 1] == id) return true;
        }
        return std::binary_search(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(settledCount), id);
    }
    bool settled() const { return settledCount == ids.size(); }
    // Sorts the added ids in and drops the repeats. A few go in one by one,
    // as an ordered insert would put them; more are sorted and merged in one
    // pass from the back.
    void settle() {
        if (settled()) return;
        const std::size_t added = ids.size() - settledCount;
        if (added <= FEW) {
            uint64_t few[FEW];
            std::copy(ids.begin() + static_cast<std::ptrdiff_t>(settledCount), ids.end(), few);
            ids.resize(settledCount);
            for (std::size_t i = 0; i < added; ++i) {
                insertSorted(few[i]);
            }
            settledCount = ids.size();
            return;
        }
        const auto settledEnd = ids.begin() + static_cast<std::ptrdiff_t>(settledCount);
        std::sort(settledEnd, ids.end());
        // The added ids are set aside and the two runs merged from the back
        // into the whole block; the ids below the first added one stay put.
        thread_local std::vector<uint64_t> aside;
        aside.assign(settledEnd, ids.end());
        std::size_t from = settledCount;
        std::size_t next = aside.size();
        std::size_t to = ids.size();
        while (next > 0) {
            if (from > 0 && ids[from - 1] > aside[next - 1]) {
                ids[--to] = ids[--from];
            } else {
                ids[--to] = aside[--next];
            }
        }
        const auto firstMoved = ids.begin() + static_cast<std::ptrdiff_t>(from == 0 ? 0 : from - 1);
        ids.erase(std::unique(firstMoved, ids.end()), ids.end());
        settledCount = ids.size();
        shrinkIfSparse();
    }

    // For a settled set only.
    std::size_t count(uint64_t id) const { return std::binary_search(ids.begin(), ids.end(), id) ? 1 : 0; }
    bool empty() const { return ids.empty(); } // true for an unsettled set too
    std::size_t size() const { return ids.size(); }
    const_iterator begin() const { return ids.begin(); }
    const_iterator end() const { return ids.end(); }
    // Ids the block has room for.
    std::size_t capacity() const { return ids.capacity(); }

private:
    static constexpr std::size_t FEW = 8;
    // Blocks of up to this many ids are kept whatever the set holds.
    static constexpr std::size_t KEPT_CAPACITY = 64;

    // A set that a crowd filled, or that took a crowd's repeats, keeps no
    // block four times its size once the crowd passed: a creature meets many
    // crowds in a long game.
    void shrinkIfSparse() {
        if (ids.capacity() > KEPT_CAPACITY && ids.size() * 4 < ids.capacity()) ids.shrink_to_fit();
    }

    // Into the settled ids, unless there already.
    void insertSorted(uint64_t id) {
        if (ids.empty() || ids.back() < id) {
            ids.push_back(id);
            return;
        }
        const auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (*at != id) {
            ids.insert(at, id);
        }
    }

    std::vector<uint64_t> ids; // ascending without repeats up to settledCount, then as added
    std::size_t settledCount = 0;
};
