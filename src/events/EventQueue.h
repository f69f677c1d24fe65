// The first-in first-out queue of the event bus. Owns the events it holds.
#pragma once

#include "events/HexEvent.h"

#include <cstddef>
#include <deque>
#include <memory>

class EventQueue {
public:
    virtual ~EventQueue() = default;

    // Appends at the back.
    void addEvent(std::unique_ptr<HexEvent> event) { events.push_back(std::move(event)); }
    // Removes and returns the front event; the queue must not be empty.
    std::unique_ptr<HexEvent> readEvent() {
        std::unique_ptr<HexEvent> front = std::move(events.front());
        events.pop_front();
        return front;
    }
    bool isEmpty() const { return events.empty(); }
    size_t size() const { return events.size(); }

private:
    std::deque<std::unique_ptr<HexEvent>> events;
};
