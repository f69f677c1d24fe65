#include "events/EventQueue.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t FIRST_SLOTS = 64;
} // namespace

EventQueue::~EventQueue() {
    clear();
}

void EventQueue::clear() {
    // Taken out first: the events die while the queue is consistent again.
    HexEvent** held = ring;
    const std::size_t heldFront = front;
    const std::size_t heldBack = back;
    const std::size_t heldMask = mask;
    ring = nullptr;
    capacity = 0;
    mask = 0;
    front = 0;
    back = 0;
    for (std::size_t position = heldFront; position != heldBack; ++position) {
        std::unique_ptr<HexEvent> event(held[position & heldMask]);
    }
    std::free(held);
}

void EventQueue::grow() {
    const std::size_t size = capacity == 0 ? FIRST_SLOTS : 2 * capacity;
    // A ring as large as a burst makes is a block of its own in the heap,
    // which realloc remaps to the larger size: nothing is copied. The slots
    // keep their indices.
    auto* grown = static_cast<HexEvent**>(std::realloc(ring, size * sizeof(HexEvent*)));
    if (grown == nullptr) throw std::bad_alloc();
    ring = grown;
    // The ring is full: its events fill every old slot, from the front's
    // slot to the old end and on from slot 0. Under the new mask the part
    // before the front's slot belongs behind the old end, or the part from
    // the front's slot on belongs at the new end: the shorter one moves.
    const std::size_t count = back - front;
    const std::size_t frontSlot = capacity == 0 ? 0 : front & mask;
    if (frontSlot <= capacity - frontSlot) {
        std::memcpy(ring + capacity, ring, frontSlot * sizeof(HexEvent*));
        front = frontSlot;
    } else {
        const std::size_t tail = capacity - frontSlot;
        std::memmove(ring + size - tail, ring + frontSlot, tail * sizeof(HexEvent*));
        front = size - tail;
    }
    back = front + count;
    capacity = size;
    mask = size - 1;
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
    std::free(ring);
    ring = nullptr;
    capacity = 0;
    mask = 0;
    front = 0;
    back = 0;
}
