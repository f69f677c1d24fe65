#include "events/FilterValueTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

// Stand-ins for first records: the entry of list n points at marks[n].
char marks[20000];

// Every value of the reference is found with its list and first record, and a few absent ones are not.
void expectSame(const FilterValueTable& table, const std::map<uint64_t, uint32_t>& reference) {
    ASSERT_EQ(table.size(), reference.size());
    for (const auto& [low, list] : reference) {
        const FilterValueTable::Entry* entry = table.find(FilterValue{low, 7});
        ASSERT_NE(entry, nullptr) << low;
        EXPECT_EQ(entry->list, list) << low;
        EXPECT_EQ(entry->first, list + 1) << low;
        EXPECT_EQ(entry->record, &marks[list]) << low;
    }
    for (uint64_t low = 5000; low < 5050; ++low) EXPECT_EQ(table.find(FilterValue{low, 7}), nullptr);
}

} // namespace

TEST(FilterValueTableTest, InsertsAndErasesAgreeWithAnOrderedMap) {
    // Values drawn from a small range collide and wrap around the table, so
    // erasing from the middle of a probe run is exercised many times.
    FilterValueTable table;
    std::map<uint64_t, uint32_t> reference;
    std::mt19937 draw(7);
    for (int step = 0; step < 20000; ++step) {
        const uint64_t low = draw() % 300;
        if (reference.count(low) != 0) {
            table.erase(FilterValue{low, 7});
            reference.erase(low);
        } else {
            table.insert(FilterValue{low, 7}, static_cast<uint32_t>(step), static_cast<uint32_t>(step) + 1,
                         &marks[step]);
            reference[low] = static_cast<uint32_t>(step);
        }
        if (step % 1000 == 0) expectSame(table, reference);
    }
    expectSame(table, reference);
    table.erase(FilterValue{5001, 7}); // absent: nothing happens
    for (const auto& entry : reference) table.erase(FilterValue{entry.first, 7});
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(FilterValue{reference.begin()->first, 7}), nullptr);
}

TEST(FilterValueTableTest, BothHalvesOfAValueTellValuesApart) {
    FilterValueTable table;
    table.insert(FilterValue{1, 2}, 10, 0);
    table.insert(FilterValue{2, 1}, 11, 0);
    table.insert(FilterValue{1, 0}, 12, 0);
    table.setFirst(FilterValue{2, 1}, 5, &marks[5]);
    ASSERT_NE(table.find(FilterValue{1, 2}), nullptr);
    EXPECT_EQ(table.find(FilterValue{1, 2})->list, 10u);
    EXPECT_EQ(table.find(FilterValue{2, 1})->list, 11u);
    EXPECT_EQ(table.find(FilterValue{2, 1})->first, 5u);
    EXPECT_EQ(table.find(FilterValue{2, 1})->record, &marks[5]);
    EXPECT_EQ(table.find(FilterValue{1, 0})->list, 12u);
    EXPECT_EQ(table.find(FilterValue{2, 2}), nullptr);
}

// A table that never held a value has entries all the same, whose bytes are
// those of the value zero: it must find nothing, zero included, and grow from
// its first values on.
TEST(FilterValueTableTest, FreshTableFindsNothingAndGrowsFromItsFirstValues) {
    FilterValueTable table;
    EXPECT_EQ(table.find(FilterValue{0, 0}), nullptr);
    EXPECT_EQ(table.find(FilterValue{1, 0}), nullptr);
    table.erase(FilterValue{0, 0});
    EXPECT_EQ(table.size(), 0u);
    for (uint32_t n = 0; n < 20; ++n) {
        table.insert(FilterValue{n, 0}, n, n + 1, &marks[n]);
        for (uint32_t m = 0; m <= n; ++m) {
            const FilterValueTable::Entry* entry = table.find(FilterValue{m, 0});
            ASSERT_NE(entry, nullptr) << n << " " << m;
            EXPECT_EQ(entry->list, m);
        }
        EXPECT_EQ(table.find(FilterValue{n + 1, 0}), nullptr) << n;
    }
    for (uint32_t n = 0; n < 20; ++n) table.erase(FilterValue{n, 0});
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(FilterValue{0, 0}), nullptr);
}
