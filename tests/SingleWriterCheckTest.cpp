/*
 * Pins down who may read shared state without taking its lock: the one thread that has made all
 * the writes so far, and no thread once a second one has written. The first test changes a world's
 * creatures on the main thread while two workers look creatures up under the lock; the second
 * calls the check directly. What the check has noted belongs to the process, so the test that
 * brings in a second writer has to run last.
 */
#include "HexWorld.h"
#include "SingleWriterCheck.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The answer starts as true, so the tests that expect false fail unless the other thread really
// stored one. The join comes before the read, so the two threads never touch it at once.
bool mayReadUnlockedOnAnotherThread() {
    bool answer = true;
    std::thread other([&answer] { answer = SingleWriterCheck::mayReadUnlocked(); });
    other.join();
    return answer;
}

// The main thread looks creatures up unlocked between its own changes while
// workers look them up under the lock; ThreadSanitizer watches this one.
TEST(SingleWriterCheckThreadsTest, MainThreadLooksUpUnlockedWhileWorkersReadLocked) {
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    HexWorld world(16, true, "single_writer", 0, nullptr);
    for (uint64_t id = 1; id <= 8; ++id) {
        world.addCreature(std::make_unique<HexCreature>(id));
    }
    ASSERT_TRUE(SingleWriterCheck::mayReadUnlocked());

    std::atomic<bool> running{true};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            uint64_t n = 0;
            while (running.load()) {
                // Runs through ids 1 to 8 in a circle: n = 7 gives 8, n = 8 gives 1 again. Those
                // eight were added before the workers began and are never erased, so a lookup that
                // misses is a real failure.
                const uint64_t stable = 1 + (n++ % 8);
                if (world.getCreatureThreadSafe(stable)->getId() != stable) {
                    ++failures;
                }
            }
        });
    }
    for (int round = 0; round < 100; ++round) {
        for (uint64_t id = 1000; id < 1032; ++id) {
            world.addCreature(std::make_unique<HexCreature>(id));
        }
        for (uint64_t id = 1000; id < 1032; ++id) {
            EXPECT_EQ(world.getCreature(id)->getId(), id);
            world.eraseCreature(nullptr, id);
        }
        // Gone: the placeholder answers.
        EXPECT_EQ(world.getCreatureThreadSafe(1000), HexCreature::getInvalidCreature());
    }
    // Has to come before the joins, as the workers loop until they see it.
    running = false;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(SingleWriterCheck::mayReadUnlocked());
    EventHandler::getInstance()->reset();
}

// Last in this file: a second writer ends unlocked reads for the rest of the process.
TEST(SingleWriterCheckThreadsTest, OnlyTheOneWriterReadsUnlockedUntilASecondThreadWrites) {
    // Two writes from the same thread still count as one writer.
    SingleWriterCheck::noteWrite();
    SingleWriterCheck::noteWrite();
    EXPECT_TRUE(SingleWriterCheck::mayReadUnlocked());
    EXPECT_FALSE(mayReadUnlockedOnAnotherThread());

    std::thread second([] { SingleWriterCheck::noteWrite(); });
    second.join();
    EXPECT_FALSE(SingleWriterCheck::mayReadUnlocked()) << "a second writer ends unlocked reads for good";
    EXPECT_FALSE(mayReadUnlockedOnAnotherThread());
    // A further write by the first writer does not win the right back.
    SingleWriterCheck::noteWrite();
    EXPECT_FALSE(SingleWriterCheck::mayReadUnlocked());
}

} // namespace
