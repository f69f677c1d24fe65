#include "events/EventBlockPool.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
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
