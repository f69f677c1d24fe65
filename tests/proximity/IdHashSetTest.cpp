#include "proximity/IdHashSet.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Long runs of changes against a node set, with every id of the range asked
// after each change in the narrow ranges: an id a probe can no longer reach
// after an erasure closes its hole, or one a growth leaves behind, shows up
// at once. Narrow ranges crowd the probe runs; id 0, which marks a free slot,
// is among them; the wide range grows the set far.
TEST(IdHashSetTest, AnswersAsANodeSetThroughLongRunsOfChanges) {
    struct Case {
        uint64_t lowest;
        uint64_t highest;
        int changes;
    };
    const std::vector<Case> cases{{0, 20, 3000}, {0, 300, 20000}, {4096, 4160, 8000}, {1, 1u << 20, 30000}};
    HexRandom::seed(31337);
    for (const Case& c : cases) {
        IdHashSet ids;
        std::unordered_set<uint64_t> model;
        const std::string where = "ids " + std::to_string(c.lowest) + ".." + std::to_string(c.highest);
        const bool narrow = c.highest - c.lowest <= 300;
        for (int step = 0; step < c.changes; ++step) {
            const auto id = static_cast<uint64_t>(
                HexRandom::getUniformInt(static_cast<int>(c.lowest), static_cast<int>(c.highest)));
            // Mostly additions at first, mostly erasures later, so that the set fills and empties.
            const int addBelow = step < c.changes / 2 ? 7 : 3;
            if (HexRandom::getUniformInt(0, 9) < addBelow) {
                ASSERT_EQ(ids.insert(id), model.insert(id).second) << where << ", id " << id;
            } else {
                ASSERT_EQ(ids.erase(id), model.erase(id)) << where << ", id " << id;
            }
            ASSERT_EQ(ids.size(), model.size()) << where;
            if (narrow && (step % 7 == 0 || c.highest - c.lowest <= 20)) {
                for (uint64_t probe = c.lowest; probe <= c.highest; ++probe) {
                    ASSERT_EQ(ids.count(probe), model.count(probe)) << where << ", id " << probe << ", step " << step;
                }
            }
        }
        for (uint64_t id : model) {
            ASSERT_EQ(ids.count(id), 1u) << where << ", id " << id;
        }
        const std::vector<uint64_t> left(model.begin(), model.end());
        for (uint64_t id : left) {
            ASSERT_EQ(ids.erase(id), 1u) << where << ", id " << id;
        }
        EXPECT_TRUE(ids.empty()) << where;
        EXPECT_EQ(ids.count(c.lowest), 0u) << where;
        EXPECT_TRUE(ids.insert(c.lowest)) << where;
    }
}

// What a subscription was told of shrinks back once a crowd has gone: a set
// an eighth full is rebuilt smaller, an empty one holds no block, and every id
// left is still found. Between half and an eighth full it keeps its size.
TEST(IdHashSetTest, ASetTheCrowdLeftGivesItsSlotsBack) {
    IdHashSet ids;
    for (uint64_t id = 1; id <= 3000; ++id) {
        ASSERT_TRUE(ids.insert(id * 104729));
    }
    EXPECT_EQ(ids.capacity(), 8192u);
    for (uint64_t id = 31; id <= 3000; ++id) {
        ASSERT_EQ(ids.erase(id * 104729), 1u) << id;
    }
    EXPECT_EQ(ids.capacity(), 128u); // rebuilt on the way down, then 30 ids: above an eighth
    for (uint64_t id = 1; id <= 3000; ++id) {
        ASSERT_EQ(ids.count(id * 104729), id <= 30 ? 1u : 0u) << id;
    }
    for (uint64_t id = 30; id > 16; --id) {
        ASSERT_EQ(ids.erase(id * 104729), 1u) << id;
    }
    EXPECT_EQ(ids.capacity(), 128u) << "16 of 128 slots is not below an eighth";
    ASSERT_TRUE(ids.insert(0)); // id 0 lives apart and holds no slot
    for (uint64_t id = 1; id <= 16; ++id) {
        ASSERT_EQ(ids.erase(id * 104729), 1u) << id;
    }
    EXPECT_EQ(ids.capacity(), 0u);
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.count(104729), 0u);
    EXPECT_TRUE(ids.insert(104729));
    EXPECT_EQ(ids.capacity(), 16u);
}

} // namespace
