/*
 * Checks how HexIdMaker numbers things: one global counter, and a separate counter for each class
 * id passed to the calls. A counter stores the last id given; requests advance it, setLastId
 * overwrites it, keepAheadOf only raises it, and clearClassIds drops the class counters but leaves
 * the global one. Except for the shared instance, each test makes its own object, so exact ids can
 * be expected. The last test draws from both kinds of counter in several threads.
 */
#include "HexIdMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

TEST(HexIdMakerTest, GlobalIdsStartAt1001) {
    HexIdMaker ids;
    EXPECT_EQ(ids.getLastId(), 1000u);
    EXPECT_EQ(ids.getUniqueId(), 1001u);
    EXPECT_EQ(ids.getUniqueId(), 1002u);
    EXPECT_EQ(ids.getUniqueId(), 1003u);
    EXPECT_EQ(ids.getLastId(), 1003u);
}

TEST(HexIdMakerTest, EachClassCountsOnItsOwnFrom1000) {
    HexIdMaker ids;
    ids.setLastId(5000);
    // A class starts with 1000 itself, while the global counter starts with 1001. Moving the
    // global counter to 5000 has no effect on classes.
    EXPECT_EQ(ids.getUniqueId(4), 1000u);
    EXPECT_EQ(ids.getUniqueId(2), 1000u);
    EXPECT_EQ(ids.getUniqueId(4), 1001u);
    EXPECT_EQ(ids.getUniqueId(), 5001u);
    // The map gives the last id handed out per class, not the next one: class 4 gave 1000 and
    // 1001.
    EXPECT_EQ(ids.getAllClassIds(), (std::map<uint64_t, uint64_t>{{2, 1000}, {4, 1001}}));
}

TEST(HexIdMakerTest, SetLastIdAndClearClassIdsRestoreCounters) {
    HexIdMaker ids;
    ids.setLastId(2500, 1); // creates the class counter
    EXPECT_EQ(ids.getUniqueId(1), 2501u);
    ids.setLastId(7, 4);
    EXPECT_EQ(ids.getUniqueId(4), 8u);
    ids.getUniqueId();
    ids.clearClassIds();
    EXPECT_TRUE(ids.getAllClassIds().empty());
    EXPECT_EQ(ids.getUniqueId(4), 1000u);
    // The call before the clearing took 1001, and clearing class counters did not reset the global
    // one.
    EXPECT_EQ(ids.getUniqueId(), 1002u);

    // The world manager's retry: read, build, fail, restore.
    uint64_t before = ids.getLastId();
    ids.getUniqueId();
    ids.getUniqueId();
    // The two ids taken since, 1003 and 1004, are given up, so the next request yields 1003 again.
    ids.setLastId(before);
    ids.clearClassIds();
    EXPECT_EQ(ids.getUniqueId(), before + 1);
}

TEST(HexIdMakerTest, ZeroIsNeverHandedOutWhenACounterWraps) {
    HexIdMaker ids;
    // One past the largest value wraps to 0, which is skipped, so counting goes on at 1.
    ids.setLastId(UINT64_MAX);
    EXPECT_EQ(ids.getUniqueId(), 1u);
    ids.setLastId(UINT64_MAX, 2);
    EXPECT_EQ(ids.getUniqueId(2), 1u);
}

// Low class ids count in atomics and the others in a map: one sequence of
// calls must give the same ids in either.
TEST(HexIdMakerTest, LowAndHighClassIdsFollowTheSameRules) {
    for (uint64_t classId : {0ull, 3ull, 7ull, 8ull, 1000ull}) {
        SCOPED_TRACE(classId);
        HexIdMaker ids;
        ids.keepAheadOf(999, classId); // below the first id: no counter made
        EXPECT_TRUE(ids.getAllClassIds().empty());
        EXPECT_EQ(ids.getUniqueId(classId), 1000u);
        // Raises the last id to 1500, so the next is 1501; the lower 1200 that follows changes
        // nothing.
        ids.keepAheadOf(1500, classId);
        ids.keepAheadOf(1200, classId); // never back
        EXPECT_EQ(ids.getUniqueId(classId), 1501u);
        EXPECT_EQ(ids.getAllClassIds(), (std::map<uint64_t, uint64_t>{{classId, 1501}}));
        ids.clearClassIds();
        ids.keepAheadOf(4000, classId); // a first counter from a saved object
        EXPECT_EQ(ids.getUniqueId(classId), 4001u);
        // The largest value is still handed out; only the step after it wraps and skips 0.
        ids.setLastId(UINT64_MAX - 1, classId);
        EXPECT_EQ(ids.getUniqueId(classId), UINT64_MAX);
        EXPECT_EQ(ids.getUniqueId(classId), 1u);
        ids.setLastId(10, classId);
        EXPECT_EQ(ids.getUniqueId(classId), 11u);
        EXPECT_EQ(ids.getLastId(), 1000u);
    }
}

TEST(HexIdMakerTest, InstanceIsShared) {
    EXPECT_EQ(HexIdMaker::getInstance(), HexIdMaker::getInstance());
    // Other tests in the same process may already have drawn ids from the shared object, so just a
    // lower bound holds.
    EXPECT_GE(HexIdMaker::getInstance()->getLastId(), 1000u);
}

TEST(HexIdMakerThreadsTest, ConcurrentRequestsGiveDistinctIds) {
    HexIdMaker ids;
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    std::vector<std::vector<uint64_t>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Each thread appends to its own list, which needs no lock. Global ids land at
                // even positions and class ids at odd ones, which the split after the join relies
                // on.
                got[t].push_back(ids.getUniqueId());
                got[t].push_back(ids.getUniqueId(4));
                // The reads are there to run against the writes of other threads; their results
                // vary and are ignored.
                ids.getLastId();
                ids.getAllClassIds();
            }
        });
    }
    for (auto& w : workers) w.join();

    std::vector<uint64_t> global;
    std::vector<uint64_t> subscription;
    for (const auto& list : got) {
        for (size_t i = 0; i < list.size(); i += 2) {
            global.push_back(list[i]);
            subscription.push_back(list[i + 1]);
        }
    }
    std::sort(global.begin(), global.end());
    std::sort(subscription.begin(), subscription.end());
    for (size_t i = 0; i < global.size(); ++i) {
        // After sorting, both sequences must have no gap and no duplicate: 4 * 2000 requests give
        // exactly 1001 to 9000 globally and 1000 to 8999 for the class.
        ASSERT_EQ(global[i], 1001 + i);
        ASSERT_EQ(subscription[i], 1000 + i);
    }
    EXPECT_EQ(ids.getLastId(), 1000u + threads * perThread);
}
