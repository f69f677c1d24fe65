#include "abilities/CraftAbility.h"

#include "crafting/HexCraftingListLibrary.h"

CraftAbility::CraftAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId,
                           const std::string& craftingListName)
    : HexAbility(world, typeId, TARGET_SELF, NO_GROUP, iconId, instanceId),
      craftingListId(HexCraftingListLibrary::getInstance()->getCraftingListId(craftingListName)) {}

CraftAbility::~CraftAbility() = default;
