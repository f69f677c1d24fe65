#include "proximity/SortedIdSet.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

std::vector<uint64_t> contents(const SortedIdSet& ids) { return {ids.begin(), ids.end()}; }

// The detector's results follow the iteration order of these sets, so it
// must be the tree set's ascending order whatever the order of changes.
TEST(SortedIdSetTest, AnswersAsTheTreeSetItReplacesThroughMixedChanges) {
    SortedIdSet ids;
    std::set<uint64_t> model;
    // Inserts (true) and erases (false), with repeats, ends and absent ids.
    const std::vector<std::pair<bool, uint64_t>> changes = {
        {true, 50}, {true, 7}, {true, 50}, {true, 1000}, {true, 0}, {false, 8}, {true, 9},
        {false, 7}, {false, 7}, {true, UINT64_MAX}, {false, 0}, {true, 8}, {false, 1000}, {true, 7},
        // At the back: erased twice, re-added, then ids arriving in ascending order and one just below.
        {false, UINT64_MAX}, {false, UINT64_MAX}, {true, UINT64_MAX}, {false, UINT64_MAX}, {true, 2000},
        {true, 2001}, {true, 2001}, {true, 1999}, {false, 2001}, {true, 2001}};
    for (const auto& [insert, id] : changes) {
        if (insert) {
            const auto [at, added] = ids.insert(id);
            EXPECT_EQ(added, model.insert(id).second) << "insert " << id;
            EXPECT_EQ(*at, id);
        } else {
            EXPECT_EQ(ids.erase(id), model.erase(id)) << "erase " << id;
        }
        EXPECT_EQ(contents(ids), std::vector<uint64_t>(model.begin(), model.end()));
        EXPECT_EQ(ids.size(), model.size());
        for (uint64_t probe : {uint64_t{0}, uint64_t{7}, uint64_t{8}, uint64_t{50}, uint64_t{1000}, UINT64_MAX}) {
            EXPECT_EQ(ids.count(probe), model.count(probe)) << "count " << probe;
        }
    }
    EXPECT_FALSE(ids.empty());
    for (uint64_t id : model) {
        ids.erase(id);
    }
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(ids.count(7), 0u);
}

// Target setters pick at random among the ids near them; a saved world
// replays only if the pick is the element the tree set gave for the same draw.
TEST(SortedIdSetTest, ARandomPickTakesTheDrawAndTheElementOfTheTreeSet) {
    SortedIdSet ids;
    std::set<uint64_t> model;
    for (uint64_t id : {907u, 3u, 55u, 1200u, 56u, 4000u, 12u, 800u}) {
        ids.insert(id);
        model.insert(id);
    }
    for (uint32_t seed : {1u, 7u, 12345u}) {
        HexRandom::seed(seed);
        std::vector<uint64_t> fromModel;
        for (int i = 0; i < 50; ++i) fromModel.push_back(HexRandom::randFromSet(model));
        const int32_t after = HexRandom::getUniformInt(0, 1000000);
        HexRandom::seed(seed);
        std::vector<uint64_t> fromIds;
        for (int i = 0; i < 50; ++i) fromIds.push_back(HexRandom::randFromSet(ids));
        EXPECT_EQ(fromIds, fromModel) << "seed " << seed;
        EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), after) << "one draw per pick, seed " << seed;
    }
}

} // namespace
