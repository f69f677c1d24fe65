#include "events/EventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace {

std::unique_ptr<HexEvent> numbered(uint32_t n) {
    auto event = std::make_unique<HexEvent>(HexEvent::TICK_EVENT);
    event->addValue<uint32_t>(HexEvent::TICK, n);
    return event;
}

} // namespace

// Events taken and added in waves, so that the ring wraps around and grows
// while its front stands in the middle: they come out in the order they went in.
TEST(EventQueueTest, KeepsTheOrderWhileTheRingWrapsAndGrows) {
    EventQueue queue;
    std::deque<uint32_t> expected;
    uint32_t next = 0;
    const int waves[][2] = {{50, 30}, {40, 50}, {100, 20}, {300, 350}, {5, 0}, {2000, 1500}, {70000, 69000}, {0, 100000}};
    for (const auto& [added, taken] : waves) {
        for (int i = 0; i < added; ++i) {
            queue.addEvent(numbered(next));
            expected.push_back(next++);
        }
        for (int i = 0; i < taken && !queue.isEmpty(); ++i) {
            std::unique_ptr<HexEvent> event = queue.readEvent();
            ASSERT_EQ(event->getValue<uint32_t>(HexEvent::TICK), expected.front());
            expected.pop_front();
        }
        ASSERT_EQ(queue.size(), expected.size());
    }
    EXPECT_TRUE(queue.isEmpty());
    // An emptied ring gives its room back and works on from nothing.
    queue.shrinkIfIdle();
    queue.addEvent(numbered(7));
    queue.addEvent(numbered(8));
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
    queue.addEvent(numbered(9));
    EXPECT_EQ(queue.readEvent()->getValue<uint32_t>(HexEvent::TICK), 9u);
}

// A full ring grows while its front stands anywhere: at the first slot,
// before or past the middle, at the last. Whichever part of it moves, the
// events come out in order and the count stays right, also when it grows
// again at once.
TEST(EventQueueTest, GrowsInOrderWhereverItsFrontStands) {
    constexpr int FIRST_SLOTS = 64; // the ring's first size
    for (int frontSlot : {0, 1, 31, 32, 33, 63}) {
        SCOPED_TRACE(frontSlot);
        EventQueue queue;
        uint32_t next = 0;
        for (int i = 0; i < frontSlot; ++i) queue.addEvent(numbered(next++));
        for (int i = 0; i < frontSlot; ++i) queue.readEvent();
        uint32_t expected = next;
        for (int i = 0; i < 3 * FIRST_SLOTS + 1; ++i) queue.addEvent(numbered(next++));
        ASSERT_EQ(queue.size(), static_cast<size_t>(3 * FIRST_SLOTS + 1));
        // Half read, then past the next growth, then all.
        for (int i = 0; i < FIRST_SLOTS; ++i) {
            ASSERT_EQ(queue.readEvent()->getValue<uint32_t>(HexEvent::TICK), expected++);
        }
        for (int i = 0; i < 4 * FIRST_SLOTS; ++i) queue.addEvent(numbered(next++));
        while (!queue.isEmpty()) ASSERT_EQ(queue.readEvent()->getValue<uint32_t>(HexEvent::TICK), expected++);
        EXPECT_EQ(expected, next);
        EXPECT_EQ(queue.size(), 0u);
    }
}
