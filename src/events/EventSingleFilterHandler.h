// Subscriptions to the events of a type whose one field has a given value:
// per-creature, per-item and per-tile watches, and the tick one-shots of the
// bus (on the TICK field). Owned by the event bus; main thread only.
#pragma once

#include "events/EventFilterHandler.h"

#include <string_view>
#include <type_traits>

class EventSingleFilterHandler : public EventFilterHandler<HexEvent::DataType> {
public:
    // Calls function for each event of type whose field key equals value.
    template <typename V>
    std::unique_ptr<EventSubscription> subscribe(HexEvent::EventType type, HexEvent::DataType key, const V& value,
                                                 EventFunction function, std::string_view label) {
        using Kept = KeptValue<V>;
        return addReadSubscription<Kept>(type, key, static_cast<Kept>(value), readerMaker<V>(key),
                                         directRead<V>(key), std::move(function), label);
    }
    // subscribe without a handle: the holder ends the watch (FilterWatch::end).
    template <typename V>
    FilterWatch watch(HexEvent::EventType type, HexEvent::DataType key, const V& value, EventFunction function,
                      std::string_view label) {
        using Kept = KeptValue<V>;
        return addReadWatch<Kept>(type, key, static_cast<Kept>(value), readerMaker<V>(key), directRead<V>(key),
                                  std::move(function), label);
    }

private:
    // Makes the reader of the field, which reads and encodes it in one call per event.
    template <typename V>
    static auto readerMaker(HexEvent::DataType key) {
        using Kept = KeptValue<V>;
        return [key]() {
            return KeyReader([key](const HexEvent& event) {
                return EventFilterValues::encode<Kept>(static_cast<Kept>(event.template getValue<V>(key)));
            });
        };
    }
};
