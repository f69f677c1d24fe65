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
        // The field is read and encoded in one call per event.
        auto makeReader = [key]() {
            return KeyReader([key](const HexEvent& event) {
                return EventFilterValues::encode<Kept>(static_cast<Kept>(event.template getValue<V>(key)));
            });
        };
        return addReadSubscription<Kept>(type, key, static_cast<Kept>(value), makeReader, directRead<V>(key),
                                         std::move(function), label);
    }
};
