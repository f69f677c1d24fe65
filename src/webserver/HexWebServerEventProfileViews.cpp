// The event profile views of the debug web server: where the event bus spends
// its time, per recorded tick, in one tick, per event type and per subscriber.
// Each view switches the profiler on; nothing else does.
#include "webserver/HexWebServer.h"

#include "events/EventHandler.h"
#include "events/EventProfiler.h"
#include "events/HexEventPrinter.h"

#include <cstdio>

namespace {

// Seconds and percentages as "%f" writes them (six decimals).
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

EventProfiler* startedProfiler() {
    EventProfiler* profiler = EventHandler::getInstance()->getProfiler();
    profiler->start();
    return profiler;
}

// The per-type or per-subscriber sums over all ticks, with their totals.
template <typename Key>
struct ProfileTotals {
    std::map<Key, EventProfiler::EventData> rows;
    double time = 0.0;   // sum of the rows' times
    uint64_t calls = 0;  // sum of the rows' call counts
};

template <typename Key, typename Member>
ProfileTotals<Key> sumOverTicks(const std::vector<EventProfiler::TickEventData>& ring, Member member) {
    ProfileTotals<Key> totals;
    for (const EventProfiler::TickEventData& record : ring) {
        for (const auto& [key, data] : record.*member) {
            EventProfiler::EventData& row = totals.rows[key];
            row.time += data.time;
            row.count += data.count;
        }
    }
    for (const auto& [key, data] : totals.rows) {
        totals.time += data.time;
        totals.calls += static_cast<uint64_t>(data.count);
    }
    return totals;
}

// A share in percent, 0 of a whole that is 0: an event of no calls or a
// tick of no time must not print "nan" or "inf".
template <typename Share>
std::string percent(double whole, Share share) {
    return decimal(whole > 0.0 ? share() : 0.0);
}

JsonRecord totalsRecord(double time, uint64_t calls) {
    return {{"total_time", decimal(time)}, {"total_call_count", std::to_string(calls)}};
}

} // namespace

std::string HexWebServer::getEventsProfilePerTickJson() {
    JsonData data;
    std::vector<JsonRecord>& rows = data["tick_data"];
    for (const EventProfiler::TickEventData& record : startedProfiler()->getProfileData()) {
        const std::string tick = std::to_string(record.tick);
        rows.push_back({{"tick", makeLink("show_info.html?type=tick_event_profile&tick=" + tick, tick)},
                        {"total_time", decimal(record.totalTime)},
                        {"total_event_count", std::to_string(record.totalEventCount)}});
    }
    return dataToJson(data);
}

std::string HexWebServer::getTickEventsProfileJson(uint32_t tick) {
    JsonData data;
    for (const EventProfiler::TickEventData& record : startedProfiler()->getProfileData()) {
        if (record.tick != tick) {
            continue;
        }
        for (const auto& [type, entry] : record.perEvent) {
            data["tick_data"].push_back({{"event_type", HexEventPrinter::printEventType(type)},
                                         {"time", decimal(entry.time)},
                                         {"callback_count", std::to_string(entry.count)}});
        }
        for (const auto& [label, entry] : record.perCallback) {
            // Calls are compared with the tick's events, not with its calls:
            // a subscriber called three times in a tick of two events shows 150%.
            data["profile_per_callback_data"].push_back(
                {{"callback", label},
                 {"time", decimal(entry.time)},
                 {"callback_count", std::to_string(entry.count)},
                 {"% time", percent(record.totalTime, [&] { return entry.time * 100.0 / record.totalTime; })},
                 {"% calls", percent(record.totalEventCount, [&] {
                      return static_cast<double>(entry.count) * 100.0 / static_cast<double>(record.totalEventCount);
                  })}});
        }
        break;
    }
    return dataToJson(data);
}

std::string HexWebServer::getEventsProfilePerEventJson() {
    const auto totals = sumOverTicks<HexEvent::EventType>(startedProfiler()->getProfileData(),
                                                          &EventProfiler::TickEventData::perEvent);
    JsonData data;
    for (const auto& [type, entry] : totals.rows) {
        data["profile_per_event_data"].push_back(
            {{"event_type", HexEventPrinter::printEventType(type)},
             {"time", decimal(entry.time)},
             {"callback_count", std::to_string(entry.count)},
             {"% time", percent(totals.time, [&] { return entry.time * (100.0 / totals.time); })},
             {"% calls", percent(static_cast<double>(totals.calls), [&] {
                  return static_cast<double>(entry.count) * (100.0 / static_cast<double>(totals.calls));
              })}});
    }
    data["totals_data"].push_back(totalsRecord(totals.time, totals.calls));
    return dataToJson(data);
}

std::string HexWebServer::getEventsProfilePerCallbackJson() {
    const auto totals = sumOverTicks<std::string>(startedProfiler()->getProfileData(),
                                                  &EventProfiler::TickEventData::perCallback);
    JsonData data;
    for (const auto& [label, entry] : totals.rows) {
        data["profile_per_callback_data"].push_back(
            {{"callback", label},
             {"time", decimal(entry.time)},
             {"callback_count", std::to_string(entry.count)},
             {"% time", percent(totals.time, [&] { return (entry.time * 100.0) * (1.0 / totals.time); })},
             {"% calls", percent(static_cast<double>(totals.calls), [&] {
                  return (static_cast<double>(entry.count) * 100.0) * (1.0 / static_cast<double>(totals.calls));
              })}});
    }
    data["totals_data"].push_back(totalsRecord(totals.time, totals.calls));
    return dataToJson(data);
}
