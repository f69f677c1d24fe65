// Common state of the field-filter handlers: per event type and key the
// filtered values with their subscribers, the handler's own bus subscriptions
// (one per filtered event type), the removals deferred while the handler
// dispatches, and the calling of one value's subscribers. The value types are
// the concern of EventFilterHandler; here every value is its bytes.
//
// A dispatch walks the subscriber lists in place, so every removal requested
// while the handler dispatches is deferred until its outermost dispatch ends;
// removed subscribers are marked and skipped meanwhile. Main thread only.
#pragma once

#include "events/EventProfiler.h"
#include "events/EventStopwatch.h"
#include "events/EventSubscription.h"
#include "events/FilterValueTable.h"
#include "events/FilterWatch.h"
#include "events/HexEvent.h"
#include "events/SubscriberSlots.h"
#include "events/SubscriptionLabel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

class EventFilterHandlerBase {
public:
    using EventFunction = std::function<void(HexEvent*)>;
    // Reads the filtered value of an event; throws when the field is missing or short.
    using KeyReader = std::function<FilterValue(const HexEvent&)>;

    // Label of the handlers' own bus subscriptions, which the reports of a
    // failed dispatch also give.
    static constexpr SubscriptionLabel TYPE_SUBSCRIPTION_LABEL = subscriptionLabel();

    EventFilterHandlerBase();
    virtual ~EventFilterHandlerBase();

    EventFilterHandlerBase(const EventFilterHandlerBase&) = delete;
    EventFilterHandlerBase& operator=(const EventFilterHandlerBase&) = delete;

    // The callable of the handler's bus subscriptions.
    virtual void processEvent(HexEvent* event) = 0;

    // The keys of one event type, in increasing key code.
    struct TypeFilters;
    // Dispatches an event of a type whose keys are typeFilters: what the
    // handler's bus subscription to that type does, for an event whose
    // leading facts the bus has read (HexEvent::readLeading). Defined inline
    // in EventFilterDispatch.h, so that the bus runs it within its drain loop.
    void dispatchType(TypeFilters& typeFilters, HexEvent* event, const HexEvent::Leading& leading);

    // Subscribes the handler on the bus for the type, once.
    void subscribeToEventType(HexEvent::EventType type);
    void beginDispatch() { dispatchState += DISPATCH_STEP; }
    // Runs the deferred removals when the outermost dispatch ends.
    void endDispatch() {
        dispatchState -= DISPATCH_STEP;
        if (dispatchState == REMOVALS_WAITING) [[unlikely]]
            processUnsubscriptions();
    }
    // Runs and drops the deferred removals whatever the dispatch depth.
    void processUnsubscriptions();
    // Drops the handler's bus subscriptions and deferred removals; handles
    // handed out before stop acting on this handler.
    void resetBase();

    int32_t getDispatchDepth() const { return dispatchState / DISPATCH_STEP; }

protected:
    // How the filter value of a key is taken straight from the event's field
    // bytes, when its encoding is those bytes: the first field's bytes go to
    // the low half, the second field's (if any) to the high half. A key
    // without it, or an event whose field is missing or short, is read by the
    // key's reader.
    struct DirectRead {
        uint8_t lowKey = 0;
        uint8_t lowBytes = 0; // 0: the key is read by its reader only
        uint8_t highKey = 0;
        uint8_t highBytes = 0; // 0: the high half stays zero
    };

    // The subscribers of one (event type, key).
    struct KeyFilter {
        uint32_t keyCode = 0;                      // the key's order among the type's keys
        const std::type_info* valueType = nullptr; // the value type of its first subscription
        KeyReader reader;                          // built with the first subscription, serves them all
        DirectRead direct;                         // made with the reader
        FilterValueTable values;                   // value -> subscriber list
    };

public:
    // Declared above; defined here, after the key filters it holds.
    struct TypeFilters {
        std::vector<std::unique_ptr<KeyFilter>> keys;
        // The only key while there is exactly one; null otherwise. Keys are
        // never taken away, so once a second one comes it stays null.
        KeyFilter* only = nullptr;
    };

protected:
    // Brackets one dispatch; restores the depth however the dispatch ends.
    class DispatchScope {
    public:
        explicit DispatchScope(EventFilterHandlerBase& handler) : handler(handler) { handler.beginDispatch(); }
        ~DispatchScope() { handler.endDispatch(); }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        EventFilterHandlerBase& handler;
    };

    // The filter of a (type, key), made when new (subscribing the handler to
    // a new type first). A (type, key) first used with another value type
    // raises std::bad_any_cast.
    KeyFilter& prepareKey(HexEvent::EventType type, uint32_t keyCode, const std::type_info& valueType);
    // The filter of a (type, key) used with valueType, or nullptr.
    KeyFilter* findKey(HexEvent::EventType type, uint32_t keyCode, const std::type_info& valueType) const;
    // Stores a subscriber of the value; the handle's destruction removes it.
    std::unique_ptr<EventSubscription> addToKey(KeyFilter& key, const FilterValue& value, EventFunction function,
                                                std::string_view label);
    // addToKey without the handle: the holder ends the watch with FilterWatch::end.
    FilterWatch addWatchToKey(KeyFilter& key, const FilterValue& value, EventFunction function, std::string_view label);
    // Removes one subscription of a value: at once, or when the running dispatch ends.
    void unsubscribeFromKey(KeyFilter& key, const FilterValue& value, uint64_t id);
    // Removes every subscription of a value: at once, or when the running dispatch ends.
    void removeAllFromKey(HexEvent::EventType type, KeyFilter& key, const FilterValue& value);
    // Calls, key by key in increasing key order, the subscribers of the event's values.
    void dispatch(HexEvent* event);
    // Subscriptions (removed ones still waiting included) of a (type, key), in all or of one value.
    std::size_t countSubscriptions(HexEvent::EventType type, uint32_t keyCode) const;
    std::size_t countSubscriptions(HexEvent::EventType type, uint32_t keyCode, const FilterValue& value) const;
    // Values of a (type, key) that have subscribers; -1 when the (type, key) has never been subscribed.
    int64_t countValues(HexEvent::EventType type, uint32_t keyCode) const;
    // Forgets every filter; handles handed out before stop acting on this handler.
    void clearFilters();

    // Prints the "Error. " line of a filter that could not be applied to an event.
    static void reportFilterError(HexEvent* event, const char* what);
    static void reportDuplicateId(uint64_t id);
    static void reportRefusedReset();

private:
    // Where a subscriber list belongs.
    struct ListOwner {
        KeyFilter* key = nullptr;
        FilterValue value;
    };
    // A removal requested during a dispatch.
    struct PendingOperation {
        bool wholeValue = false;                       // every subscription of the value, or one record
        uint32_t slot = 0;                             // the record (one record)
        uint64_t id = 0;                               // the record's id (one record)
        HexEvent::EventType type = HexEvent::NO_EVENT; // the value's type, key and bytes (whole value)
        uint32_t keyCode = 0;
        const std::type_info* valueType = nullptr;
        FilterValue value;
    };

    // The key's value in the event by its direct read; false when the key has
    // none or the event's field is missing or short.
    static bool readDirect(const DirectRead& direct, const HexEvent& event, FilterValue& value);
    // The same for a key with a direct read (lowBytes set).
    static bool readDirectSet(const DirectRead& direct, const HexEvent& event, FilterValue& value);
    // One field's bytes into a half; false when the field is missing or short.
    static bool readDirectHalf(uint8_t key, uint8_t bytes, const HexEvent& event, uint64_t& half);
    // The same for an event whose leading facts are read: the record behind
    // the TYPE record is taken without a look for it.
    static bool readLeadingHalf(uint8_t key, uint8_t bytes, const HexEvent& event, const HexEvent::Leading& leading,
                                uint64_t& half);
    // Calls the subscribers of the key's value, if any, and then the keys the
    // calls added, if any; the rest of dispatchType once the value is read.
    void dispatchValue(TypeFilters& typeFilters, const KeyFilter* key, const FilterValue& value, HexEvent* event);
    // The first bytes of an event field: 1, 2, 4 or 8 of them.
    static void copyFieldBytes(uint64_t& half, const uint8_t* data, uint8_t bytes);
    // Stores a subscriber of the value under id and returns its record slot.
    uint32_t storeSubscriber(KeyFilter& key, const FilterValue& value, uint64_t id, EventFunction function,
                             std::string_view label);

    // The bus's profiler, looked up once: the bus makes its filter handlers
    // while it is being built, before it can be asked for.
    EventProfiler* busProfiler() {
        if (profiler == nullptr) [[unlikely]]
            lookUpProfiler();
        return profiler;
    }
    void lookUpProfiler();
    static void cancelThunk(void* owner, uint32_t slot, uint64_t id);
    static void prefetchThunk(void* owner, uint32_t slot);
    // A handle's cancellation: the record in slot, when it still bears id.
    void cancel(uint32_t slot, uint64_t id);
    // Calls the live subscribers of one list, from its first record in
    // increasing id. A subscriber that throws is reported and the next one is called.
    void callSubscriptions(SubscriberSlots::Slot* first, HexEvent* event);
    // One call of a live subscriber: reported when it throws, timed when the profiler runs.
    void callRecord(SubscriberSlots::Slot& record, HexEvent* event);
    // The keys of a type, made when new.
    TypeFilters& typeFilters(HexEvent::EventType type);
    // dispatchType, out of line: the callable of the handler's bus subscriptions.
    void dispatchKeys(TypeFilters& typeFilters, HexEvent* event);
    // dispatchType for the events that its inline part does not take.
    void dispatchTypeSlowly(TypeFilters& typeFilters, HexEvent* event);
    // The rest of a dispatch whose first key was key, when its calls added keys.
    void dispatchKeysAfter(TypeFilters& typeFilters, const KeyFilter* key, HexEvent* event);
    // The "Error. " line of a subscriber that threw.
    static void reportCallError(HexEvent* event, const std::string& label, const char* what);
    // Times one call for the profiler: started before it, reported after it.
    void startCallTiming() { callStopwatch.start(); }
    void reportCallTiming(const std::string& label);
    // The key walk of a dispatch from index i on, inside its DispatchScope.
    void dispatchKeysFrom(std::vector<std::unique_ptr<KeyFilter>>& keys, std::size_t i, HexEvent* event);
    // The index of the key to dispatch after key, which stood at index i before its calls.
    static std::size_t nextKey(const std::vector<std::unique_ptr<KeyFilter>>& keys, std::size_t i,
                               const KeyFilter* key);
    void eraseRecord(uint32_t slot);
    void eraseValue(KeyFilter& key, const FilterValue& value);
    void runOperation(const PendingOperation& operation);

    // DISPATCH_STEP for each dispatch of this handler now running, plus
    // REMOVALS_WAITING while pendingOperations holds any: the end of a
    // dispatch then tells by one comparison whether it must run them.
    static constexpr int32_t DISPATCH_STEP = 2;
    static constexpr int32_t REMOVALS_WAITING = 1;
    int32_t dispatchState = 0;
    std::vector<PendingOperation> pendingOperations; // removals requested while dispatching, in order
    // Defers a removal until the outermost dispatch ends.
    void deferOperation(const PendingOperation& operation) {
        pendingOperations.push_back(operation);
        dispatchState |= REMOVALS_WAITING;
    }
    std::map<HexEvent::EventType, std::unique_ptr<EventSubscription>> typeSubscriptions; // own bus subscriptions
    EventStopwatch callStopwatch;                                                        // times one filtered call
    EventProfiler* profiler = nullptr;                 // the bus's, once busProfiler has looked it up
    std::vector<std::unique_ptr<TypeFilters>> filters; // by event type; null for a type never filtered
    std::vector<ListOwner> listOwners;                 // by subscriber list
    SubscriberSlots slots;                             // the subscribers
    // Handles reach the handler through it; replaced by a reset and dropped at
    // destruction, so older handles then touch nothing.
    SubscriptionAnchor* anchor = nullptr;
};
