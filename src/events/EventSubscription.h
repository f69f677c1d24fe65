// The owned handle of every cancellable registration of the system: event bus
// subscriptions, field-filtered subscriptions, and the registrations that other
// services hand out (path requests, proximity watches, city-crawler
// subscriptions), each of which passes its own unsubscribe function.
// Destroying the handle cancels the registration. Handles are owned through a
// unique pointer and are neither copied nor moved, so the registration's id
// never ends up in two places.
//
// The bus and its filter handlers make and drop thousands of handles per tick,
// so theirs take no unsubscribe function: they name the owner's record slot
// through a SubscriptionAnchor, and handle objects come from a block pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Links the handles of one owner (the bus or a filter handler) to it. The
// owner drops its anchor when it goes or forgets every registration (reset);
// the anchor lives on, owner-less, until its last handle is gone, so an old
// handle then cancels nothing. Main thread only, like the bus.
struct SubscriptionAnchor {
    using CancelFunction = void (*)(void* owner, uint32_t slot, uint64_t id);
    using PrefetchFunction = void (*)(void* owner, uint32_t slot);

    void* owner = nullptr;          // null once the owner dropped the anchor
    CancelFunction cancel = nullptr; // cancels the registration in a slot if it still bears the id
    // Starts loading the registration in a slot, for a holder that ends many
    // at once; null when the owner offers none.
    PrefetchFunction prefetch = nullptr;
    uint32_t handles = 0; // handles that refer to the anchor

    static SubscriptionAnchor* make(void* owner, CancelFunction cancel, PrefetchFunction prefetch = nullptr);
    // The owner lets go: deleted now, or by the last of its handles.
    static void drop(SubscriptionAnchor* anchor);
    // A handle (or a handle-less watch) lets go: its registration in slot is
    // cancelled while the owner is there and the id is not 0; the anchor is
    // deleted with its last handle once the owner has dropped it.
    static void release(SubscriptionAnchor* anchor, uint32_t slot, uint64_t id) {
        if (anchor->owner != nullptr && id != 0) anchor->cancel(anchor->owner, slot, id);
        if (--anchor->handles == 0 && anchor->owner == nullptr) delete anchor;
    }
};

class EventSubscription {
public:
    using UnsubscribeFunction = std::function<void(uint64_t id)>;

    // Takes the next subscription id (its own id class, shared by every handle
    // of the process). The function is called with that id on destruction.
    explicit EventSubscription(UnsubscribeFunction unsubscribeFunction);
    // Takes the next subscription id; the owner attaches its slot once the
    // registration is stored (attach), and destruction cancels it there.
    explicit EventSubscription(SubscriptionAnchor* anchor);
    virtual ~EventSubscription();

    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    // Handles are pooled: making and dropping one costs no heap call.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    uint64_t getId() const { return id; }
    // Keeps the registration alive past the handle: the id becomes 0, which no
    // registration bears, so destruction cancels nothing.
    void cancelUnsubscription() { id = 0; }
    // The owner's record slot of the registration.
    void attach(uint32_t recordSlot) { slot = recordSlot; }

    // Id class of subscription handles at the id maker.
    static constexpr uint64_t ID_CLASS = 4;

private:
    uint64_t id; // 0 once cancelled
    UnsubscribeFunction unsubscribeFunction;
    SubscriptionAnchor* anchor = nullptr; // the owner's anchor, for handles of the bus and its filters
    uint32_t slot = 0;                    // the owner's record slot
};
