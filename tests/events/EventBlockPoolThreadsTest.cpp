#include "creatures/HexCreature.h"
#include "events/EventBlockPool.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Large enough that each thread's own list overflows into the shared one.
constexpr uint64_t EVENTS_PER_THREAD = 70000;

std::unique_ptr<HexEvent> numbered(uint64_t n) {
    // Every third event outgrows the object and takes a pooled record block too.
    auto event = HexEvent::makeCreatureUpdatePropertyEvent(n, static_cast<HexCreature::Property>(n % 7),
                                                           HexCreature::EFFECTIVE_PROPERTIES);
    if (n % 3 == 0) event->addValue(HexEvent::POS, HexCoord(1, 2, 3));
    return event;
}

bool intact(const HexEvent& event, uint64_t n) {
    return event.getValue<uint64_t>(HexEvent::CREATURE_ID) == n &&
           event.getValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE) == static_cast<int32_t>(n % 7) &&
           (n % 3 != 0 || event.getValue<HexCoord>(HexEvent::POS) == HexCoord(1, 2, 3));
}

} // namespace

// Events made on workers and dropped on the main thread, and the reverse,
// while the workers come and go: every event keeps its own fields, and blocks
// handed between threads are reused without two events sharing one.
TEST(EventBlockPoolThreadsTest, EventsCrossThreadsAndOutliveTheirMakers) {
    constexpr int WORKERS = 3;
    std::vector<std::vector<std::unique_ptr<HexEvent>>> made(WORKERS);
    std::vector<std::thread> workers;
    for (int w = 0; w < WORKERS; ++w) {
        workers.emplace_back([w, &made] {
            for (uint64_t i = 0; i < EVENTS_PER_THREAD; ++i) made[w].push_back(numbered(w * EVENTS_PER_THREAD + i));
        });
    }
    for (auto& worker : workers) worker.join();
    workers.clear();

    // The main thread checks and drops them, then makes its own for the workers to drop.
    std::vector<std::vector<std::unique_ptr<HexEvent>>> handed(WORKERS);
    for (int w = 0; w < WORKERS; ++w) {
        for (uint64_t i = 0; i < EVENTS_PER_THREAD; ++i) {
            ASSERT_TRUE(intact(*made[w][i], w * EVENTS_PER_THREAD + i));
        }
        made[w].clear();
        for (uint64_t i = 0; i < EVENTS_PER_THREAD; ++i) handed[w].push_back(numbered(i));
    }
    std::vector<int> broken(WORKERS, 0);
    for (int w = 0; w < WORKERS; ++w) {
        workers.emplace_back([w, &handed, &broken] {
            for (uint64_t i = 0; i < EVENTS_PER_THREAD; ++i) {
                if (!intact(*handed[w][i], i)) ++broken[w];
                handed[w][i].reset();
                // Blocks just freed here are made into events again at once.
                auto again = numbered(i + 1);
                if (!intact(*again, i + 1)) ++broken[w];
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (int w = 0; w < WORKERS; ++w) EXPECT_EQ(broken[w], 0) << "worker " << w;
}

// A thread whose list grows past its limit hands the surplus to the shared
// list, again and again as the list shrinks and grows in waves of different
// sizes; the blocks later taken back (its own and the shared ones) are never
// handed out twice, and each keeps what was written into it.
TEST(EventBlockPoolThreadsTest, RepeatedSpillsNeverHandOutABlockTwice) {
    constexpr auto CLASS = EventBlockPool::SUBSCRIPTION_OBJECT;
    bool distinct = true;
    bool kept = true;
    std::thread worker([&] {
        std::vector<void*> held;
        // Take n blocks, then give all back: each wave above the limit spills.
        auto wave = [&](std::size_t take) {
            for (std::size_t i = 0; i < take; ++i) held.push_back(EventBlockPool::allocate(CLASS));
            for (void* block : held) EventBlockPool::release(CLASS, block);
            held.clear();
        };
        for (std::size_t take : {40000u, 20000u, 70000u, 16385u, 33000u, 100u, 50000u}) wave(take);
        // Take back more than any list held, marking each block with its number.
        std::vector<void*> taken;
        for (uint64_t i = 0; i < 120000; ++i) {
            void* block = EventBlockPool::allocate(CLASS);
            std::memcpy(static_cast<unsigned char*>(block) + 8, &i, sizeof(i));
            taken.push_back(block);
        }
        std::vector<void*> sorted = taken;
        std::sort(sorted.begin(), sorted.end());
        distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
        for (uint64_t i = 0; i < taken.size(); ++i) {
            uint64_t mark;
            std::memcpy(&mark, static_cast<unsigned char*>(taken[i]) + 8, sizeof(mark));
            if (mark != i) kept = false;
        }
        for (void* block : taken) EventBlockPool::release(CLASS, block);
    });
    worker.join();
    EXPECT_TRUE(distinct);
    EXPECT_TRUE(kept);
}
