// Field-filtered subscriptions over one key type K: one event field
// (EventSingleFilterHandler) or a pair of fields (EventDoubleFilterHandler).
// A module subscribes a callable to (event type, key, value); the handler
// keeps per event type and key a table from value to subscribers, subscribes
// itself once to the event type on the bus, and on each such event reads the
// keyed field and calls only the subscribers of that value. Filtered
// subscribers of a type therefore run together, at the place of the handler's
// own bus subscription to that type. Main thread only.
//
// This layer turns keys and values into the plain codes and bytes that
// EventFilterHandlerBase stores: a value type takes part by its components
// (ids, ticks, enumerations, coordinates, pairs of them).
#pragma once

#include "events/EventFilterHandlerBase.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace EventFilterValues {

// The bytes of a single component: an integer, an enumeration or a coordinate.
template <typename V>
concept Scalar = std::is_integral_v<V> || std::is_enum_v<V>;
template <typename V>
concept Coordinate = requires(const V& v) {
    { v.toArray()[0] } -> std::convertible_to<int64_t>;
};

template <typename V>
void writeComponent(const V& value, unsigned char* out) {
    if constexpr (Scalar<V>) {
        static_assert(sizeof(V) <= 8);
        std::memcpy(out, &value, sizeof(V));
    } else if constexpr (Coordinate<V>) {
        const auto components = value.toArray();
        static_assert(sizeof(components) <= 16);
        std::memcpy(out, components.data(), sizeof(components));
    } else {
        static_assert(std::has_unique_object_representations_v<V> && sizeof(V) <= 16,
                      "no filter encoding for this value type");
        std::memcpy(out, &value, sizeof(V));
    }
}

template <typename V>
struct Encoder {
    static FilterValue encode(const V& value) {
        unsigned char bytes[16] = {};
        writeComponent(value, bytes);
        FilterValue result;
        std::memcpy(&result.low, bytes, 8);
        std::memcpy(&result.high, bytes + 8, 8);
        return result;
    }
};

// A pair keeps each element in its own half, so padding never takes part.
template <typename A, typename B>
struct Encoder<std::pair<A, B>> {
    static FilterValue encode(const std::pair<A, B>& value) {
        static_assert(Scalar<A> && Scalar<B>, "no filter encoding for this pair");
        FilterValue result;
        writeComponent(value.first, reinterpret_cast<unsigned char*>(&result.low));
        writeComponent(value.second, reinterpret_cast<unsigned char*>(&result.high));
        return result;
    }
};

template <typename V>
FilterValue encode(const V& value) {
    return Encoder<V>::encode(value);
}

// Whether a value type's encoding is the bytes its event field starts with:
// integers and enumerations of 1 to 8 bytes (a bool is read as a byte test).
template <typename V>
constexpr bool directlyReadable = (Scalar<V> && !std::is_same_v<V, bool>) &&
                                  (sizeof(V) == 1 || sizeof(V) == 2 || sizeof(V) == 4 || sizeof(V) == 8);

// The order of a key among the keys of a type: a field key, or a pair of them
// ordered by the first, then by the second.
inline uint32_t keyCode(HexEvent::DataType key) { return static_cast<uint32_t>(key); }
inline uint32_t keyCode(const std::pair<HexEvent::DataType, HexEvent::DataType>& key) {
    return (static_cast<uint32_t>(key.first) << 16) | static_cast<uint32_t>(key.second);
}

} // namespace EventFilterValues

template <typename K>
class EventFilterHandler : public EventFilterHandlerBase {
public:
    // Reads the filtered value of an event; throws when the field is missing or short.
    template <typename V>
    using ValueReader = std::function<V(const HexEvent&)>;
    // The type a filter value is kept as: the 64-bit integers are one type
    // whichever spelling a caller uses (uint64_t is unsigned long here, not
    // unsigned long long), so every watch of one field shares one table.
    template <typename V>
    using KeptValue = std::conditional_t<std::is_integral_v<V> && sizeof(V) == 8,
                                         std::conditional_t<std::is_unsigned_v<V>, unsigned long long, long long>, V>;

    // Registers a subscription; the handle's destruction removes it. The
    // reader of the first subscription of a (type, key) serves them all. A
    // (type, key) first used with another value type raises std::bad_any_cast.
    template <typename V>
    std::unique_ptr<EventSubscription> addSubscription(HexEvent::EventType type, const K& key, const V& value,
                                                       ValueReader<V> reader, EventFunction function,
                                                       std::string_view label) {
        return addReadSubscription<V>(
            type, key, value,
            [&reader]() {
                return KeyReader([reader = std::move(reader)](const HexEvent& event) {
                    return EventFilterValues::encode<V>(reader(event));
                });
            },
            DirectRead{}, std::move(function), label);
    }

    // Removes one subscription: at once, or when the running dispatch ends.
    template <typename V>
    void unsubscribe(HexEvent::EventType type, const K& key, const V& value, uint64_t id) {
        using Kept = KeptValue<V>;
        KeyFilter* filter = findKey(type, EventFilterValues::keyCode(key), typeid(Kept));
        if (filter != nullptr) unsubscribeFromKey(*filter, EventFilterValues::encode<Kept>(value), id);
    }

    // Removes every subscription of one value: at once, or when the running dispatch ends.
    template <typename V>
    void removeAllSubscriptions(HexEvent::EventType type, const K& key, const V& value) {
        using Kept = KeptValue<V>;
        KeyFilter* filter = findKey(type, EventFilterValues::keyCode(key), typeid(Kept));
        if (filter != nullptr) removeAllFromKey(type, *filter, EventFilterValues::encode<Kept>(value));
    }

    void processEvent(HexEvent* event) override { dispatch(event); }

    // Subscriptions of a (type, key), removed ones waiting for the end of a dispatch included.
    std::size_t getSubscriptionCount(HexEvent::EventType type, const K& key) const {
        return countSubscriptions(type, EventFilterValues::keyCode(key));
    }
    // The same for one value.
    template <typename V>
    std::size_t getSubscriptionCount(HexEvent::EventType type, const K& key, const V& value) const {
        return countSubscriptions(type, EventFilterValues::keyCode(key),
                                  EventFilterValues::encode<KeptValue<V>>(static_cast<KeptValue<V>>(value)));
    }

    // Values of a (type, key) that have subscribers; -1 for a (type, key) never subscribed.
    int64_t getValueCount(HexEvent::EventType type, const K& key) const {
        return countValues(type, EventFilterValues::keyCode(key));
    }

    // Clears every filter, then the base state; the bus's reset.
    void reset() {
        if (getDispatchDepth() > 0) {
            reportRefusedReset();
            return;
        }
        clearFilters();
        resetBase();
    }

protected:
    // addSubscription with the reader made by makeReader in its stored form,
    // and only for the first subscription of the (type, key), which also
    // gives the key its direct read (one that reads what the reader reads).
    template <typename V, typename MakeReader>
    std::unique_ptr<EventSubscription> addReadSubscription(HexEvent::EventType type, const K& key, const V& value,
                                                           MakeReader makeReader, DirectRead direct,
                                                           EventFunction function, std::string_view label) {
        KeyFilter& filter = prepareReadKey<V>(type, key, makeReader, direct);
        return addToKey(filter, EventFilterValues::encode<V>(value), std::move(function), label);
    }
    // The same without a handle: the holder ends the watch.
    template <typename V, typename MakeReader>
    FilterWatch addReadWatch(HexEvent::EventType type, const K& key, const V& value, MakeReader makeReader,
                             DirectRead direct, EventFunction function, std::string_view label) {
        KeyFilter& filter = prepareReadKey<V>(type, key, makeReader, direct);
        return addWatchToKey(filter, EventFilterValues::encode<V>(value), std::move(function), label);
    }

    // The direct read of a field of value type V, or none.
    template <typename V>
    static DirectRead directRead(HexEvent::DataType key) {
        DirectRead direct;
        if constexpr (EventFilterValues::directlyReadable<V>) {
            if (static_cast<uint32_t>(key) <= 0xFF) {
                direct.lowKey = static_cast<uint8_t>(key);
                direct.lowBytes = sizeof(V);
            }
        }
        return direct;
    }

private:
    // The filter of the (type, key), given its reader and direct read with its first subscription.
    template <typename V, typename MakeReader>
    KeyFilter& prepareReadKey(HexEvent::EventType type, const K& key, MakeReader& makeReader, DirectRead direct) {
        KeyFilter& filter = prepareKey(type, EventFilterValues::keyCode(key), typeid(V));
        if (!filter.reader) {
            filter.reader = makeReader();
            filter.direct = direct;
        }
        return filter;
    }
};
