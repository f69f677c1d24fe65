#include "events/EventQueue.h"

#include <utility>

namespace {
constexpr std::size_t FIRST_SLOTS = 64;
} // namespace

void EventQueue::clear() {
    // Taken out first: the events die while the queue is consistent again.
    std::unique_ptr<HexEvent*[]> held = std::move(ring);
    const std::size_t heldFront = front;
    const std::size_t heldBack = back;
    const std::size_t heldMask = mask;
    capacity = 0;
    mask = 0;
    front = 0;
    back = 0;
    for (std::size_t position = heldFront; position != heldBack; ++position) {
        std::unique_ptr<HexEvent> event(held[position & heldMask]);
    }
}

void EventQueue::grow() {
    const std::size_t size = capacity == 0 ? FIRST_SLOTS : 2 * capacity;
    std::unique_ptr<HexEvent*[]> grown = std::make_unique_for_overwrite<HexEvent*[]>(size);
    const std::size_t count = back - front;
    for (std::size_t i = 0; i < count; ++i) grown[i] = ring[(front + i) & mask];
    ring = std::move(grown);
    capacity = size;
    mask = size - 1;
    front = 0;
    back = count;
}

void EventQueue::growFor(HexEvent* event) {
    try {
        grow();
    } catch (...) {
        delete event;
        throw;
    }
}

void EventQueue::release() {
    ring.reset();
    capacity = 0;
    mask = 0;
    front = 0;
    back = 0;
}
