#include "benchmarks/EventBenchmark.h"

#include "Diagnostics.h"
#include "DurationLog.h"
#include "creatures/HexCreature.h"
#include "events/EventQueue.h"
#include "events/HexEvent.h"

#include <cstdint>

void runEventBenchmark() {
    constexpr uint64_t EVENT_COUNT = 1000000;
    DurationLog durations;
    EventQueue queue;
    for (uint64_t i = 0; i < EVENT_COUNT; ++i) {
        queue.addEvent(HexEvent::makeCreatureUpdatePropertyEvent(i, static_cast<HexCreature::Property>(15),
                                                                 HexCreature::EFFECTIVE_PROPERTIES));
    }
    durations.addTimePoint();
    // Folding the fields in keeps the reads from being optimised away; over
    // these events the result is always 0.
    uint32_t result = 0;
    while (!queue.isEmpty()) {
        std::unique_ptr<HexEvent> event = queue.readEvent();
        result ^= static_cast<uint32_t>(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        result ^= static_cast<uint32_t>(
            event->getValue<HexCreature::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
    }
    DiagnosticLine("EventBenchmark", "runEventBenchmark", 42).value("result", result);
    durations.addTimePoint();
    durations.print("Event benchmark time: ");
}
