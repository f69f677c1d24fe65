// The first-in first-out queue of the event bus. Owns the events it holds.
// A ring of event pointers whose size is a power of two: adding and taking an
// event is a store or a load and a position step, and the ring only grows
// when it is full. It grows in place where it can (the heap remaps a large
// block to a larger one without copying it), and only the events that wrap
// around its end move, so a burst of a million events into an empty queue
// moves none. The bus drains it to empty at every main-loop step, so after a
// burst that grew it far, an emptied ring may be given back (shrinkIfIdle).
// One thread only (the bus's main thread).
#pragma once

#include "events/HexEvent.h"

#include <cstddef>
#include <memory>

class EventQueue final {
public:
    EventQueue() = default;
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Appends at the back.
    void addEvent(std::unique_ptr<HexEvent> event) {
        if (event) pushBack(event.release());
    }
    // Appends an owned event, never null, at the back; the queue owns it from now on.
    void pushBack(HexEvent* event) {
        if (back - front == capacity) [[unlikely]] growFor(event);
        ring[back & mask] = event;
        ++back;
    }
    // Removes and returns the front event; the queue must not be empty.
    std::unique_ptr<HexEvent> readEvent() { return std::unique_ptr<HexEvent>(popFront()); }
    // The same, handing over the ownership of a plain pointer, never null.
    HexEvent* popFront() {
        HexEvent* event = ring[front & mask];
        ++front;
        // Said to the compiler, so that the caller's delete needs no test.
        if (event == nullptr) __builtin_unreachable();
        return event;
    }
    bool isEmpty() const { return front == back; }
    size_t size() const { return back - front; }
    // Drops every held event.
    void clear();
    // Gives back the room of an empty ring that a burst made larger than a
    // usual drain needs.
    void shrinkIfIdle() {
        if (front == back && capacity > IDLE_SLOTS) release();
    }

private:
    // Slots an emptied ring may keep: some thousands of events per drain are common.
    static constexpr std::size_t IDLE_SLOTS = std::size_t{1} << 16;

    // Doubles the ring, keeping the events in order.
    void grow();
    // grow for an event to be added; the event dies when the ring cannot grow.
    void growFor(HexEvent* event);
    void release();

    // The held events, owned, in order from position front to position back
    // (exclusive). Positions count every event added or taken since the ring
    // last grew and wrap only at 2^64; a position's slot is its low bits
    // (mask). The other slots hold nothing. The ring comes from malloc, so
    // that realloc may grow it in place.
    HexEvent** ring = nullptr;
    std::size_t capacity = 0; // slots of the ring: 0, or a power of two
    std::size_t mask = 0;     // capacity - 1 once the ring is made
    std::size_t front = 0;    // position of the front event
    std::size_t back = 0;     // position behind the back event
};
