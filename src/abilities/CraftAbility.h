// The crafting ability kind (TYPE CRAFT): a use opens the crafting window on
// the ability's crafting list, and the crafting manager accepts only recipes
// of that list. It usually sits on an item (a workbench): it learns the item
// from ABILITY_ITEM_ADD_EVENT, and while that item lies in a container
// (someone's inventory) it refuses unless crafting from the inventory is
// allowed. A prerequisite ability, when set, must be among the user's own.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class CraftAbility : public HexAbility {
public:
    // craftingListId: 0 refuses every recipe. prerequisiteTypeId: an ability
    // type the user must have, 0 for none.
    CraftAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                 uint64_t instanceId, uint64_t craftingListId, uint64_t prerequisiteTypeId,
                 bool craftFromInventory);
    ~CraftAbility() override;

    // Reads a CRAFT definition (CRAFT_LIST, PREREQUISITE_ABILITY,
    // CRAFT_FROM_INVENTORY) and registers its factory; the list and the
    // prerequisite are resolved each time an instance is made.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getCraftingListId() const { return craftingListId; }
    uint64_t getPrerequisiteTypeId() const { return prerequisiteTypeId; }
    bool canCraftFromInventory() const { return craftFromInventory; }
    // The item carrying the ability; 0 until one is announced.
    uint64_t getItemId() const { return itemId; }
    // True without a prerequisite, or when one of the creature's abilities is
    // of the prerequisite's type.
    bool has_ability_prerequisite(uint64_t creatureId) const;
    void processAbilityAddEvent(HexEvent* event);

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Posts OPEN_CRAFTING_EVENT for the user.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t craftingListId;
    uint64_t prerequisiteTypeId; // 0 none
    bool craftFromInventory;
    uint64_t itemId = 0; // the carrying item, 0 until known
    std::unique_ptr<EventSubscription> itemAddSubscription;
};
