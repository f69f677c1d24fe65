/*
 * Routes an event to the subscribers whose filter value equals the bytes read from one of its
 * fields. The path runs from event type to TypeFilters, to a KeyFilter in key code order, to an
 * entry in its value table, and from there to a subscriber list kept in slots. Subscribing builds
 * that path from the top, and listOwners leads back from a list to its key and value so that
 * removal can start from a slot alone. dispatchState decides whether a removal acts at once or
 * waits in pendingOperations. Clearing needs both clearFilters and resetBase, because bus
 * callables and pending removals refer to what clearFilters destroys.
 */
#include "events/EventFilterHandlerBase.h"

#include "events/EventFilterDispatch.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "TickHandler.h"
#include "events/EventHandler.h"

#include <algorithm>
#include <any>
#include <cstring>
#include <exception>

// The anchor gets plain function pointers and an untyped owner, so a handle can cancel or prefetch
// without knowing this class.
EventFilterHandlerBase::EventFilterHandlerBase()
    : anchor(SubscriptionAnchor::make(this, &cancelThunk, &prefetchThunk)) {}

EventFilterHandlerBase::~EventFilterHandlerBase() {
    // Handles of this handler that outlive it, or die with its callables, must not reach it.
    SubscriptionAnchor::drop(anchor);
    anchor = nullptr;
}

void EventFilterHandlerBase::lookUpProfiler() { profiler = EventHandler::getInstance()->getProfiler(); }

// A second call for the same type leaves the existing bus subscription in place, so an event is
// not dispatched twice.
void EventFilterHandlerBase::subscribeToEventType(HexEvent::EventType type) {
    if (typeSubscriptions.count(type) != 0) return;
    // The bus callable keeps this raw pointer. It survives later growth of filters because each
    // TypeFilters is allocated on its own, but not clearFilters, so the bus subscription must be
    // dropped along with the filters.
    TypeFilters* keys = &typeFilters(type);
    // The bus only hands this callable events of the type, so it goes to the
    // type's keys at once.
    typeSubscriptions[type] = EventHandler::subscribeFilterHandler(
        type, this, keys, [this, keys](HexEvent* event) { dispatchKeys(*keys, event); }, TYPE_SUBSCRIPTION_LABEL);
}

EventFilterHandlerBase::TypeFilters& EventFilterHandlerBase::typeFilters(HexEvent::EventType type) {
    const std::size_t index = static_cast<std::size_t>(type);
    // The type's numeric value is the index: type 5 on an empty vector grows it to 6 entries, with
    // 0 to 4 left null. Readers therefore test both the size and the pointer.
    if (index >= filters.size()) filters.resize(index + 1);
    if (!filters[index]) filters[index] = std::make_unique<TypeFilters>();
    return *filters[index];
}

// Finds the key by binary search or inserts it in order. A new key leaves here with reader and
// direct unset, so the caller has to supply them before events arrive.
EventFilterHandlerBase::KeyFilter& EventFilterHandlerBase::prepareKey(HexEvent::EventType type, uint32_t keyCode,
                                                                      const std::type_info& valueType) {
    const std::size_t index = static_cast<std::size_t>(type);
    // subscribeToEventType creates filters[index] as a side effect, which the next line relies on.
    // It returns early for a type already in typeSubscriptions, so that map and filters have to be
    // emptied together.
    if (index >= filters.size() || !filters[index]) subscribeToEventType(type);
    auto& keys = filters[index]->keys;
    // With keys 3, 7 and 9, code 7 lands on the existing key, while code 5 also lands on 7 and is
    // inserted before it.
    auto place = std::lower_bound(keys.begin(), keys.end(), keyCode,
                                  [](const std::unique_ptr<KeyFilter>& key, uint32_t code) { return key->keyCode < code; });
    if (place == keys.end() || (*place)->keyCode != keyCode) {
        auto key = std::make_unique<KeyFilter>();
        key->keyCode = keyCode;
        key->valueType = &valueType;
        // Insertion moves only the owning pointers. The KeyFilter objects stay where they are,
        // which listOwners and a running key walk depend on.
        place = keys.insert(place, std::move(key));
        filters[index]->only = keys.size() == 1 ? keys.front().get() : nullptr;
    }
    // A key just inserted passes trivially; the test matters for one found with the type of an
    // earlier subscription.
    if (*(*place)->valueType != valueType) throw std::bad_any_cast();
    return **place;
}

// Unlike prepareKey, a different value type gives nullptr here instead of an exception, and
// nothing is created.
EventFilterHandlerBase::KeyFilter* EventFilterHandlerBase::findKey(HexEvent::EventType type, uint32_t keyCode,
                                                                   const std::type_info& valueType) const {
    const std::size_t index = static_cast<std::size_t>(type);
    if (index >= filters.size() || !filters[index]) return nullptr;
    for (const auto& key : filters[index]->keys) {
        if (key->keyCode == keyCode) return *key->valueType == valueType ? key.get() : nullptr;
    }
    return nullptr;
}

std::unique_ptr<EventSubscription> EventFilterHandlerBase::addToKey(KeyFilter& key, const FilterValue& value,
                                                                    EventFunction function, std::string_view label) {
    slots.prefetchNextSlot();
    // The handle comes before the record because its id is what the record is stored under; attach
    // then tells it the slot.
    auto handle = std::make_unique<EventSubscription>(anchor);
    handle->attach(storeSubscriber(key, value, handle->getId(), std::move(function), label));
    return handle;
}

FilterWatch EventFilterHandlerBase::addWatchToKey(KeyFilter& key, const FilterValue& value, EventFunction function,
                                                  std::string_view label) {
    slots.prefetchNextSlot();
    // The id is taken where a handle would take it, so handles and watches share one sequence.
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId(EventSubscription::ID_CLASS);
    const uint32_t slot = storeSubscriber(key, value, id, std::move(function), label);
    // The watch carries the bare anchor pointer, so the count is raised by hand. Doing it after
    // the store leaves the count unchanged if storing throws.
    ++anchor->handles;
    return FilterWatch{anchor, id, slot};
}

// Adds the record to the value's list, creating list and table entry for a new value, and keeps
// the entry pointing at the list's first record, where a dispatch starts.
uint32_t EventFilterHandlerBase::storeSubscriber(KeyFilter& key, const FilterValue& value, uint64_t id,
                                                 EventFunction function, std::string_view label) {
    const std::string* interned = SubscriberSlots::internLabel(label);
    const FilterValueTable::Entry* entry = key.values.find(value);
    const bool newValue = entry == nullptr;
    const uint32_t list = newValue ? slots.makeList() : entry->list;
    if (newValue) {
        if (list >= listOwners.size()) listOwners.resize(list + 1);
        // eraseRecord knows only a slot and its list, so the key and value are noted here for it
        // to find the table entry.
        listOwners[list] = ListOwner{&key, value};
    }
    // Read before the add, which may put the new record in front: in a list with ids 5 and 8, id 3
    // becomes the first and the table entry must follow.
    const uint32_t first = slots.getList(list).first;
    bool stored = false;
    const uint32_t slot = slots.add(list, id, std::move(function), interned, stored);
    if (newValue) {
        key.values.insert(value, list, slot, &slots[slot]);
    } else if (slots.getList(list).first != first) {
        const uint32_t newFirst = slots.getList(list).first;
        key.values.setFirst(value, newFirst, &slots[newFirst]);
    }
    // Only a subscription id counter moved back under live subscriptions can collide.
    if (!stored) reportDuplicateId(id);
    return slot;
}

void EventFilterHandlerBase::cancelThunk(void* owner, uint32_t slot, uint64_t id) {
    static_cast<EventFilterHandlerBase*>(owner)->cancel(slot, id);
}

void EventFilterHandlerBase::prefetchThunk(void* owner, uint32_t slot) {
    const SubscriberSlots& slots = static_cast<EventFilterHandlerBase*>(owner)->slots;
    // Only a hint to the processor. The holds test keeps a slot number outside the table from
    // being used as an index.
    if (slots.holds(slot)) __builtin_prefetch(&slots[slot]);
}

// Common end of handle cancellation and unsubscribeFromKey. A stale request is ignored.
void EventFilterHandlerBase::cancel(uint32_t slot, uint64_t id) {
    if (!slots.holds(slot)) return;
    SubscriberSlots::Slot& record = slots[slot];
    // A slot can serve a later subscription. If slot 4 held id 10 and now holds id 12, a late
    // cancel(4, 10) must leave it alone.
    if (record.id != id) return;
    if (getDispatchDepth() < 1) {
        eraseRecord(slot);
        return;
    }
    // The record stays linked, since a dispatch further up the stack may be standing on it.
    // Cancelling twice queues two operations; the id test in runOperation covers the second.
    record.removed = true;
    PendingOperation operation;
    operation.slot = slot;
    operation.id = id;
    deferOperation(operation);
}

// An unknown value or id is ignored. Going through cancel gives this path the same deferral as a
// handle.
void EventFilterHandlerBase::unsubscribeFromKey(KeyFilter& key, const FilterValue& value, uint64_t id) {
    const FilterValueTable::Entry* entry = key.values.find(value);
    if (entry == nullptr) return;
    const uint32_t slot = slots.find(entry->list, id);
    if (slot != SubscriberSlots::NONE) cancel(slot, id);
}

void EventFilterHandlerBase::removeAllFromKey(HexEvent::EventType type, KeyFilter& key, const FilterValue& value) {
    const FilterValueTable::Entry* entry = key.values.find(value);
    if (entry == nullptr) return;
    const uint32_t list = entry->list;
    if (getDispatchDepth() < 1) {
        eraseValue(key, value);
        return;
    }
    for (uint32_t slot = slots.getList(list).first; slot != SubscriberSlots::NONE; slot = slots[slot].next) {
        slots[slot].removed = true;
    }
    // The key is recorded by type, code and value type, not by pointer, so runOperation looks it
    // up afresh and does nothing when it is gone.
    PendingOperation operation;
    operation.wholeValue = true;
    operation.type = type;
    operation.keyCode = key.keyCode;
    operation.valueType = key.valueType;
    operation.value = value;
    deferOperation(operation);
}

// Removes one record and brings the value table in line. With ids 3 and 5 in a list, erasing 5
// leaves the table alone, erasing 3 moves the entry to 5, and erasing the last one removes the
// value and its list.
void EventFilterHandlerBase::eraseRecord(uint32_t slot) {
    const uint32_t list = slots[slot].list;
    // Must be read before the erase, which changes the list's first record.
    const bool wasFirst = slots.getList(list).first == slot;
    EventFunction function = slots.erase(slot);
    // The value's entry changes only with the list's first record; the owner
    // is looked up only then, as it is seldom in the cache.
    if (slots.getList(list).count == 0) {
        const ListOwner& owner = listOwners[list];
        owner.key->values.erase(owner.value);
        slots.dropList(list);
    } else if (wasFirst) {
        const ListOwner& owner = listOwners[list];
        const uint32_t newFirst = slots.getList(list).first;
        owner.key->values.setFirst(owner.value, newFirst, &slots[newFirst]);
    }
    // function dies here, after the tables are consistent again.
}

void EventFilterHandlerBase::eraseValue(KeyFilter& key, const FilterValue& value) {
    const FilterValueTable::Entry* entry = key.values.find(value);
    if (entry == nullptr) return;
    // Copied out because the entry is gone once the value is erased, while dropList still needs
    // the number.
    const uint32_t list = entry->list;
    // Unlinked before destruction: a destroyed callable may own another handle of this handler.
    std::vector<EventFunction> functions;
    // Reserving first means no push_back has to allocate while the list is half emptied.
    functions.reserve(slots.getList(list).count);
    while (slots.getList(list).first != SubscriberSlots::NONE) {
        functions.push_back(slots.erase(slots.getList(list).first));
    }
    key.values.erase(value);
    slots.dropList(list);
}

void EventFilterHandlerBase::runOperation(const PendingOperation& operation) {
    if (!operation.wholeValue) {
        // The record may have gone with its whole value meanwhile.
        if (slots[operation.slot].id == operation.id) eraseRecord(operation.slot);
        return;
    }
    KeyFilter* key = findKey(operation.type, operation.keyCode, *operation.valueType);
    if (key != nullptr) eraseValue(*key, operation.value);
}

// Inline: it runs once per filtered key and event.
inline bool EventFilterHandlerBase::readDirect(const DirectRead& direct, const HexEvent& event, FilterValue& value) {
    return direct.lowBytes != 0 && readDirectSet(direct, event, value);
}

// Entry for an event whose type is not yet known; the bus callable already holds its TypeFilters
// and goes straight to dispatchKeys. A type without filters is ignored.
void EventFilterHandlerBase::dispatch(HexEvent* event) {
    const std::size_t index = static_cast<std::size_t>(event->getValue<HexEvent::EventType>(HexEvent::TYPE));
    if (index >= filters.size() || !filters[index]) return;
    dispatchKeys(*filters[index], event);
}

void EventFilterHandlerBase::dispatchKeys(TypeFilters& typeFilters, HexEvent* event) {
    // dispatchType calls a value's first subscriber untimed; with the
    // profiler on, every call goes through the timed walk.
    HexEvent::Leading leading;
    // The order is free to skip readLeading while the profiler runs, because the slow path does
    // not use leading.
    if (busProfiler()->isRunning() || !event->readLeading(leading)) {
        dispatchTypeSlowly(typeFilters, event);
        return;
    }
    dispatchType(typeFilters, event, leading);
}

void EventFilterHandlerBase::dispatchTypeSlowly(TypeFilters& typeFilters, HexEvent* event) {
    // The scope spans the whole key walk, so removals requested under one key wait until the later
    // keys have been served too.
    DispatchScope scope(*this);
    dispatchKeysFrom(typeFilters.keys, 0, event);
}

void EventFilterHandlerBase::dispatchKeysAfter(TypeFilters& typeFilters, const KeyFilter* key, HexEvent* event) {
    // The first key stood at index 0. If its calls added keys 3 and 9 beside 7, index 0 now holds
    // 3, so the walk resumes at index 2 with key 9, and 3 is not visited for this event.
    dispatchKeysFrom(typeFilters.keys, nextKey(typeFilters.keys, 0, key), event);
}

void EventFilterHandlerBase::reportCallError(HexEvent* event, const std::string& label, const char* what) {
    EventHandler::reportSubscriberError("EventFilterHandler", "callSubscriptions", __LINE__, event, label, what);
}

void EventFilterHandlerBase::reportCallTiming(const std::string& label) {
    // Stopped first, so the tick lookup and the report are not counted. profiler is used directly
    // here, so busProfiler must have looked it up earlier in the dispatch.
    callStopwatch.stop();
    profiler->reportSingleCall(TickHandler::getInstance()->getTick(), label, callStopwatch.seconds());
}

std::size_t EventFilterHandlerBase::nextKey(const std::vector<std::unique_ptr<KeyFilter>>& keys, std::size_t i,
                                            const KeyFilter* key) {
    if (i < keys.size() && keys[i].get() == key) return i + 1;
    // A key added during the calls may stand before this one now; the walk
    // goes on with the next larger key, so a new key that orders after the
    // current one is met.
    const uint32_t code = key->keyCode;
    return static_cast<std::size_t>(
        std::upper_bound(keys.begin(), keys.end(), code,
                         [](uint32_t c, const std::unique_ptr<KeyFilter>& k) { return c < k->keyCode; }) -
        keys.begin());
}

void EventFilterHandlerBase::dispatchKeysFrom(std::vector<std::unique_ptr<KeyFilter>>& keys, std::size_t i,
                                              HexEvent* event) {
    while (i < keys.size()) {
        // A raw pointer, not a reference into the vector: subscribers may add keys and so
        // reallocate keys while this key is being served.
        KeyFilter* key = keys[i].get();
        // An event that lacks the key's field (a peer's malformed event) skips this key only.
        try {
            FilterValue value;
            if (!readDirect(key->direct, *event, value)) value = key->reader(*event);
            // The entry is used only to start the calls and never afterwards, as a subscriber may
            // add values and change the table.
            const FilterValueTable::Entry* entry = key->values.find(value);
            if (entry != nullptr) callSubscriptions(static_cast<SubscriberSlots::Slot*>(entry->record), event);
        } catch (const std::exception& e) {
            reportFilterError(event, e.what());
        }
        i = nextKey(keys, i, key);
    }
}

// endDispatch gets here only at state 1. With two nested dispatches and removals waiting the state
// is 5; the inner end makes it 3, the outer end 1.
void EventFilterHandlerBase::processUnsubscriptions() {
    // Taken out first: an operation may destroy a callable whose captures
    // unsubscribe something else of this handler.
    std::vector<PendingOperation> operations;
    operations.swap(pendingOperations);
    // Cleared before the operations run, so that a removal deferred meanwhile can set it again.
    dispatchState &= ~REMOVALS_WAITING;
    for (const PendingOperation& operation : operations) runOperation(operation);
    // The list's room serves the next dispatch: a tick's dispatches defer
    // hundreds of removals, and growing it again each time costs a copy per
    // doubling.
    operations.clear();
    // Swapping over a non-empty queue would destroy the removals just added to it, so then the old
    // room is given up instead.
    if (pendingOperations.empty()) pendingOperations.swap(operations);
}

// Sums the list counts over the key's values. A known key without values and an unknown key both
// give 0; countValues tells them apart.
std::size_t EventFilterHandlerBase::countSubscriptions(HexEvent::EventType type, uint32_t keyCode) const {
    const std::size_t index = static_cast<std::size_t>(type);
    if (index >= filters.size() || !filters[index]) return 0;
    for (const auto& key : filters[index]->keys) {
        if (key->keyCode != keyCode) continue;
        std::size_t count = 0;
        key->values.forEach([&](const FilterValue&, uint32_t list) { count += slots.getList(list).count; });
        return count;
    }
    return 0;
}

std::size_t EventFilterHandlerBase::countSubscriptions(HexEvent::EventType type, uint32_t keyCode,
                                                       const FilterValue& value) const {
    const std::size_t index = static_cast<std::size_t>(type);
    if (index >= filters.size() || !filters[index]) return 0;
    for (const auto& key : filters[index]->keys) {
        if (key->keyCode != keyCode) continue;
        const FilterValueTable::Entry* entry = key->values.find(value);
        return entry == nullptr ? 0 : slots.getList(entry->list).count;
    }
    return 0;
}

// Gives 0 for a key whose values have all been removed, since the key itself stays until
// clearFilters.
int64_t EventFilterHandlerBase::countValues(HexEvent::EventType type, uint32_t keyCode) const {
    const std::size_t index = static_cast<std::size_t>(type);
    if (index >= filters.size() || !filters[index]) return -1;
    for (const auto& key : filters[index]->keys) {
        if (key->keyCode == keyCode) return static_cast<int64_t>(key->values.size());
    }
    return -1;
}

// Must not run during a dispatch, whose walk holds pointers to these keys and records. Operations
// still pending name slots of the old table; resetBase is what discards them.
void EventFilterHandlerBase::clearFilters() {
    // The old anchor is dropped before anything is destroyed, so handles owned by dying callables
    // no longer lead here. The new one serves later subscriptions.
    SubscriptionAnchor::drop(anchor);
    anchor = SubscriptionAnchor::make(this, &cancelThunk, &prefetchThunk);
    // Taken out before they die: a destroyed callable may own a handle.
    std::vector<std::unique_ptr<TypeFilters>> oldFilters;
    oldFilters.swap(filters);
    listOwners.clear();
    slots.clear();
}

void EventFilterHandlerBase::resetBase() {
    std::map<HexEvent::EventType, std::unique_ptr<EventSubscription>> ownSubscriptions;
    // Moved out first, so the member map is already empty while the bus subscriptions are being
    // destroyed.
    ownSubscriptions.swap(typeSubscriptions);
    ownSubscriptions.clear();
    std::vector<PendingOperation> dropped;
    dropped.swap(pendingOperations);
    // Valid only with no dispatch running: an open DispatchScope would later subtract its step and
    // leave the state at -2.
    dispatchState = 0;
}

// For failures outside any subscriber, such as a reader that throws, so the handler's own label
// stands in for a subscriber's.
void EventFilterHandlerBase::reportFilterError(HexEvent* event, const char* what) {
    EventHandler::reportSubscriberError("EventFilterHandler", "processEvent", __LINE__, event,
                                        TYPE_SUBSCRIPTION_LABEL, what);
}

void EventFilterHandlerBase::reportDuplicateId(uint64_t id) {
    DiagnosticLine::warning("EventFilterHandler", __LINE__).value("id", id)
        << "Duplicate subscription id; not subscribed.";
}

void EventFilterHandlerBase::reportRefusedReset() {
    DiagnosticLine::warning("EventFilterHandler", __LINE__) << "reset called during a dispatch; refused.";
}
