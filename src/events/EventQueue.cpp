#include "events/EventQueue.h"

#include <utility>

namespace {
constexpr std::size_t FIRST_SLOTS = 64;
} // namespace

void EventQueue::clear() {
    // Taken out first: the events die while the queue is consistent again.
    std::unique_ptr<HexEvent*[]> held = std::move(ring);
    const std::size_t heldHead = head;
    const std::size_t heldCount = count;
    const std::size_t heldCapacity = capacity;
    capacity = 0;
    head = 0;
    count = 0;
    for (std::size_t i = 0; i < heldCount; ++i) {
        std::unique_ptr<HexEvent> event(held[(heldHead + i) & (heldCapacity - 1)]);
    }
}

void EventQueue::grow() {
    const std::size_t size = capacity == 0 ? FIRST_SLOTS : 2 * capacity;
    std::unique_ptr<HexEvent*[]> grown = std::make_unique_for_overwrite<HexEvent*[]>(size);
    for (std::size_t i = 0; i < count; ++i) grown[i] = ring[(head + i) & (capacity - 1)];
    ring = std::move(grown);
    capacity = size;
    head = 0;
}

void EventQueue::release() {
    ring.reset();
    capacity = 0;
    head = 0;
}
