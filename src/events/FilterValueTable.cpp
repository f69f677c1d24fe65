#include "events/FilterValueTable.h"

void FilterValueTable::insert(const FilterValue& value, uint32_t list, uint32_t first) {
    if (4 * (used + 1) > 3 * entries.size()) grow();
    std::size_t i = bucketOf(value);
    while (entries[i].list != NONE) i = (i + 1) & mask;
    entries[i].value = value;
    entries[i].list = list;
    entries[i].first = first;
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
    // Backward shift: later entries of the probe run move up, so no
    // tombstones are left to slow later look-ups.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask; entries[j].list != NONE; j = (j + 1) & mask) {
        const std::size_t home = bucketOf(entries[j].value);
        // The entry may fill the hole when its home is not within (hole, j].
        const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!between) {
            entries[hole] = entries[j];
            hole = j;
        }
    }
    entries[hole] = Entry{};
    --used;
}

void FilterValueTable::grow() {
    std::vector<Entry> old;
    old.swap(entries);
    entries.resize(old.empty() ? 8 : 2 * old.size());
    mask = entries.size() - 1;
    used = 0;
    for (const Entry& entry : old) {
        if (entry.list != NONE) insert(entry.value, entry.list, entry.first);
    }
}
