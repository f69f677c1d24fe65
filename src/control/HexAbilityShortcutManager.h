// The shortcut bar of this process's player: which ability or item each slot
// of the ability window stands for. Every world, server or client, owns one,
// empty at first. The ability window fills it with bind whenever it
// refreshes, and the player edits it with assignItem, swap and clear; the
// player-state loader writes its slots to the player's local
// "ability_shortcuts.txt" and restores them from there, so the bar of a world
// survives a restart.
//
// A slot remembers ids and types: when the ability or item it held is gone
// (another creature is controlled, an item was used up) it keeps them and is
// bound again by type to a like ability or item, so the player's arrangement
// outlives the things it points at. After bind the bar has at least 10 slots;
// the editing operations drop empty slots past the tenth from the end.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One slot of the bar. An empty slot has all fields 0.
struct HexAbilityShortcut {
    enum Kind : uint32_t { EMPTY = 0, ABILITY = 1, ITEM = 2 };

    uint32_t kind = EMPTY;
    uint64_t abilityId = 0;     // the ability instance (ability slots)
    uint64_t abilityTypeId = 0; // the ability's definition (ability slots)
    uint64_t itemId =
        0; // item slots: the item; ability slots: the item that grants the ability, 0 for the creature's own
    uint64_t itemTypeId = 0; // the item's definition, as for itemId

    bool operator==(const HexAbilityShortcut&) const = default;
};

class HexAbilityShortcutManager {
public:
    // One ability the controlled creature can put on the bar.
    struct AvailableAbility {
        uint64_t abilityId = 0;
        uint64_t abilityTypeId = 0;
        // The stored ability types a slot may have to be bound to this
        // ability: its own type and the other levels of its multi-level group.
        std::vector<uint64_t> matchingTypes;
        uint64_t itemId = 0;   // the item that grants it; 0 for the creature's own
        uint64_t itemType = 0; // that item's type; 0 for the creature's own
    };
    // One item the creature can put on the bar (it has an ability to aim).
    struct AvailableItem {
        uint64_t itemId = 0;
        uint64_t itemType = 0;
    };
    // Per slot: (ability the slot triggers, item it uses), 0 where none.
    using Binding = std::pair<uint64_t, uint64_t>;

    // The bar never shrinks below this many slots through its own operations.
    static constexpr size_t MIN_SLOTS = 10;
    // The editing operations take no slot at or past this one (more than a
    // screen shows): a slot number from an event must not grow the bar to
    // gigabytes.
    static constexpr uint64_t MAX_SLOTS = 100;

    HexAbilityShortcutManager() = default;
    virtual ~HexAbilityShortcutManager() = default;

    // The slots in bar order.
    const std::vector<HexAbilityShortcut>& getShortcuts() const { return shortcuts; }
    // Replaces every slot with the given ones, unchanged: the bar then has
    // exactly that many slots, empty ones included.
    void setShortcuts(std::vector<HexAbilityShortcut> replacement) { shortcuts = std::move(replacement); }

    // Puts the item into the slot (the bar grows to cover it). An ability
    // that held the slot moves to the first empty slot (a new one at the end
    // when none is empty); an item that held it is replaced. Then trims.
    // Does nothing for a slot from MAX_SLOTS on.
    void assignItem(uint64_t slot, uint64_t itemId, uint64_t itemTypeId);
    // Exchanges two slots whole (the bar grows to cover both), then trims.
    // Does nothing when either slot lies from MAX_SLOTS on.
    void swap(uint64_t a, uint64_t b);
    // Empties the slot when it exists, then trims.
    void clear(uint64_t slot);
    // Appends empty slots until there are at least n; never shortens.
    void ensureSize(size_t n);
    // Drops empty slots at the end while there are more than MIN_SLOTS.
    void trim();
    // The first empty slot; the number of slots when none is empty.
    size_t getFreeSlot() const;

    // Matches the slots to what the creature has: first by stored ability id,
    // then by stored ability type against each ability's matching types, then
    // puts abilities not yet on the bar into the first empty slots; item
    // slots bind to their stored item, else to the first item of the stored
    // type (which becomes the slot's item). Slots that find nothing keep
    // their contents. Returns one binding per slot, the bar having at least
    // MIN_SLOTS slots afterwards.
    std::vector<Binding> bind(const std::vector<AvailableAbility>& abilities, const std::vector<AvailableItem>& items);

private:
    std::vector<HexAbilityShortcut> shortcuts; // slot i is the i-th slot of the bar
};
