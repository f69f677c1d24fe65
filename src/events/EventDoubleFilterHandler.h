// Subscriptions to the events of a type whose two fields both have given
// values, such as the property updates of one property of one creature.
// Owned by the event bus; main thread only.
#pragma once

#include "events/EventFilterHandler.h"

#include <string_view>
#include <utility>

class EventDoubleFilterHandler
    : public EventFilterHandler<std::pair<HexEvent::DataType, HexEvent::DataType>> {
public:
    // Calls function for each event of type whose field key1 equals value1 and key2 equals value2.
    template <typename V1, typename V2>
    std::unique_ptr<EventSubscription> subscribe(HexEvent::EventType type, HexEvent::DataType key1, const V1& value1,
                                                 HexEvent::DataType key2, const V2& value2, EventFunction function,
                                                 std::string_view label) {
        using V = std::pair<V1, V2>;
        return addReadSubscription<V>(type, std::make_pair(key1, key2), V(value1, value2),
                                      readerMaker<V1, V2>(key1, key2), pairRead<V1, V2>(key1, key2),
                                      std::move(function), label);
    }
    // subscribe without a handle: the holder ends the watch (FilterWatch::end).
    template <typename V1, typename V2>
    FilterWatch watch(HexEvent::EventType type, HexEvent::DataType key1, const V1& value1, HexEvent::DataType key2,
                      const V2& value2, EventFunction function, std::string_view label) {
        using V = std::pair<V1, V2>;
        return addReadWatch<V>(type, std::make_pair(key1, key2), V(value1, value2), readerMaker<V1, V2>(key1, key2),
                               pairRead<V1, V2>(key1, key2), std::move(function), label);
    }

private:
    // The direct read takes the first field into the low half and the second
    // into the high half, as the pair's encoding does.
    template <typename V1, typename V2>
    static DirectRead pairRead(HexEvent::DataType key1, HexEvent::DataType key2) {
        DirectRead direct = directRead<V1>(key1);
        const DirectRead second = directRead<V2>(key2);
        if (direct.lowBytes == 0 || second.lowBytes == 0) return DirectRead{};
        direct.highKey = second.lowKey;
        direct.highBytes = second.lowBytes;
        return direct;
    }
    // Makes the reader of the pair; called only for the first subscription of the (type, key).
    template <typename V1, typename V2>
    static auto readerMaker(HexEvent::DataType key1, HexEvent::DataType key2) {
        using V = std::pair<V1, V2>;
        return [key1, key2]() {
            return KeyReader([key1, key2](const HexEvent& event) {
                V2 second = event.template getValue<V2>(key2);
                V1 first = event.template getValue<V1>(key1);
                return EventFilterValues::encode<V>(V(std::move(first), std::move(second)));
            });
        };
    }
};
