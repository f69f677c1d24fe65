// Carries out craft requests on the server: checks that the crafter may use
// the crafting ability (its own, or one of an item it can reach) and that the
// recipe is in the ability's crafting list, that it has the mana and carries
// the ingredients; then takes the ingredients from its inventory, makes and
// places the products, charges the mana and announces the mana use, the
// experience reward and the crafting effect. A refused request changes and
// announces nothing. Crafting takes no time. Main thread only.
#pragma once

#include "crafting/HexCraftingLibrary.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
class HexWorld;

class HexCraftingManager {
public:
    // Subscribes to CRAFT_REQUEST_EVENT.
    explicit HexCraftingManager(HexWorld* world);
    virtual ~HexCraftingManager();
    HexCraftingManager(const HexCraftingManager&) = delete;
    HexCraftingManager& operator=(const HexCraftingManager&) = delete;

    void processCraftRequestEvent(HexEvent* event);

    // The crafter has the ability, or the item carries it and is within reach.
    bool verifyCraftReachable(const HexCreature* crafter, uint64_t itemId, uint64_t abilityId);
    // The ability crafts and its list holds the recipe.
    bool verifyCraftValid(uint64_t abilityId, uint64_t recipeId);
    bool verifyManaCost(const HexCreature* crafter, const HexCraftingLibrary::CraftingDef& recipe);
    bool verifyIngredients(const HexCreature* crafter, const HexCraftingLibrary::CraftingDef& recipe);
    // Takes the inputs; the recoloured sprite of the first consumed ingredient
    // that has one, for a customizable recipe, else 0.
    uint64_t consumeIngredients(const HexCreature* crafter, const HexCraftingLibrary::CraftingDef& recipe);
    // Makes and places the outputs; where they appeared.
    HexCoord createItems(const HexCreature* crafter, uint64_t itemId, const HexCraftingLibrary::CraftingDef& recipe,
                         uint64_t graphicsId);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
