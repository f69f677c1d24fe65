// Writes and reads "ability_shortcuts.txt", one of the player-local files of
// a world: the slots of this process's shortcut bar. Ability and item types
// are stored by name, because definition ids depend on the order in which
// the libraries were read. The save-file handler makes one on the stack with
// the world for each save and load. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HexWorld;

class HexAbilityShortcutLoader {
public:
    static constexpr const char* NO_TYPE = "-";  // a slot without a type in the name lists
    static constexpr uint64_t INVALID_ID = 0;     // a slot without an id in the id lists
    // The most slots a saved bar may hold. The bar has a slot for each
    // ability and item its player put on it and the empty ones between;
    // no creature comes near this many.
    static constexpr std::size_t MAX_SAVED_SLOTS = 1000;

    explicit HexAbilityShortcutLoader(HexWorld* world);
    virtual ~HexAbilityShortcutLoader() = default;

    // One section "shortcuts" with four lists, one entry per slot, empty
    // slots included: "shortcuts" (ability ids), "shortcut_items" (item ids),
    // "shortcut_ability_types" and "shortcut_item_types" (names, "-" where a
    // slot has none). False after an "Error. " line.
    bool saveShortcutsToDisk(const std::string& path);
    // Replaces every slot of the bar with those of the file, as many as its
    // longest list; a slot with an item id is an item slot, else one with an
    // ability id or type an ability slot, else empty. Unknown type names read
    // as type 0. Throws the reader's error and "stoull" for an id that is no
    // number; the bar is untouched then.
    void loadShortcutsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
