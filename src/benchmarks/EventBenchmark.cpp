#include "benchmarks/EventBenchmark.h"

#include "Diagnostics.h"
#include "DurationLog.h"
#include "creatures/HexCreature.h"
#include "events/EventQueue.h"
#include "events/HexEvent.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr uint64_t EVENT_COUNT = 1000000;

// Resident memory of the process in bytes (Linux); 0 where it cannot be read.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4096;
}

double mebibytes(long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One pass of the events: made and queued (t0), then read and dropped (t1).
// queuedBytes: the resident memory the queued events took.
uint32_t eventPass(DurationLog& durations, long& queuedBytes) {
    const long before = residentBytes();
    durations = DurationLog();
    EventQueue queue;
    for (uint64_t i = 0; i < EVENT_COUNT; ++i) {
        queue.addEvent(HexEvent::makeCreatureUpdatePropertyEvent(i, static_cast<HexCreature::Property>(15),
                                                                 HexCreature::EFFECTIVE_PROPERTIES));
    }
    durations.addTimePoint();
    queuedBytes = residentBytes() - before;
    // Folding the fields in keeps the reads from being optimised away; over
    // these events the result is always 0.
    uint32_t result = 0;
    while (!queue.isEmpty()) {
        std::unique_ptr<HexEvent> event = queue.readEvent();
        result ^= static_cast<uint32_t>(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        result ^= static_cast<uint32_t>(
            event->getValue<HexCreature::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
    }
    durations.addTimePoint();
    return result;
}

// The plain form of the events made: a struct with the same four fields.
struct PlainPropertyEvent {
    uint32_t type;
    uint64_t creatureId;
    int32_t property;
    int32_t propertyType;
};

// The same work with plain structs in a std::deque: the twin.
uint32_t plainPass(DurationLog& durations, long& queuedBytes) {
    const long before = residentBytes();
    durations = DurationLog();
    std::deque<PlainPropertyEvent> queue;
    for (uint64_t i = 0; i < EVENT_COUNT; ++i) {
        queue.push_back(
            PlainPropertyEvent{HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, i, 15, HexCreature::EFFECTIVE_PROPERTIES});
    }
    durations.addTimePoint();
    queuedBytes = residentBytes() - before;
    uint32_t result = 0;
    while (!queue.empty()) {
        const PlainPropertyEvent event = queue.front();
        queue.pop_front();
        result ^= static_cast<uint32_t>(event.creatureId);
        result ^= static_cast<uint32_t>(event.propertyType);
    }
    durations.addTimePoint();
    return result;
}

} // namespace

void runEventBenchmark() {
    DurationLog durations;
    long eventBytes = 0;
    const uint32_t result = eventPass(durations, eventBytes);
    DiagnosticLine("EventBenchmark", "runEventBenchmark", 94).value("result", result);
    durations.print("Event benchmark time: ");
    runPlainEventTwin(durations.getTotalSeconds(), eventBytes);
}

void runPlainEventTwin(double eventSeconds, long eventBytes) {
    // The twin's first pass starts, as the events' did, on memory the heap
    // has not used yet: what the events' queue left free goes back to the
    // system first. Their time is the time of memory first touched by the
    // process, which a virtual machine may make many times dearer than the
    // work; so both then run WARM_ROUNDS more passes in turn on memory the
    // process has used before, and those are compared too.
    ::malloc_trim(0);
    DurationLog durations;
    long plainBytes = 0;
    uint32_t result = plainPass(durations, plainBytes);
    durations.print("Plain twin time: ");
    const double plainSeconds = durations.getTotalSeconds();
    constexpr int WARM_ROUNDS = 5;
    std::array<double, WARM_ROUNDS> ratios{};
    std::array<double, WARM_ROUNDS> eventTimes{};
    std::array<double, WARM_ROUNDS> plainTimes{};
    for (int round = 0; round < WARM_ROUNDS; ++round) {
        long ignored = 0;
        result |= eventPass(durations, ignored);
        eventTimes[round] = durations.getTotalSeconds();
        result |= plainPass(durations, ignored);
        plainTimes[round] = durations.getTotalSeconds();
        ratios[round] = eventTimes[round] / plainTimes[round];
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(eventTimes.begin(), eventTimes.end());
    std::sort(plainTimes.begin(), plainTimes.end());
    std::ostringstream text;
    text.precision(3);
    text << "Event benchmark against its plain twin: first pass " << eventSeconds / plainSeconds
         << " times the time; " << WARM_ROUNDS << " more passes each " << eventTimes[WARM_ROUNDS / 2]
         << " s against " << plainTimes[WARM_ROUNDS / 2] << " s (medians), " << ratios[WARM_ROUNDS / 2]
         << " times (median of the rounds' ratios); " << mebibytes(eventBytes) << " MiB against "
         << mebibytes(plainBytes) << " MiB queued";
    if (plainBytes > 0) text << ", " << static_cast<double>(eventBytes) / static_cast<double>(plainBytes) << " times";
    // The result joins the line, so that the reads are not optimised away.
    text << (result == 0 ? "" : " (the passes read other fields)") << ".\n";
    std::cout << text.str() << std::flush;
}
