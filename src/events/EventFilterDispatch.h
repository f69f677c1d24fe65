// The part of EventFilterHandlerBase that runs for every filtered event: the
// direct read of a key's value, the one-key dispatch and the subscriber walk.
// Inline, so that the drain loop of the bus holds them; kept apart from the
// class header, which most of the code includes, and included only where an
// event is dispatched (the bus and the handler itself).
#pragma once

#include "events/EventFilterHandlerBase.h"

#include <bit>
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
// first field there, and that is the id that most filters watch. One 8-byte
// load of the records' head tests the leading record's key and length
// (bytes 0 to 2) and the second record's key (byte 7) at once.
[[gnu::always_inline]] inline bool EventFilterHandlerBase::readDirectHalf(uint8_t key, uint8_t bytes,
                                                                          const HexEvent& event, uint64_t& half) {
    const uint8_t* data;
    uint16_t size;
    const std::span<const uint8_t> records = event.getRecordBytes();
    constexpr std::size_t SECOND = 7; // where the second record starts behind a 4-byte TYPE record
    bool second = false;
    if (records.size() >= SECOND + 3) [[likely]] {
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t head;
            std::memcpy(&head, records.data(), sizeof(head));
            constexpr uint64_t TESTED = 0xFF00'0000'00FF'FFFFull; // bytes 0, 1, 2 and 7
            const uint64_t expected = (uint64_t{key} << 56) | (uint64_t{4} << 8) | uint64_t{HexEvent::TYPE};
            second = (head & TESTED) == expected;
        } else {
            second = records[SECOND] == key && records[0] == HexEvent::TYPE && records[1] == 4 && records[2] == 0;
        }
    }
    if (second) [[likely]] {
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

// Called only while the bus's profiler is off: by the drain, and by
// dispatchKeys, which takes the timed walk when it is on.
[[gnu::always_inline]] inline void EventFilterHandlerBase::dispatchType(TypeFilters& typeFilters, HexEvent* event) {
    const auto& keys = typeFilters.keys;
    // Most filtered types have one key read straight from the event's fields:
    // that key goes first without the key walk, the reader or the catch, and
    // the walk takes over only when the calls added keys.
    if (keys.size() == 1) [[likely]] {
        const KeyFilter* key = keys.front().get();
        const DirectRead& direct = key->direct;
        uint64_t low;
        uint64_t high = 0;
        if (direct.lowBytes != 0 && readDirectHalf(direct.lowKey, direct.lowBytes, *event, low) &&
            (direct.highBytes == 0 || readDirectHalf(direct.highKey, direct.highBytes, *event, high))) [[likely]] {
            const FilterValueTable::Entry* entry = key->values.find(FilterValue{low, high});
            // Without a call nothing is deferred, so the dispatch has nothing to end.
            if (entry == nullptr) return;
            DispatchScope scope(*this);
            // The value's first call needs no look at the profiler: its
            // callers hand an event on only while the profiler is off (the
            // bus checks before each event, dispatchKeys before its call),
            // and nothing has run since. Its calls may switch it on, so the
            // records after the first are called as usual.
            SubscriberSlots::Slot* first = static_cast<SubscriberSlots::Slot*>(entry->record);
            if (!first->removed) [[likely]] {
                try {
                    first->function(event);
                } catch (const std::exception& e) {
                    reportCallError(event, *first->label, e.what());
                } catch (...) {
                    reportCallError(event, *first->label, "unknown error");
                }
            }
            if (first->next != SubscriberSlots::NONE) [[unlikely]] callSubscriptions(&slots[first->next], event);
            if (keys.size() != 1 || keys.front().get() != key) [[unlikely]] dispatchKeysAfter(typeFilters, key, event);
            return;
        }
    }
    dispatchTypeSlowly(typeFilters, event);
}
