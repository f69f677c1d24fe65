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

// The record behind a leading 4-byte TYPE record is looked at first: the
// factories write an event's first field there, and that is the id that most
// filters watch. The bus has already read that record's key byte with the
// event's kind.
[[gnu::always_inline]] inline bool EventFilterHandlerBase::readLeadingHalf(uint8_t key, uint8_t bytes,
                                                                           const HexEvent& event,
                                                                           const HexEvent::Leading& leading,
                                                                           uint64_t& half) {
    const uint8_t* data;
    uint16_t size;
    constexpr std::size_t SECOND = 7; // where the second record starts behind a 4-byte TYPE record
    if (leading.secondKey == key) [[likely]] {
        data = leading.records + SECOND + 3;
        size = static_cast<uint16_t>(leading.records[SECOND + 1] | (leading.records[SECOND + 2] << 8));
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

inline bool EventFilterHandlerBase::readDirectHalf(uint8_t key, uint8_t bytes, const HexEvent& event, uint64_t& half) {
    HexEvent::Leading leading;
    if (!event.readLeading(leading)) leading = HexEvent::Leading{nullptr, HexEvent::NO_EVENT, HexEvent::NO_SECOND_KEY};
    return readLeadingHalf(key, bytes, event, leading, half);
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
        // A call takes long enough for the next record's line, seldom in the
        // cache, to arrive meanwhile. A record appended by the call links
        // itself behind this one and is read after the call, as before.
        const uint32_t ahead = record->next;
        if (ahead != SubscriberSlots::NONE) __builtin_prefetch(&slots[ahead]);
        if (!record->removed) callRecord(*record, event);
        const uint32_t next = record->next;
        if (next == SubscriberSlots::NONE) [[likely]] return;
        record = &slots[next];
    }
}

// Called only while the bus's profiler is off: by the drain, and by
// dispatchKeys, which takes the timed walk when it is on.
[[gnu::always_inline]] inline void EventFilterHandlerBase::dispatchType(TypeFilters& typeFilters, HexEvent* event,
                                                                        const HexEvent::Leading& leading) {
    // Most filtered types have one key read straight from the event's fields:
    // that key goes first without the key walk, the reader or the catch, and
    // the walk takes over only when the calls added keys.
    const KeyFilter* key = typeFilters.only;
    if (key != nullptr) [[likely]] {
        // The commonest watch, an 8-byte id alone in the record behind the
        // TYPE record, is told by one comparison of the four bytes of the
        // direct read (a direct read without a high half has highKey 0);
        // the other reads take their fields from the same four bytes.
        static_assert(sizeof(DirectRead) == 4);
        uint32_t read;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&read, &key->direct, sizeof(read));
        } else {
            const DirectRead& direct = key->direct;
            read = uint32_t{direct.lowKey} | (uint32_t{direct.lowBytes} << 8) | (uint32_t{direct.highKey} << 16) |
                   (uint32_t{direct.highBytes} << 24);
        }
        const uint8_t lowKey = static_cast<uint8_t>(read);
        const uint8_t lowBytes = static_cast<uint8_t>(read >> 8);
        const uint8_t highKey = static_cast<uint8_t>(read >> 16);
        const uint8_t highBytes = static_cast<uint8_t>(read >> 24);
        if (read == (leading.secondKey | (uint32_t{8} << 8))) [[likely]] {
            constexpr std::size_t SECOND = 7; // where the second record starts behind a 4-byte TYPE record
            const uint16_t size =
                static_cast<uint16_t>(leading.records[SECOND + 1] | (leading.records[SECOND + 2] << 8));
            if (size >= 8) [[likely]] {
                uint64_t low;
                std::memcpy(&low, leading.records + SECOND + 3, 8);
                dispatchValue(typeFilters, key, FilterValue{low, 0}, event);
                return;
            }
        } else if (lowBytes != 0) {
            uint64_t low;
            uint64_t high = 0;
            if (readLeadingHalf(lowKey, lowBytes, *event, leading, low) &&
                (highBytes == 0 || readLeadingHalf(highKey, highBytes, *event, leading, high))) [[likely]] {
                dispatchValue(typeFilters, key, FilterValue{low, high}, event);
                return;
            }
        }
    }
    dispatchTypeSlowly(typeFilters, event);
}

[[gnu::always_inline]] inline void EventFilterHandlerBase::dispatchValue(TypeFilters& typeFilters, const KeyFilter* key,
                                                                         const FilterValue& value, HexEvent* event) {
    const FilterValueTable::Entry* entry = key->values.find(value);
    // Without a call nothing is deferred, so the dispatch has nothing to end.
    if (entry == nullptr) return;
    DispatchScope scope(*this);
    // The value's first call needs no look at the profiler: its callers hand
    // an event on only while the profiler is off (the bus checks before each
    // event, dispatchKeys before its call), and nothing has run since. Its
    // calls may switch it on, so the records after the first are called as
    // usual.
    SubscriberSlots::Slot* first = static_cast<SubscriberSlots::Slot*>(entry->record);
    if (first->next != SubscriberSlots::NONE) __builtin_prefetch(&slots[first->next]);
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
    // A key added by the calls leaves the type without an only key.
    if (typeFilters.only != key) [[unlikely]] dispatchKeysAfter(typeFilters, key, event);
}
