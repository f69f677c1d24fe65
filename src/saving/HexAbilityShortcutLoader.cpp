/*
 * Stores the shortcut bar as four comma-joined lists in a single section, where position i of each
 * list describes slot i. Saving fills every list for every slot, with placeholders where a value
 * does not apply, so the positions stay aligned. Loading reads the lists separately, pads the
 * shorter ones, works out each slot's kind from the values found, and passes the finished bar to
 * the world's shortcut manager in one call. The kind itself is not stored.
 */
#include "saving/HexAbilityShortcutLoader.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexAbilityShortcutManager.h"
#include "items/HexItemLibrary.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The section and its ability id list carry the same text; one is compared with section names and
// the other with keys, so they do not clash.
const char* const SECTION = "shortcuts";
const char* const ABILITY_IDS = "shortcuts";
const char* const ITEM_IDS = "shortcut_items";
const char* const ABILITY_TYPES = "shortcut_ability_types";
const char* const ITEM_TYPES = "shortcut_item_types";

// The names joined by single commas. Names are not escaped: a definition
// name holding a comma would not read back, and no shipped name holds one.
std::string typeNamesToString(const std::vector<std::string>& names) {
    std::string joined;
    // The comma goes before each name but the first: two names "a" and "b" give "a,b", one name
    // gives no comma, and an empty list gives empty text.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += names[i];
    }
    return joined;
}

template <typename T>
T entryAt(const std::vector<T>& list, size_t index, T missing) {
    // Lets lists of unequal length be read as if they were equally long: past its end, a list
    // yields the given placeholder.
    return index < list.size() ? list[index] : missing;
}

} // namespace

HexAbilityShortcutLoader::HexAbilityShortcutLoader(HexWorld* world) : world(world) {}

bool HexAbilityShortcutLoader::saveShortcutsToDisk(const std::string& path) {
    const HexAbilityLibrary* abilities = HexAbilityLibrary::getInstance();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::vector<uint64_t> abilityIds;
    std::vector<uint64_t> itemIds;
    std::vector<std::string> abilityTypes;
    std::vector<std::string> itemTypes;
    const HexAbilityShortcutManager* manager = world->getAbilityShortcutManager();
    const std::vector<HexAbilityShortcut> none;
    // A world without a shortcut manager still writes its file, with all four lists built from no
    // slots.
    for (const HexAbilityShortcut& slot : manager != nullptr ? manager->getShortcuts() : none) {
        const bool ability = slot.kind == HexAbilityShortcut::ABILITY;
        // The item that grants an ability is found again by its type when the
        // bar is bound, so only the type of an ability slot's item is kept.
        abilityIds.push_back(ability ? slot.abilityId : INVALID_ID);
        // Each slot must add exactly one entry to each of the four lists, or all later slots would
        // shift. An item slot with item 12 adds INVALID_ID, 12, NO_TYPE and its item's type name;
        // an empty slot adds INVALID_ID twice and NO_TYPE twice.
        itemIds.push_back(slot.kind == HexAbilityShortcut::ITEM ? slot.itemId : INVALID_ID);
        abilityTypes.push_back(ability && slot.abilityTypeId != 0 ? abilities->getAbilityName(slot.abilityTypeId)
                                                                   : NO_TYPE);
        // Unlike the item id, the item type is kept for ability slots too; it is the only trace of
        // the granting item in the file.
        itemTypes.push_back(slot.kind != HexAbilityShortcut::EMPTY && slot.itemTypeId != 0
                                ? items->getItemName(slot.itemTypeId)
                                : NO_TYPE);
    }
    HexFileLoader::FileContents contents;
    HexFileLoader::Entries& section = contents[SECTION];
    section.emplace_back(ABILITY_IDS, SaveSerializer::idVectorToString(abilityIds));
    section.emplace_back(ITEM_IDS, SaveSerializer::idVectorToString(itemIds));
    section.emplace_back(ABILITY_TYPES, typeNamesToString(abilityTypes));
    section.emplace_back(ITEM_TYPES, typeNamesToString(itemTypes));
    return HexFileLoader::saveFileContents(path, contents);
}

void HexAbilityShortcutLoader::loadShortcutsFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    std::vector<uint64_t> abilityIds;
    std::vector<uint64_t> itemIds;
    std::vector<std::string> abilityTypes;
    std::vector<std::string> itemTypes;
    for (const auto& [name, entries] : contents) {
        const SavedReadPlace::Section place(name);
        // Other sections are passed over, and a file without this one leaves all four lists empty.
        if (name != SECTION) {
            continue;
        }
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            // Counted before anything is made of them: a bar of a hundred
            // thousand slots is no bar a player has built.
            const std::size_t slots = value.empty() ? 0 : static_cast<std::size_t>(
                                                              std::count(value.begin(), value.end(), ',')) + 1;
            // Slots are counted as commas plus one, so "4,0,9" is three and empty text is none.
            // Exactly MAX_SAVED_SLOTS is accepted, one more is refused. Keys that are not read
            // here may be of any length.
            if (slots > MAX_SAVED_SLOTS &&
                (key == ABILITY_IDS || key == ITEM_IDS || key == ABILITY_TYPES || key == ITEM_TYPES)) {
                throw std::runtime_error("Error: " + std::to_string(slots) + " slots, more than the " +
                                         std::to_string(MAX_SAVED_SLOTS) + " a bar may have.");
            }
            if (key == ABILITY_IDS) {
                abilityIds = SaveSerializer::stringToIdVector(value);
            } else if (key == ITEM_IDS) {
                itemIds = SaveSerializer::stringToIdVector(value);
            } else if (key == ABILITY_TYPES) {
                abilityTypes = HexFileLoader::splitString(value, ',');
            } else if (key == ITEM_TYPES) {
                itemTypes = HexFileLoader::splitString(value, ',');
            }
        }
    }

    const HexAbilityLibrary* abilities = HexAbilityLibrary::getInstance();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    // The longest list sets the size of the bar, so a shorter or absent list loses no slots: ten
    // ability ids without any type names still give ten slots, each with type 0.
    const size_t count = std::max({abilityIds.size(), itemIds.size(), abilityTypes.size(), itemTypes.size()});
    std::vector<HexAbilityShortcut> slots(count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t abilityId = entryAt(abilityIds, i, INVALID_ID);
        const uint64_t itemId = entryAt(itemIds, i, INVALID_ID);
        const std::string abilityName = entryAt<std::string>(abilityTypes, i, NO_TYPE);
        const std::string itemName = entryAt<std::string>(itemTypes, i, NO_TYPE);
        // The placeholder is turned into 0 here and is never looked up as a definition name.
        const uint64_t abilityType = abilityName == NO_TYPE ? 0 : abilities->getAbilityId(abilityName);
        const uint64_t itemType = itemName == NO_TYPE ? 0 : items->getItemId(itemName);
        HexAbilityShortcut& slot = slots[i];
        // An item id decides first, so a slot that has both ids becomes an item slot and its
        // ability values are dropped.
        if (itemId != INVALID_ID) {
            slot.kind = HexAbilityShortcut::ITEM;
            slot.itemId = itemId;
            slot.itemTypeId = itemType;
        } else if (abilityId != INVALID_ID || abilityType != 0) {
            // A type is enough without an id, so an ability slot survives when only its type is
            // known. An item type alone is not: such a slot stays as constructed, but keeps its
            // place so that later slots do not move up.
            slot.kind = HexAbilityShortcut::ABILITY;
            slot.abilityId = abilityId;
            slot.abilityTypeId = abilityType;
            slot.itemTypeId = itemType;
        }
    }
    // Reached only when the whole file was read without an error, so a failed load leaves the
    // manager's present bar untouched. Without a manager the slots are dropped.
    if (HexAbilityShortcutManager* manager = world->getAbilityShortcutManager()) {
        manager->setShortcuts(std::move(slots));
    }
}
