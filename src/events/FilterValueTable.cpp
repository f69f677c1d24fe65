/*
 * Adds, removes and rehashes the entries of the probing table. Insert and erase walk from a
 * value's home bucket to the next free entry, so the table must keep free entries and no gap may
 * open inside a probe run.
 */
#include "events/FilterValueTable.h"

#include "LinearProbing.h"

#include <bit>

static_assert(sizeof(FilterValueTable::Entry) == 32, "a value entry fills half a cache line");

void FilterValueTable::insert(const FilterValue& value, uint32_t list, uint32_t first, void* record) {
    // Grows beyond three quarters: with 8 entries the sixth value fits (24 > 24 is false), the
    // seventh doubles the table (28 > 24).
    if (4 * (used + 1) > 3 * entries.size()) grow();
    std::size_t i = bucketOf(value);
    while (entries[i].list != NONE) i = (i + 1) & mask;
    entries[i].value = value;
    entries[i].list = list;
    entries[i].first = first;
    entries[i].record = record;
    ++used;
}

void FilterValueTable::erase(const FilterValue& value) {
    if (used == 0) return;
    std::size_t i = bucketOf(value);
    while (true) {
        if (entries[i].list == NONE) return;
        if (entries[i].value == value) break;
        i = (i + 1) & mask;
    }
    // Later entries of the run move into the gap, since find stops at the first empty entry and
    // would miss them.
    const std::size_t hole = linear_probing::closeHole(
        i, mask, [this](std::size_t j) { return entries[j].list != NONE; },
        [this](std::size_t j) { return bucketOf(entries[j].value); },
        [this](std::size_t from, std::size_t to) { entries[to] = entries[from]; });
    entries[hole] = Entry{};
    --used;
}

void FilterValueTable::grow() {
    std::vector<Entry> old;
    old.swap(entries);
    entries.resize(old.size() < 8 ? 8 : 2 * old.size());
    mask = entries.size() - 1;
    // For 8 entries the shift is 61, leaving the top three hash bits as bucket 0 to 7.
    shift = 64 - static_cast<unsigned>(std::countr_zero(entries.size()));
    used = 0;
    for (const Entry& entry : old) {
        if (entry.list != NONE) insert(entry.value, entry.list, entry.first, entry.record);
    }
}
