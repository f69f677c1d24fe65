#include "proximity/IdKeyedTable.h"
#include "proximity/SortedIdSet.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::vector<uint64_t> contents(const SortedIdSet& ids) { return {ids.begin(), ids.end()}; }

// Long runs of changes against a node map, each checked in full: the entries
// a look-up can no longer reach after an erase, or that a growth leaves
// behind, or whose sets lose their ids when they move, show up at once.
// Narrow id ranges crowd the probe runs; id 0, which marks a free slot, is
// among them; the wide range spreads the entries and grows the table far.
TEST(IdKeyedTableTest, AnswersAsANodeMapThroughLongRunsOfChanges) {
    struct Case {
        uint64_t lowest;
        uint64_t highest;
        int changes;
    };
    const std::vector<Case> cases{{0, 40, 4000}, {0, 300, 20000}, {1000, 1100, 8000}, {1, 1u << 20, 20000}};
    HexRandom::seed(4242);
    for (const Case& c : cases) {
        IdKeyedTable<SortedIdSet> table;
        std::unordered_map<uint64_t, std::vector<uint64_t>> model;
        const std::string where = "ids " + std::to_string(c.lowest) + ".." + std::to_string(c.highest);
        for (int step = 0; step < c.changes; ++step) {
            const auto id = static_cast<uint64_t>(
                HexRandom::getUniformInt(static_cast<int>(c.lowest), static_cast<int>(c.highest)));
            const int what = HexRandom::getUniformInt(0, 9);
            if (what < 5) {
                // Make or extend the entry; the set's contents travel with it.
                const auto [value, made] = table.try_emplace(id);
                EXPECT_EQ(made, model.count(id) == 0) << where << ", id " << id;
                value->insert(static_cast<uint64_t>(step));
                model[id].push_back(static_cast<uint64_t>(step));
            } else if (what < 9) {
                ASSERT_EQ(table.erase(id), model.erase(id)) << where << ", id " << id;
            } else {
                table[id].insert(static_cast<uint64_t>(step));
                model[id].push_back(static_cast<uint64_t>(step));
            }
            ASSERT_EQ(table.size(), model.size()) << where;
            if (step % 97 == 0 || c.highest - c.lowest < 64) {
                for (const auto& [key, ids] : model) {
                    const SortedIdSet* found = table.find(key);
                    ASSERT_NE(found, nullptr) << where << ", id " << key << " lost at step " << step;
                    ASSERT_EQ(contents(*found), ids) << where << ", id " << key;
                }
            }
        }
        for (uint64_t id = c.lowest; id <= std::min(c.highest, c.lowest + 500); ++id) {
            EXPECT_EQ(table.count(id), model.count(id)) << where << ", id " << id;
        }
        while (!model.empty()) {
            const uint64_t id = model.begin()->first;
            ASSERT_EQ(table.erase(id), 1u) << where << ", id " << id;
            model.erase(id);
        }
        EXPECT_TRUE(table.empty()) << where;
        EXPECT_EQ(table.find(c.lowest), nullptr) << where;
    }
}

// An entry made again after its erase starts empty, in a slot another entry
// may have moved through, and id 0 keeps its own value apart from the free
// slots it marks.
TEST(IdKeyedTableTest, AnEntryMadeAgainStartsEmpty) {
    IdKeyedTable<SortedIdSet> table;
    for (uint64_t id = 0; id < 200; ++id) {
        table[id].insert(id + 1);
    }
    for (uint64_t id = 0; id < 200; id += 2) {
        ASSERT_EQ(table.erase(id), 1u);
    }
    EXPECT_EQ(table.erase(0), 0u);
    for (uint64_t id = 0; id < 200; ++id) {
        const auto [value, made] = table.try_emplace(id);
        EXPECT_EQ(made, id % 2 == 0) << id;
        EXPECT_EQ(contents(*value), id % 2 == 0 ? std::vector<uint64_t>{} : std::vector<uint64_t>{id + 1}) << id;
    }
    EXPECT_EQ(table.size(), 200u);
}

// A table moved from, by construction or assignment, reads as empty and takes
// entries again; the table moved to holds what it held, id 0 included.
TEST(IdKeyedTableTest, ATableMovedFromIsEmptyAndTakesEntriesAgain) {
    for (const bool assign : {false, true}) {
        IdKeyedTable<SortedIdSet> from;
        for (uint64_t id = 0; id < 100; ++id) {
            from[id].insert(id + 7);
        }
        IdKeyedTable<SortedIdSet> to;
        to[500].insert(1);
        if (assign) {
            to = std::move(from);
        } else {
            to = IdKeyedTable<SortedIdSet>(std::move(from));
        }
        EXPECT_EQ(to.size(), 100u) << assign;
        EXPECT_EQ(contents(*to.find(0)), std::vector<uint64_t>{7}) << assign;
        EXPECT_EQ(contents(*to.find(99)), std::vector<uint64_t>{106}) << assign;
        EXPECT_EQ(to.find(500), nullptr) << assign;
        EXPECT_TRUE(from.empty()) << assign;
        EXPECT_EQ(from.find(0), nullptr) << assign;
        EXPECT_EQ(from.find(42), nullptr) << assign;
        EXPECT_EQ(from.erase(42), 0u) << assign;
        from[42].insert(3);
        EXPECT_EQ(from.size(), 1u) << assign;
        EXPECT_EQ(contents(*from.find(42)), std::vector<uint64_t>{3}) << assign;
    }
}

// A creature's tables grow with the largest crowd it met: once the crowd has
// gone, a table an eighth full is rebuilt smaller and an empty one holds no
// block, every entry still found with its value. Between half and an eighth
// full the table keeps its size, so changes about one size rebuild nothing.
TEST(IdKeyedTableTest, ATableTheCrowdLeftGivesItsSlotsBack) {
    IdKeyedTable<SortedIdSet> table;
    for (uint64_t id = 1; id <= 5000; ++id) {
        table[id * 7919].insert(id);
    }
    EXPECT_EQ(table.capacity(), 16384u);
    for (uint64_t id = 101; id <= 5000; ++id) {
        ASSERT_EQ(table.erase(id * 7919), 1u) << id;
    }
    EXPECT_EQ(table.capacity(), 256u); // 100 entries: between a quarter and half full
    for (uint64_t id = 1; id <= 100; ++id) {
        const SortedIdSet* value = table.find(id * 7919);
        ASSERT_NE(value, nullptr) << id;
        EXPECT_EQ(contents(*value), std::vector<uint64_t>{id}) << id;
    }
    for (uint64_t id = 101; id <= 200; ++id) {
        table[id * 7919].insert(id);
    }
    EXPECT_EQ(table.capacity(), 512u);
    for (uint64_t id = 200; id > 64; --id) {
        ASSERT_EQ(table.erase(id * 7919), 1u) << id;
    }
    EXPECT_EQ(table.capacity(), 512u) << "64 of 512 slots is not below an eighth";
    table[0].insert(1); // id 0 lives apart and holds no slot
    for (uint64_t id = 1; id <= 64; ++id) {
        ASSERT_EQ(table.erase(id * 7919), 1u) << id;
    }
    EXPECT_EQ(table.capacity(), 0u);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(7919), nullptr);
    EXPECT_EQ(table.erase(7919), 0u);
    EXPECT_TRUE(table.try_emplace(7919).second);
    EXPECT_EQ(table.capacity(), 64u);
}

} // namespace
