// The crafting ability kind: opens the crafting window on its crafting list,
// and the crafting manager accepts only recipes of that list. The list is
// named in the ability's definition and resolved when the instance is made,
// so the ability definitions may load before the crafting lists.
#pragma once

#include "abilities/HexAbility.h"

#include <cstdint>
#include <string>

class CraftAbility : public HexAbility {
public:
    // craftingListName: resolved now; a name no list has gives list id 0,
    // which refuses every recipe.
    CraftAbility(HexWorld* world, uint64_t typeId, uint64_t iconId, uint64_t instanceId,
                 const std::string& craftingListName);
    ~CraftAbility() override;

    uint64_t getCraftingListId() const { return craftingListId; }

private:
    uint64_t craftingListId; // 0 when the name named no list
};
