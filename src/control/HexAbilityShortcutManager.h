// The shortcut bar of this process's player: which ability or item each slot
// of the ability window stands for. Every world, server or client, owns one,
// empty at first. The ability window fills and edits it; the player-state
// loader writes its slots to the player's local "ability_shortcuts.txt" and
// restores them from there, so the bar of a world survives a restart.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

// One slot of the bar. An empty slot has all fields 0.
struct HexAbilityShortcut {
    enum Kind : uint32_t { EMPTY = 0, ABILITY = 1, ITEM = 2 };

    uint32_t kind = EMPTY;
    uint64_t abilityId = 0;     // the ability instance (ability slots)
    uint64_t abilityTypeId = 0; // the ability's definition (ability slots)
    uint64_t itemId = 0;        // item slots: the item; ability slots: the item that grants the ability, 0 for the creature's own
    uint64_t itemTypeId = 0;    // the item's definition, as for itemId

    bool operator==(const HexAbilityShortcut&) const = default;
};

class HexAbilityShortcutManager {
public:
    HexAbilityShortcutManager() = default;
    virtual ~HexAbilityShortcutManager() = default;

    // The slots in bar order.
    const std::vector<HexAbilityShortcut>& getShortcuts() const { return shortcuts; }
    // Replaces every slot with the given ones, unchanged: the bar then has
    // exactly that many slots, empty ones included.
    void setShortcuts(std::vector<HexAbilityShortcut> replacement) { shortcuts = std::move(replacement); }

private:
    std::vector<HexAbilityShortcut> shortcuts; // slot i is the i-th slot of the bar
};
