#include "events/EventSubscription.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

// Handles of the registrations that worker threads make or drop (path
// requests, proximity watches) come from a block pool that every thread shares.
TEST(EventSubscriptionThreadsTest, HandlesMadeOnOneThreadAreDroppedOnAnother) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 3000;
    std::atomic<int> cancelled{0};
    auto handle = [&cancelled]() {
        return std::make_unique<EventSubscription>([&cancelled](uint64_t) { ++cancelled; });
    };
    std::array<std::vector<std::unique_ptr<EventSubscription>>, THREADS> made;
    std::vector<std::thread> makers;
    for (int t = 0; t < THREADS; ++t) {
        makers.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) made[t].push_back(handle());
        });
    }
    for (auto& maker : makers) maker.join();
    std::set<uint64_t> ids;
    for (const auto& handles : made) {
        for (const auto& one : handles) ids.insert(one->getId());
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(THREADS * PER_THREAD));

    // Each thread drops another thread's handles while it makes and drops its own.
    std::vector<std::thread> droppers;
    for (int t = 0; t < THREADS; ++t) {
        droppers.emplace_back([&, t] {
            auto& theirs = made[(t + 1) % THREADS];
            std::vector<std::unique_ptr<EventSubscription>> mine;
            while (!theirs.empty()) {
                theirs.pop_back();
                mine.push_back(handle());
            }
        });
    }
    for (auto& dropper : droppers) dropper.join();
    EXPECT_EQ(cancelled.load(), 2 * THREADS * PER_THREAD);
}
