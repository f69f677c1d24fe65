// The first-in first-out queue of the event bus. Owns the events it holds.
// A ring of event pointers whose size is a power of two: adding and taking an
// event is a store or a load and an index step, and the ring only grows when
// it is full. The bus drains it to empty at every main-loop step, so after a
// burst that grew it far, an emptied ring may be given back (shrinkIfIdle).
// One thread only (the bus's main thread).
#pragma once

#include "events/HexEvent.h"

#include <cstddef>
#include <memory>

class EventQueue {
public:
    EventQueue() = default;
    virtual ~EventQueue() { clear(); }
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Appends at the back.
    void addEvent(std::unique_ptr<HexEvent> event) {
        if (count == capacity) grow();
        ring[(head + count) & (capacity - 1)] = event.release();
        ++count;
    }
    // Removes and returns the front event; the queue must not be empty.
    std::unique_ptr<HexEvent> readEvent() {
        std::unique_ptr<HexEvent> front(ring[head]);
        head = (head + 1) & (capacity - 1);
        --count;
        return front;
    }
    bool isEmpty() const { return count == 0; }
    size_t size() const { return count; }
    // Drops every held event.
    void clear();
    // Gives back the room of an empty ring that a burst made larger than a
    // usual drain needs.
    void shrinkIfIdle() {
        if (count == 0 && capacity > IDLE_SLOTS) release();
    }

private:
    // Slots an emptied ring may keep: some thousands of events per drain are common.
    static constexpr std::size_t IDLE_SLOTS = std::size_t{1} << 16;

    // Doubles the ring, keeping the events in order.
    void grow();
    void release();

    // The held events in order from slot head on, owned; the other slots hold nothing.
    std::unique_ptr<HexEvent*[]> ring;
    std::size_t capacity = 0; // slots of the ring: 0, or a power of two
    std::size_t head = 0;     // slot of the front event
    std::size_t count = 0;    // events held
};
