// The owned handle of every cancellable registration of the system: event bus
// subscriptions, field-filtered subscriptions, and the registrations that other
// services hand out (path requests, proximity watches, city-crawler
// subscriptions), each of which passes its own unsubscribe function.
// Destroying the handle cancels the registration. Handles are owned through a
// unique pointer and are neither copied nor moved, so the registration's id
// never ends up in two places.
#pragma once

#include <cstdint>
#include <functional>

class EventSubscription {
public:
    using UnsubscribeFunction = std::function<void(uint64_t id)>;

    // Takes the next subscription id (its own id class, shared by every handle
    // of the process). The function is called with that id on destruction.
    explicit EventSubscription(UnsubscribeFunction unsubscribeFunction);
    virtual ~EventSubscription();

    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    uint64_t getId() const { return id; }
    // Keeps the registration alive past the handle: the id becomes 0, which no
    // registration bears, so destruction cancels nothing.
    void cancelUnsubscription() { id = 0; }

    // Id class of subscription handles at the id maker.
    static constexpr uint64_t ID_CLASS = 4;

private:
    uint64_t id; // 0 once cancelled
    UnsubscribeFunction unsubscribeFunction;
};
