// The part of EventFilterHandlerBase that runs for every filtered event: the
// direct read of a key's value, the one-key dispatch and the subscriber walk.
// Inline, so that the drain loop of the bus holds them; kept apart from the
// class header, which most of the code includes, and included only where an
// event is dispatched (the bus and the handler itself).
#pragma once

#include "events/EventFilterHandlerBase.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <span>

inline void EventFilterHandlerBase::copyFieldBytes(uint64_t& half, const uint8_t* data, uint8_t bytes) {
    switch (bytes) {
    case 8:
        std::memcpy(&half, data, 8);
        break;
    case 4:
        std::memcpy(&half, data, 4);
        break;
    case 2:
        std::memcpy(&half, data, 2);
        break;
    default:
        std::memcpy(&half, data, 1);
        break;
    }
}

// 8-byte ids first, as most filtered keys are. The record after a leading
// 4-byte TYPE record is looked at first: the factories write an event's
// first field there, and that is the id that most filters watch.
[[gnu::always_inline]] inline bool EventFilterHandlerBase::readDirectHalf(uint8_t key, uint8_t bytes,
                                                                          const HexEvent& event, uint64_t& half) {
    const uint8_t* data;
    uint16_t size;
    const std::span<const uint8_t> records = event.getRecordBytes();
    constexpr std::size_t SECOND = 7; // where the second record starts behind a 4-byte TYPE record
    if (records.size() >= SECOND + 3 && records[SECOND] == key && records[0] == HexEvent::TYPE &&
        records[1] == 4 && records[2] == 0) [[likely]] {
        data = records.data() + SECOND + 3;
        size = static_cast<uint16_t>(records[SECOND + 1] | (records[SECOND + 2] << 8));
    } else if (!event.findField(static_cast<HexEvent::DataType>(key), data, size)) {
        return false;
    }
    if (size < bytes) return false;
    if (bytes == 8) [[likely]] {
        std::memcpy(&half, data, 8);
    } else {
        half = 0;
        copyFieldBytes(half, data, bytes);
    }
    return true;
}

[[gnu::always_inline]] inline bool EventFilterHandlerBase::readDirectSet(const DirectRead& direct,
                                                                         const HexEvent& event, FilterValue& value) {
    if (!readDirectHalf(direct.lowKey, direct.lowBytes, event, value.low)) return false;
    value.high = 0;
    if (direct.highBytes == 0) [[likely]] return true;
    return readDirectHalf(direct.highKey, direct.highBytes, event, value.high);
}

[[gnu::always_inline]] inline void EventFilterHandlerBase::callRecord(SubscriberSlots::Slot& record, HexEvent* event) {
    EventProfiler* running = busProfiler();
    const bool profiling = running->isRunning();
    if (profiling) [[unlikely]] startCallTiming();
    try {
        record.function(event);
    } catch (const std::exception& e) {
        reportCallError(event, *record.label, e.what());
    } catch (...) {
        reportCallError(event, *record.label, "unknown error");
    }
    if (profiling) [[unlikely]] reportCallTiming(*record.label);
}

[[gnu::always_inline]] inline void EventFilterHandlerBase::callSubscriptions(SubscriberSlots::Slot* record,
                                                                             HexEvent* event) {
    // Records are never erased while the handler dispatches, so the links
    // stay valid, and a record appended during a call is met by the walk.
    while (true) {
        if (!record->removed) callRecord(*record, event);
        const uint32_t next = record->next;
        if (next == SubscriberSlots::NONE) [[likely]] return;
        record = &slots[next];
    }
}

[[gnu::always_inline]] inline void EventFilterHandlerBase::dispatchType(TypeFilters& typeFilters, HexEvent* event) {
    const auto& keys = typeFilters.keys;
    // Most filtered types have one key read straight from the event's fields:
    // that key goes first without the key walk, the reader or the catch, and
    // the walk takes over only when the calls added keys.
    if (keys.size() == 1) [[likely]] {
        const KeyFilter* key = keys.front().get();
        const DirectRead direct = key->direct;
        uint64_t low;
        uint64_t high = 0;
        if (direct.lowBytes != 0 && readDirectHalf(direct.lowKey, direct.lowBytes, *event, low) &&
            (direct.highBytes == 0 || readDirectHalf(direct.highKey, direct.highBytes, *event, high))) [[likely]] {
            const FilterValueTable::Entry* entry = key->values.find(FilterValue{low, high});
            // Without a call nothing is deferred, so the dispatch has nothing to end.
            if (entry == nullptr) return;
            DispatchScope scope(*this);
            callSubscriptions(static_cast<SubscriberSlots::Slot*>(entry->record), event);
            if (keys.size() != 1 || keys.front().get() != key) [[unlikely]] dispatchKeysAfter(typeFilters, key, event);
            return;
        }
    }
    dispatchTypeSlowly(typeFilters, event);
}
