#include "client/NewsRecency.h"

#include "events/HexEvent.h"
#include "geometry/HexCoord.h"

namespace {
// The kinds of thing, in the top byte of a key; the id or place below.
enum Thing : uint64_t {
    CREATURE = 1,
    ITEM,
    CONTAINER,
    ABILITY,
    CLOCK,
    CONTROL,
    // A creature's state that its own news kinds alone change: a late piece
    // of it is not overtaken by the creature's steps and records.
    CREATURE_TARGET,
    CREATURE_MASTER,
    CREATURE_EFFECTS,
    CREATURE_SCORES,
    // A tile's state and the items on it, two things.
    TILE_STATE,
    TILE_ITEMS,
    // A column's answer, and the news of any tile of the column or of a
    // creature that stands or steps on it, which such an answer replaces.
    COLUMN_ANSWER,
    COLUMN_TILES,
    COLUMN_CREATURES,
};

constexpr uint64_t ID_BITS = 56;

uint64_t keyOf(Thing thing, uint64_t id) { return (static_cast<uint64_t>(thing) << ID_BITS) | (id & ((1ULL << ID_BITS) - 1)); }

uint64_t columnKey(Thing thing, int32_t q, int32_t r) {
    return keyOf(thing, (static_cast<uint64_t>(static_cast<uint32_t>(q) & 0xFFFFFF) << 24) |
                            (static_cast<uint32_t>(r) & 0xFFFFFF));
}

uint64_t tileKey(Thing thing, const HexCoord& pos) {
    return keyOf(thing, (static_cast<uint64_t>(static_cast<uint32_t>(pos.q) & 0xFFFFF) << 28) |
                            (static_cast<uint64_t>(static_cast<uint32_t>(pos.r) & 0xFFFFF) << 8) |
                            (static_cast<uint32_t>(pos.z) & 0xFF));
}

// Entries kept at least this many notes between two sweeps of the old ones.
constexpr uint32_t SWEEP_NOTES = 4096;
} // namespace

NewsRecency::Things NewsRecency::thingsOf(const HexEvent& event) {
    Things things;
    const auto both = [&things](uint64_t key) {
        things.weighed.push_back(key);
        things.noted.push_back(key);
    };
    const auto id = [&event](HexEvent::DataType key) {
        return event.hasField(key) ? event.getValue<uint64_t>(key) : uint64_t{0};
    };
    const auto creatureSlot = [&](Thing thing) {
        if (const uint64_t creature = id(HexEvent::CREATURE_ID); creature != 0) both(keyOf(thing, creature));
    };
    // A tile's news: weighed against its column's answer, and news of the column.
    const auto tileNews = [&](Thing thing) {
        const auto pos = event.getValue<HexCoord>(HexEvent::POS);
        both(tileKey(thing, pos));
        things.weighed.push_back(columnKey(COLUMN_ANSWER, pos.q, pos.r));
        things.noted.push_back(columnKey(COLUMN_TILES, pos.q, pos.r));
    };
    switch (event.getType()) {
    // News that leaves no state behind, or answers that never change.
    case HexEvent::CHAT_MESSAGE_EVENT:
    case HexEvent::INFO_MESSAGE_EVENT:
    case HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT:
    case HexEvent::TRIGGER_EFFECT_EVENT:
    case HexEvent::ATTACK_START_EVENT:
    case HexEvent::DEFENSE_EVENT:
    case HexEvent::DAMAGE_EVENT:
    case HexEvent::ABILITY_USE_EVENT:
    case HexEvent::REWARD_EXPERIENCE_EVENT:
    case HexEvent::OPEN_CONTAINER_EVENT:
    case HexEvent::OPEN_CRAFTING_EVENT:
    case HexEvent::OPEN_BOOK_EVENT:
    case HexEvent::OPEN_RULER_EVENT:
    case HexEvent::ATTACK_STAT_EVENT:
    case HexEvent::STRING_INFO_EVENT:
    case HexEvent::DICE_BONUS_INFO_EVENT:
    case HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT:
    case HexEvent::WORLD_INFO_EVENT:
    case HexEvent::TERRAIN_SIZE_EVENT:
    case HexEvent::BEHAVIOR_INFO_EVENT:
    case HexEvent::VERSION_CHECK_EVENT:
    case HexEvent::DISCONNECT_EVENT:
    case HexEvent::ABILITY_INFO_EVENT:
    case HexEvent::ITEM_ABILITY_INFO_EVENT:
    case HexEvent::CREATURE_ABILITY_INFO_EVENT: return things;
    case HexEvent::TICK_EVENT:
    case HexEvent::PAUSE_GAME_EVENT: both(keyOf(CLOCK, 0)); return things;
    case HexEvent::CREATURE_CONTROL_EVENT:
    case HexEvent::CREATURE_SETUP_REQUEST_EVENT: both(keyOf(CONTROL, 0)); return things;
    case HexEvent::COLUMN_INFO_EVENT: {
        const auto column = event.getValue<HexCoord2d>(HexEvent::POS2D);
        both(columnKey(COLUMN_ANSWER, column.q, column.r));
        things.weighed.push_back(columnKey(COLUMN_TILES, column.q, column.r));
        things.weighed.push_back(columnKey(COLUMN_CREATURES, column.q, column.r));
        return things;
    }
    case HexEvent::TARGET_SET_EVENT: creatureSlot(CREATURE_TARGET); return things;
    case HexEvent::CREATURE_MASTER_CHANGED_EVENT: creatureSlot(CREATURE_MASTER); return things;
    case HexEvent::STAT_EFFECT_UPDATE_EVENT: creatureSlot(CREATURE_EFFECTS); return things;
    case HexEvent::EXPERIENCE_STAT_SCORE_EVENT: creatureSlot(CREATURE_SCORES); return things;
    case HexEvent::TILE_INFO_EVENT: tileNews(TILE_STATE); return things;
    case HexEvent::TILE_ITEMS_EVENT: tileNews(TILE_ITEMS); return things;
    case HexEvent::ITEM_PLACED_EVENT:
    case HexEvent::ITEM_REMOVED_EVENT: tileNews(TILE_ITEMS); break;
    default: break;
    }
    for (const auto& [key, thing] : {std::pair{HexEvent::CREATURE_ID, CREATURE}, std::pair{HexEvent::ITEM_ID, ITEM},
                                     std::pair{HexEvent::OLD_ITEM_ID, ITEM}, std::pair{HexEvent::CONTAINER_ID, CONTAINER},
                                     std::pair{HexEvent::ABILITY_ID, ABILITY}}) {
        if (const uint64_t value = id(key); value != 0) {
            both(keyOf(thing, value));
        }
    }
    // A creature's news places it on the columns it names: news of what a
    // column's answer replaces.
    if (id(HexEvent::CREATURE_ID) != 0) {
        for (HexEvent::DataType key : {HexEvent::POS, HexEvent::TARGET_POS, HexEvent::OLD_POS}) {
            if (event.hasField(key)) {
                const auto pos = event.getValue<HexCoord>(key);
                things.noted.push_back(columnKey(COLUMN_CREATURES, pos.q, pos.r));
            }
        }
    }
    return things;
}

bool NewsRecency::admitsLate(const HexEvent& event, uint32_t number) const {
    for (uint64_t thing : thingsOf(event).weighed) {
        const auto found = lastApplied.find(thing);
        if (found != lastApplied.end() && static_cast<int32_t>(found->second - number) > 0) {
            return false;
        }
    }
    return true;
}

void NewsRecency::note(const HexEvent& event, uint32_t number, uint32_t oldest) {
    for (uint64_t thing : thingsOf(event).noted) {
        const auto [entry, added] = lastApplied.try_emplace(thing, number);
        if (!added && static_cast<int32_t>(number - entry->second) > 0) {
            entry->second = number;
        }
    }
    if (++notesSinceSweep >= SWEEP_NOTES && lastApplied.size() >= SWEEP_NOTES) {
        notesSinceSweep = 0;
        std::erase_if(lastApplied,
                      [oldest](const auto& entry) { return static_cast<int32_t>(entry.second - oldest) < 0; });
    }
}
