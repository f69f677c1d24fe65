#include "network/SentPacketLog.h"

#include "events/HexEvent.h"

#include <algorithm>
#include <set>
#include <tuple>

bool SentPacketLog::Entry::operator<(const Entry& other) const {
    return std::tie(subject, id, pos) < std::tie(other.subject, other.id, other.pos);
}

SentPacketLog::Entry SentPacketLog::subjectOf(const HexEvent& event) {
    Entry entry;
    switch (event.getType()) {
    case HexEvent::COLUMN_INFO_EVENT: {
        const auto column = event.getValue<HexCoord2d>(HexEvent::POS2D);
        entry.subject = Subject::COLUMN;
        entry.pos = HexCoord(column.q, column.r, 0);
        return entry;
    }
    case HexEvent::TICK_EVENT:
    case HexEvent::PAUSE_GAME_EVENT:
        // A pause names the player who asked for it: the news is the clock's.
        entry.subject = Subject::CLOCK;
        return entry;
    case HexEvent::TILE_INFO_EVENT:
    case HexEvent::TILE_ITEMS_EVENT:
    case HexEvent::ITEM_PLACED_EVENT:
    case HexEvent::ITEM_REMOVED_EVENT:
        entry.subject = Subject::TILE;
        entry.pos = event.getValue<HexCoord>(HexEvent::POS);
        return entry;
    default: break;
    }
    // A creature's step, record, arrival, departure, death or end; the
    // creature's present record covers each.
    for (const auto& [key, subject] :
         {std::pair{HexEvent::CREATURE_ID, Subject::CREATURE}, std::pair{HexEvent::ITEM_ID, Subject::ITEM},
          std::pair{HexEvent::CONTAINER_ID, Subject::CONTAINER}}) {
        if (event.hasField(key) && event.getValue<uint64_t>(key) != 0) {
            entry.subject = subject;
            entry.id = event.getValue<uint64_t>(key);
            return entry;
        }
    }
    return entry;
}

void SentPacketLog::note(uint32_t number, const HexEvent& event) {
    Entry entry = subjectOf(event);
    entry.number = number;
    entries[number % CAPACITY] = entry;
}

void SentPacketLog::noteRepair(uint32_t number) { entries[number % CAPACITY] = Entry{number, Subject::NONE, 0, {}}; }

void SentPacketLog::noteFirstRepair(uint32_t number, const HexEvent& event) {
    Entry entry = subjectOf(event);
    if (entry.subject != Subject::CREATURE) {
        noteRepair(number);
        return;
    }
    entry.number = number;
    entry.repair = true;
    entries[number % CAPACITY] = entry;
}

bool SentPacketLog::take(uint32_t first, uint32_t amount, const std::function<bool(const Entry&)>& repair) {
    std::set<Entry> repaired; // in this call: a thing whose news filled several datagrams is sent once
    amount = std::min(amount, CAPACITY);
    for (uint32_t i = 0; i < amount; ++i) {
        const uint32_t number = first + i;
        Entry& entry = entries[number % CAPACITY];
        if (entry.number != number || entry.subject == Subject::NONE) {
            continue;
        }
        if (repaired.count(entry) == 0) {
            if (!repair(entry)) {
                return false;
            }
            repaired.insert(entry);
        }
        entry.subject = Subject::NONE;
    }
    return true;
}

std::vector<SentPacketLog::Entry> SentPacketLog::take(uint32_t first, uint32_t amount) {
    std::vector<Entry> taken;
    take(first, amount, [&taken](const Entry& entry) {
        taken.push_back(entry);
        return true;
    });
    std::sort(taken.begin(), taken.end());
    return taken;
}
