#include "proximity/NearIdSet.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint64_t> contents(const NearIdSet& ids) { return {ids.begin(), ids.end()}; }

// Bursts of additions (repeats, ids below, among and above the settled ones)
// and erasures between settles, checked against a tree set after each
// change and each settle: the workers walk these sets in this order, so a settled set must be
// the tree set's ascending order with no repeats left, and an erasure in a
// burst must take every copy the burst added.
TEST(NearIdSetTest, SettlesToTheTreeSetOfItsChanges) {
    struct Case {
        uint64_t highest;  // ids drawn from 0..highest
        int bursts;
        int changesPerBurst;
    };
    const std::vector<Case> cases{{6, 300, 8}, {60, 300, 40}, {5000, 100, 300}, {100, 50, 1}};
    HexRandom::seed(977);
    for (const Case& c : cases) {
        NearIdSet ids;
        std::set<uint64_t> model;
        const std::string where = "ids up to " + std::to_string(c.highest);
        for (int burst = 0; burst < c.bursts; ++burst) {
            for (int change = 0; change < c.changesPerBurst; ++change) {
                const auto id = static_cast<uint64_t>(HexRandom::getUniformInt(0, static_cast<int>(c.highest)));
                if (HexRandom::getUniformInt(0, 3) != 0) {
                    const bool wasSettled = ids.settled();
                    const bool wasAbove = model.empty() || *model.rbegin() < id;
                    const bool becameUnsettled = ids.add(id);
                    // The owner is told when a settled set stops being so, and only then;
                    // an append above the rest keeps it settled.
                    EXPECT_EQ(becameUnsettled, wasSettled && !ids.settled()) << where;
                    if (wasSettled && wasAbove) {
                        EXPECT_TRUE(ids.settled()) << where << ", id " << id;
                    }
                    model.insert(id);
                } else {
                    EXPECT_EQ(ids.erase(id), model.erase(id)) << where << ", id " << id;
                }
                // Before it settles too, the set answers whether it holds an id.
                const auto probe = static_cast<uint64_t>(HexRandom::getUniformInt(0, static_cast<int>(c.highest)));
                ASSERT_EQ(ids.holds(id), model.count(id) != 0) << where << ", id " << id;
                ASSERT_EQ(ids.holds(probe), model.count(probe) != 0) << where << ", id " << probe;
            }
            ids.settle();
            ASSERT_TRUE(ids.settled());
            ASSERT_EQ(contents(ids), std::vector<uint64_t>(model.begin(), model.end())) << where << ", burst " << burst;
            for (uint64_t probe = 0; probe <= std::min<uint64_t>(c.highest, 80); ++probe) {
                ASSERT_EQ(ids.count(probe), model.count(probe)) << where << ", id " << probe;
            }
        }
    }
}

// The detector's tables move their values when they grow or close a hole; a
// set moved from must read as empty and settled, whatever it held.
TEST(NearIdSetTest, ASetMovedFromIsEmptyAndSettled) {
    NearIdSet ids;
    for (uint64_t id : {9u, 3u, 9u, 5u}) {
        ids.add(id);
    }
    ASSERT_FALSE(ids.settled());
    NearIdSet moved(std::move(ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(ids.settled());
    EXPECT_FALSE(ids.add(4)); // an append to an empty set keeps it settled
    moved.settle();
    EXPECT_EQ(contents(moved), (std::vector<uint64_t>{3, 5, 9}));
    moved.add(1);
    ids = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(moved.settled());
    ids.settle();
    EXPECT_EQ(contents(ids), (std::vector<uint64_t>{1, 3, 5, 9}));
}

// A near set that a crowd filled, repeats and all, keeps no block four times
// its size once it settles or loses the crowd; what it holds is unchanged.
TEST(NearIdSetTest, ASetTheCrowdLeftGivesItsBlockBack) {
    NearIdSet ids;
    for (int pass = 0; pass < 4; ++pass) {
        for (uint64_t id = 1; id <= 100; ++id) {
            ids.add(id);
        }
    }
    ids.settle(); // 400 additions settle to 100 ids
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_LE(ids.capacity(), 400u);
    for (uint64_t id = 1; id <= 90; ++id) {
        ASSERT_EQ(ids.erase(id), 1u) << id;
    }
    EXPECT_EQ(contents(ids), (std::vector<uint64_t>{91, 92, 93, 94, 95, 96, 97, 98, 99, 100}));
    EXPECT_LE(ids.capacity(), 64u);
    for (uint64_t id = 1; id <= 50; ++id) {
        ids.add(id);
    }
    for (uint64_t id = 1; id <= 50; ++id) {
        ASSERT_EQ(ids.erase(id), 1u) << id; // from the unsettled additions
    }
    EXPECT_LE(ids.capacity(), 64u);
    ids.settle();
    EXPECT_EQ(ids.size(), 10u);
}

} // namespace
