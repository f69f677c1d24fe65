/*
 * Gives each registration handle its id and cancels the registration when the handle is destroyed.
 * A handle made with an anchor cancels through SubscriptionAnchor::release, using its slot and id;
 * one made with a function calls that function with the id. The anchor's handle count and its
 * owner pointer together decide who deletes it.
 */
#include "events/EventSubscription.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "events/EventBlockPool.h"

#include <exception>

SubscriptionAnchor* SubscriptionAnchor::make(void* owner, CancelFunction cancel, PrefetchFunction prefetch) {
    auto* anchor = new SubscriptionAnchor();
    anchor->owner = owner;
    anchor->cancel = cancel;
    anchor->prefetch = prefetch;
    return anchor;
}

void SubscriptionAnchor::drop(SubscriptionAnchor* anchor) {
    if (anchor == nullptr) return;
    anchor->owner = nullptr;
    // With handles left, the null owner tells release to delete the anchor: two handles count down
    // 2, 1, 0 and the second one frees it.
    if (anchor->handles == 0) delete anchor;
}

EventSubscription::EventSubscription(UnsubscribeFunction unsubscribeFunction)
    : id(HexIdMaker::getInstance()->getUniqueId(ID_CLASS)), unsubscribeFunction(std::move(unsubscribeFunction)) {}

EventSubscription::EventSubscription(SubscriptionAnchor* anchor)
    : id(HexIdMaker::getInstance()->getUniqueId(ID_CLASS)), anchor(anchor) {
    // Balanced by the release in the destructor; without it the anchor could die under a live
    // handle.
    ++anchor->handles;
}

EventSubscription::~EventSubscription() {
    if (anchor != nullptr) {
        SubscriptionAnchor::release(anchor, slot, id);
        return;
    }
    // Calling an empty std::function would throw.
    if (!unsubscribeFunction) return;
    // A destructor must not throw; an unsubscribe function that fails leaves
    // the registration in place and says so.
    try {
        unsubscribeFunction(id);
    } catch (const std::exception& e) {
        DiagnosticLine("EventSubscription", "~EventSubscription", __LINE__)
            << "Error. Unsubscription failed. id: " << id << ' ' << e.what();
    }
}

void* EventSubscription::operator new(std::size_t size) {
    // A class derived from the handle is larger and takes the heap.
    if (size == EventBlockPool::BLOCK_BYTES[EventBlockPool::SUBSCRIPTION_OBJECT]) {
        return EventBlockPool::allocate(EventBlockPool::SUBSCRIPTION_OBJECT);
    }
    return ::operator new(size);
}

void EventSubscription::operator delete(void* block, std::size_t size) noexcept {
    // The same size test as in operator new, so a block returns to where it came from. The virtual
    // destructor makes size that of the derived class.
    if (size == EventBlockPool::BLOCK_BYTES[EventBlockPool::SUBSCRIPTION_OBJECT]) {
        EventBlockPool::release(EventBlockPool::SUBSCRIPTION_OBJECT, block);
        return;
    }
    ::operator delete(block);
}

static_assert(sizeof(EventSubscription) == EventBlockPool::BLOCK_BYTES[EventBlockPool::SUBSCRIPTION_OBJECT],
              "the handle object fills one pool block");
