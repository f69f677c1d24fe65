// Names of event kinds and field keys for diagnostics, the profiler pages and
// the debug printouts of events. Stateless; every operation is static.
#pragma once

#include "events/HexEvent.h"

#include <string>

class HexEventPrinter {
public:
    virtual ~HexEventPrinter() = default;

    // The kind's name ("TICK_EVENT"); "INVALID" outside 0-198.
    static std::string printEventType(HexEvent::EventType type);
    // The key's name ("CREATURE_ID"); "INVALID" above 142.
    static std::string printEventDataType(HexEvent::DataType type);
};
