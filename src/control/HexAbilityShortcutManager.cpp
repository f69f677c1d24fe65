/*
 * Edits the slot vector and, in bind, matches it to the abilities and items at hand. Bind runs
 * from the surest match to the loosest: ability id, ability type, free slot, then items. Matches
 * are written back into the slots, so the next bind can find them by id. Edits grow the vector
 * first and trim it last, which keeps indexing in range.
 */
#include "control/HexAbilityShortcutManager.h"

#include <algorithm>

void HexAbilityShortcutManager::ensureSize(size_t n) {
    if (shortcuts.size() < n) shortcuts.resize(n);
}

void HexAbilityShortcutManager::trim() {
    // Only a run of empty slots at the end goes: with 13 slots and slot 11 filled, slot 12 is
    // dropped and the bar stays at 12.
    while (shortcuts.size() > MIN_SLOTS && shortcuts.back().kind == HexAbilityShortcut::EMPTY) {
        shortcuts.pop_back();
    }
}

size_t HexAbilityShortcutManager::getFreeSlot() const {
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        if (shortcuts[i].kind == HexAbilityShortcut::EMPTY) return i;
    }
    return shortcuts.size();
}

void HexAbilityShortcutManager::assignItem(uint64_t slot, uint64_t itemId, uint64_t itemTypeId) {
    if (slot >= MAX_SLOTS) return;
    ensureSize(static_cast<size_t>(slot) + 1);
    // A copy, because the next line overwrites the slot. The item must be in place before
    // getFreeSlot runs, so that the search sees this slot as taken.
    const HexAbilityShortcut old = shortcuts[slot];
    shortcuts[slot] = HexAbilityShortcut{HexAbilityShortcut::ITEM, 0, 0, itemId, itemTypeId};
    if (old.kind == HexAbilityShortcut::ABILITY) {
        // The ability is not lost: it moves to where the player finds it next.
        const size_t free = getFreeSlot();
        if (free == shortcuts.size()) {
            shortcuts.push_back(old);
        } else {
            shortcuts[free] = old;
        }
    }
    trim();
}

void HexAbilityShortcutManager::swap(uint64_t a, uint64_t b) {
    if (a >= MAX_SLOTS || b >= MAX_SLOTS) return;
    // Swapping slots 3 and 12 on a bar of 10 grows it to 13; if slot 3 was empty, trim cuts it
    // back to 10.
    ensureSize(static_cast<size_t>(std::max(a, b)) + 1);
    std::swap(shortcuts[a], shortcuts[b]);
    trim();
}

void HexAbilityShortcutManager::clear(uint64_t slot) {
    if (slot < shortcuts.size()) shortcuts[slot] = HexAbilityShortcut{};
    trim();
}

std::vector<HexAbilityShortcutManager::Binding>
HexAbilityShortcutManager::bind(const std::vector<AvailableAbility>& abilities, const std::vector<AvailableItem>& items) {
    ensureSize(MIN_SLOTS);
    std::vector<Binding> result(shortcuts.size(), Binding{0, 0});
    std::vector<bool> used(abilities.size(), false);

    auto bindAbility = [&](size_t slot, size_t entry) {
        const AvailableAbility& ability = abilities[entry];
        HexAbilityShortcut& shortcut = shortcuts[slot];
        shortcut.kind = HexAbilityShortcut::ABILITY;
        shortcut.abilityId = ability.abilityId;
        shortcut.abilityTypeId = ability.abilityTypeId;
        shortcut.itemId = ability.itemId;
        shortcut.itemTypeId = ability.itemType;
        result[slot].first = ability.abilityId;
        // Marks the ability as taken, so one bind gives it to a single slot.
        used[entry] = true;
    };

    // All id matches come before any type match; otherwise a slot could take, by type, the ability
    // that a later slot holds by id.
    for (size_t slot = 0; slot < shortcuts.size(); ++slot) {
        if (shortcuts[slot].kind != HexAbilityShortcut::ABILITY) continue;
        for (size_t entry = 0; entry < abilities.size(); ++entry) {
            if (!used[entry] && abilities[entry].abilityId == shortcuts[slot].abilityId) {
                bindAbility(slot, entry);
                break;
            }
        }
    }
    for (size_t slot = 0; slot < shortcuts.size(); ++slot) {
        const HexAbilityShortcut& shortcut = shortcuts[slot];
        // A non-zero first means the id pass has already bound this slot. Type 0 stands for no
        // stored type and must not match.
        if (shortcut.kind != HexAbilityShortcut::ABILITY || result[slot].first != 0 || shortcut.abilityTypeId == 0) {
            continue;
        }
        for (size_t entry = 0; entry < abilities.size(); ++entry) {
            const std::vector<uint64_t>& types = abilities[entry].matchingTypes;
            if (!used[entry] && std::find(types.begin(), types.end(), shortcut.abilityTypeId) != types.end()) {
                bindAbility(slot, entry);
                break;
            }
        }
    }
    for (size_t entry = 0; entry < abilities.size(); ++entry) {
        if (used[entry]) continue;
        const size_t slot = getFreeSlot();
        // A slot whose ability is gone keeps its kind, so it isn't free here. With ten filled
        // slots the ability gets slot 10, and result must grow along with shortcuts to stay
        // parallel.
        if (slot == shortcuts.size()) {
            shortcuts.emplace_back();
            result.emplace_back(0, 0);
        }
        bindAbility(slot, entry);
    }
    // Items have no used list, so several slots may bind to the same item.
    for (size_t slot = 0; slot < shortcuts.size(); ++slot) {
        HexAbilityShortcut& shortcut = shortcuts[slot];
        if (shortcut.kind != HexAbilityShortcut::ITEM) continue;
        const auto sameId = std::find_if(items.begin(), items.end(),
                                         [&](const AvailableItem& item) { return item.itemId == shortcut.itemId; });
        const auto sameType = std::find_if(items.begin(), items.end(), [&](const AvailableItem& item) {
            return item.itemType == shortcut.itemTypeId;
        });
        if (sameId != items.end()) {
            shortcut.itemTypeId = sameId->itemType;
            result[slot].second = sameId->itemId;
        } else if (sameType != items.end() && shortcut.itemTypeId != 0) {
            shortcut.itemId = sameType->itemId;
            result[slot].second = sameType->itemId;
        }
    }
    return result;
}
