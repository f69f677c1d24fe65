// Field-filtered subscriptions over one key type K: one event field
// (EventSingleFilterHandler) or a pair of fields (EventDoubleFilterHandler).
// A module subscribes a callable to (event type, key, value); the handler
// keeps per event type and key a map from value to subscribers, subscribes
// itself once to the event type on the bus, and on each such event reads the
// keyed field and calls only the subscribers of that value. Filtered
// subscribers of a type therefore run together, at the place of the handler's
// own bus subscription to that type. Main thread only.
#pragma once

#include "events/EventFilterHandlerBase.h"

#include <any>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

// Hashing of filter values: a creature or item id, a tick, a coordinate, an
// enumeration or a pair of them. A value type without one keeps an ordered map.
namespace EventFilterValues {

inline std::size_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
}

template <typename V>
struct Hash;

template <typename V>
    requires std::is_integral_v<V> || std::is_enum_v<V>
struct Hash<V> {
    std::size_t operator()(const V& value) const { return mix(static_cast<uint64_t>(value)); }
};

template <typename V>
    requires requires(const V& v) {
        { v.toArray()[0] } -> std::convertible_to<int64_t>;
    }
struct Hash<V> {
    std::size_t operator()(const V& value) const {
        uint64_t h = 0;
        for (auto component : value.toArray()) h = h * 0x9E3779B97F4A7C15ULL + static_cast<uint32_t>(component);
        return mix(h);
    }
};

template <typename V>
concept Hashable = requires(const V& a, const V& b) {
    { Hash<V>{}(a) } -> std::same_as<std::size_t>;
    { a == b } -> std::convertible_to<bool>;
};

template <Hashable A, Hashable B>
struct Hash<std::pair<A, B>> {
    std::size_t operator()(const std::pair<A, B>& value) const {
        return mix(Hash<A>{}(value.first) * 0x9E3779B97F4A7C15ULL + Hash<B>{}(value.second));
    }
};

} // namespace EventFilterValues

template <typename K>
class EventFilterHandler : public EventFilterHandlerBase {
public:
    // The subscribers of one (event type, key), by value. Dispatch only ever
    // looks a value up, so a hash map serves where the value hashes.
    template <typename V>
    using ValueMap = std::conditional_t<EventFilterValues::Hashable<V>,
                                        std::unordered_map<V, SubscriberMap, EventFilterValues::Hash<V>>,
                                        std::map<V, SubscriberMap>>;
    // Reads the filtered value of an event; throws when the field is missing or short.
    template <typename V>
    using ValueReader = std::function<V(const HexEvent&)>;
    // The type a filter value is kept as: the 64-bit integers are one type
    // whichever spelling a caller uses (uint64_t is unsigned long here, not
    // unsigned long long), so every watch of one field shares one table.
    template <typename V>
    using KeptValue = std::conditional_t<std::is_integral_v<V> && sizeof(V) == 8,
                                         std::conditional_t<std::is_unsigned_v<V>, unsigned long long, long long>, V>;

    struct FilterTypesData {
        std::any subscriptions; // empty until the first subscription; then a ValueMap<V>
        std::function<void(HexEvent*, std::any&)> processor; // reads V and calls that value's subscribers
    };

    ~EventFilterHandler() override {
        // Callables destroyed with the filters may own handles of this handler.
        lifetimeToken.reset();
    }

    // Registers a subscription; the handle's destruction removes it. The
    // reader of the first subscription of a (type, key) serves them all. A
    // (type, key) first used with another value type raises std::bad_any_cast.
    template <typename V>
    std::unique_ptr<EventSubscription> addSubscription(HexEvent::EventType type, const K& key, const V& value,
                                                       ValueReader<V> reader, EventFunction function,
                                                       std::string label) {
        if (filters.find(type) == filters.end()) subscribeToEventType(type);
        FilterTypesData& data = filters[type][key];
        if (!data.subscriptions.has_value()) {
            data.subscriptions = ValueMap<V>{};
            // The holder is set once and never reassigned, so the map it
            // holds stays where it is: the processor keeps its address.
            ValueMap<V>* held = &valuesOf<V>(data.subscriptions);
            data.processor = [this, held, reader = std::move(reader)](HexEvent* event, std::any&) {
                auto found = held->find(reader(*event));
                if (found != held->end()) callSubscriptions(found->second, event);
            };
        }
        // Checked before the handle exists, so a refused subscription leaves nothing behind.
        ValueMap<V>& values = valuesOf<V>(data.subscriptions);
        std::weak_ptr<const char> token = lifetimeToken;
        auto handle = std::make_unique<EventSubscription>([this, token, type, key, value](uint64_t id) {
            if (!token.expired()) unsubscribe<V>(type, key, value, id);
        });
        SubscriptionData subscription{std::move(function), std::move(label), false};
        bool made = values[value].emplace(handle->getId(), std::move(subscription)).second;
        // Only a subscription id counter moved back under live subscriptions can collide.
        if (!made) reportDuplicateId(handle->getId());
        return handle;
    }

    // Removes one subscription: at once, or when the running dispatch ends.
    template <typename V>
    void unsubscribe(HexEvent::EventType type, const K& key, const V& value, uint64_t id) {
        if constexpr (!std::is_same_v<KeptValue<V>, V>) {
            unsubscribe<KeptValue<V>>(type, key, static_cast<KeptValue<V>>(value), id);
            return;
        }
        ValueMap<V>* values = findValues<V>(type, key);
        if (values == nullptr) return;
        auto found = values->find(value);
        if (found == values->end()) return;
        if (dispatchDepth < 1) {
            eraseSubscription<V>(*values, found, id);
            return;
        }
        auto entry = found->second.find(id);
        if (entry == found->second.end()) return;
        entry->second.removed = true;
        pendingOperations.push_back([this, type, key, value, id]() {
            ValueMap<V>* values = findValues<V>(type, key);
            if (values == nullptr) return;
            auto found = values->find(value);
            if (found != values->end()) eraseSubscription<V>(*values, found, id);
        });
    }

    // Removes every subscription of one value: at once, or when the running dispatch ends.
    template <typename V>
    void removeAllSubscriptions(HexEvent::EventType type, const K& key, const V& value) {
        if constexpr (!std::is_same_v<KeptValue<V>, V>) {
            removeAllSubscriptions<KeptValue<V>>(type, key, static_cast<KeptValue<V>>(value));
            return;
        }
        ValueMap<V>* values = findValues<V>(type, key);
        if (values == nullptr) return;
        auto found = values->find(value);
        if (found == values->end()) return;
        if (dispatchDepth < 1) {
            // Unlinked before destruction: a destroyed callable may own another handle of this handler.
            auto node = values->extract(found);
            return;
        }
        for (auto& entry : found->second) entry.second.removed = true;
        pendingOperations.push_back([this, type, key, value]() {
            ValueMap<V>* values = findValues<V>(type, key);
            if (values == nullptr) return;
            auto found = values->find(value);
            if (found != values->end()) auto node = values->extract(found);
        });
    }

    void processEvent(HexEvent* event) override {
        auto typeEntry = filters.find(event->template getValue<HexEvent::EventType>(HexEvent::TYPE));
        if (typeEntry == filters.end()) return;
        DispatchScope scope(*this);
        // Keys added during the dispatch that order after the current one are met by the increment.
        for (auto it = typeEntry->second.begin(); it != typeEntry->second.end(); ++it) {
            // An event that lacks the key's field (a peer's malformed event) skips this key only.
            try {
                it->second.processor(event, it->second.subscriptions);
            } catch (const std::exception& e) {
                reportFilterError(event, e.what());
            }
        }
    }

    // The data of a (type, key), or nullptr.
    FilterTypesData* findValueSubsMap(HexEvent::EventType type, const K& key) {
        auto typeEntry = filters.find(type);
        if (typeEntry == filters.end()) return nullptr;
        auto keyEntry = typeEntry->second.find(key);
        return keyEntry == typeEntry->second.end() ? nullptr : &keyEntry->second;
    }

    // Clears every filter, then the base state; the bus's reset.
    void reset() {
        if (dispatchDepth > 0) {
            reportRefusedReset();
            return;
        }
        lifetimeToken = std::make_shared<const char>(0);
        std::map<HexEvent::EventType, std::map<K, FilterTypesData>> old;
        old.swap(filters);
        old.clear();
        resetBase();
    }

protected:
    template <typename V>
    static ValueMap<V>& valuesOf(std::any& holder) {
        ValueMap<V>* values = std::any_cast<ValueMap<V>>(&holder);
        if (values == nullptr) throw std::bad_any_cast();
        return *values;
    }

    template <typename V>
    ValueMap<V>* findValues(HexEvent::EventType type, const K& key) {
        FilterTypesData* data = findValueSubsMap(type, key);
        if (data == nullptr) return nullptr;
        return std::any_cast<ValueMap<V>>(&data->subscriptions);
    }

    template <typename V>
    static void eraseSubscription(ValueMap<V>& values, typename ValueMap<V>::iterator found, uint64_t id) {
        auto node = found->second.extract(id);
        if (found->second.empty()) values.erase(found);
        // node dies here, after the maps are consistent again.
    }

    std::map<HexEvent::EventType, std::map<K, FilterTypesData>> filters;
};
