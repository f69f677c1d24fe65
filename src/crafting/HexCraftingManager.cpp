/*
 * Handles a craft request in one pass: all checks run first and change nothing, then ingredients
 * are taken, products made and placed, mana charged and the results announced as events. The
 * checks must stay ahead of the first change, because no later step can undo an earlier one. Two
 * values travel between the steps: the graphics id of a recoloured ingredient, from
 * consumeIngredients to createItems, and the position of the products, from createItems to the
 * effect.
 */
#include "crafting/HexCraftingManager.h"

#include "HexWorld.h"
#include "abilities/CraftAbility.h"
#include "crafting/HexCraftingListLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemReachabilityCalculator.h"
#include "items/HexItemRecolor.h"
#include "tasks/ItemGrabber.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
constexpr ManaColor MANA_COLORS[] = {BLUE, RED, BROWN, WHITE, BLACK};

// Goes through an unsigned 32-bit value so that widening to 64 bits fills with zeros: a property
// that reads -1 becomes 4294967295, not a number with all 64 bits set.
uint64_t inventoryOf(const HexCreature* crafter) {
    return static_cast<uint32_t>(crafter->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
}

HexCreature::Property currentMana(ManaColor color) { return HexCreature::getManaTickingProperties(color).current; }

// A craft the player asked for and cannot make is told, in the colour of the
// item moves' refusals; the request comes from a click in the crafting window
// and would otherwise vanish without a word.
constexpr uint8_t REFUSAL_R = 40;
constexpr uint8_t REFUSAL_G = 185;
constexpr uint8_t REFUSAL_B = 40;
const char* const NOT_ENOUGH_MANA = "Not enough mana to craft this";
const char* const MISSING_INGREDIENTS = "You don't have the ingredients for this";

// Queues a message event for the crafter; it does not stop the request, so the caller has to
// return after it.
void refuse(uint64_t crafterId, const char* text) {
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(crafterId, text, REFUSAL_R, REFUSAL_G, REFUSAL_B));
}

} // namespace

// The handler captures this, so the subscription is kept as a member and does not outlive the
// manager.
HexCraftingManager::HexCraftingManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CRAFT_REQUEST_EVENT, [this](HexEvent* event) { processCraftRequestEvent(event); },
        subscriptionLabel()));
}

// Defined here because the header only declares EventSubscription, and destroying the unique_ptrs
// needs the complete type.
HexCraftingManager::~HexCraftingManager() = default;

void HexCraftingManager::processCraftRequestEvent(HexEvent* event) {
    const uint64_t crafterId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const uint64_t recipeId = event->getValue<uint64_t>(HexEvent::CRAFT_ID);
    HexCreature* crafter = world->getCreature(crafterId);
    // An unknown recipe id gives the empty recipe, which costs nothing and would pass the mana and
    // ingredient checks. verifyCraftValid is what stops it, as lists hold only ids that were
    // resolved from known names.
    const HexCraftingLibrary::CraftingDef& recipe = HexCraftingLibrary::getInstance()->getCraftingDef(recipeId);

    // These two refusals are silent; only missing mana or ingredients, which a player can do
    // something about, are told.
    if (!verifyCraftReachable(crafter, itemId, abilityId) || !verifyCraftValid(abilityId, recipeId)) return;
    if (!verifyManaCost(crafter, recipe)) {
        refuse(crafterId, NOT_ENOUGH_MANA);
        return;
    }
    if (!verifyIngredients(crafter, recipe)) {
        refuse(crafterId, MISSING_INGREDIENTS);
        return;
    }

    // Must come before createItems, which needs the graphics id of what was consumed to colour the
    // products.
    const uint64_t graphicsId = consumeIngredients(crafter, recipe);
    const HexCoord productsPos = createItems(crafter, itemId, recipe, graphicsId);
    for (ManaColor color : MANA_COLORS) {
        const int32_t cost = recipe.mana_costs[static_cast<size_t>(color)];
        if (cost <= 0) continue;
        const HexCreature::Property property = currentMana(color);
        // verifyManaCost has already found at least the cost in this pool: with 10 mana and a cost
        // of 4, 6 remain. Colours that cost nothing are skipped above, so they cause neither a
        // write nor an event.
        crafter->setProperty(property, crafter->getProperty(property, EFFECTIVE) - cost, EFFECTIVE);
        EventHandler::addEvent(HexEvent::makeManaUseEvent(crafterId, color, cost));
    }
    if (recipe.experience_reward > 0) {
        EventHandler::addEvent(HexEvent::makeExperienceRewardEvent(crafterId, recipe.experience_reward));
    }
    if (recipe.effect_id != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(productsPos, 0, recipe.effect_id));
    }
}

bool HexCraftingManager::verifyCraftReachable(const HexCreature* crafter, uint64_t itemId, uint64_t abilityId) {
    // The crafter's own ability settles it without looking at the item, so such a request needs no
    // item in reach.
    if (crafter->isAbility(abilityId)) return true;
    const HexItem* item = world->getItem(itemId);
    return item->isAbility(abilityId) && HexItemReachabilityCalculator::isItemReachable(world, crafter, itemId);
}

bool HexCraftingManager::verifyCraftValid(uint64_t abilityId, uint64_t recipeId) {
    // The cast also gives null for an ability of another kind, so only crafting abilities get as
    // far as the list. An unknown list id yields an empty list, in which no recipe is found.
    const auto* ability = dynamic_cast<const CraftAbility*>(world->getAbility(abilityId));
    if (ability == nullptr) return false;
    const std::vector<uint64_t>& list =
        HexCraftingListLibrary::getInstance()->getCraftingList(ability->getCraftingListId());
    return std::find(list.begin(), list.end(), recipeId) != list.end();
}

bool HexCraftingManager::verifyManaCost(const HexCreature* crafter, const HexCraftingLibrary::CraftingDef& recipe) {
    for (ManaColor color : MANA_COLORS) {
        const int32_t cost = recipe.mana_costs[static_cast<size_t>(color)];
        // Colours without a cost are not compared, so the crafter's level of them cannot refuse
        // the craft.
        if (cost > 0 && crafter->getProperty(currentMana(color), EFFECTIVE) < cost) return false;
    }
    return true;
}

// Looks only at the container named by the crafter's inventory property, the same one
// consumeIngredients takes from; the two must keep using the same place. A recipe without inputs
// passes.
bool HexCraftingManager::verifyIngredients(const HexCreature* crafter, const HexCraftingLibrary::CraftingDef& recipe) {
    const uint64_t inventory = inventoryOf(crafter);
    for (const HexCraftingLibrary::CraftingIngredientDef& input : recipe.inputs) {
        if (HexItemReachabilityCalculator::countItemListOnContainer(world, inventory, {input.item_type_id}) <
            input.count) {
            return false;
        }
    }
    return true;
}

// Empties one stack after another until the count is met. For an input of 5 and stacks of 3 and 4,
// the first pass takes 3 and sets that stack to 0, the second takes 2 and leaves 2. This relies on
// the look-up no longer returning a stack that was set to 0.
uint64_t HexCraftingManager::consumeIngredients(const HexCreature* crafter,
                                                const HexCraftingLibrary::CraftingDef& recipe) {
    const uint64_t inventory = inventoryOf(crafter);
    uint64_t graphicsId = 0;
    for (const HexCraftingLibrary::CraftingIngredientDef& input : recipe.inputs) {
        int32_t remaining = input.count;
        while (remaining > 0) {
            const uint64_t itemId =
                HexItemReachabilityCalculator::getItemOfTypeOnContainer(world, inventory, input.item_type_id);
            // Nothing of this type is left: the loop ends without an error, and verifyIngredients
            // is relied on for having checked beforehand.
            if (itemId == 0) break;
            const HexItem* item = world->getItem(itemId);
            // Stack size and graphics are read before the update below, after which the item is
            // not touched again.
            const int32_t stack = item->getProperty(HexItem::CURRENT_STACK_SIZE);
            const uint64_t itemGraphics = static_cast<uint32_t>(item->getProperty(HexItem::GRAPHICS));
            const int32_t taken = std::min(remaining, stack);
            world->getItemMovementHandler()->updateItemStackSize(itemId, stack - taken);
            remaining -= taken;
            // The test for 0 keeps the first recoloured sprite; later ingredients do not replace
            // it.
            if (recipe.customizable && graphicsId == 0 && HexItemRecolor::isCustomSprite(world, itemGraphics)) {
                graphicsId = itemGraphics;
            }
            // A stack that reads empty but was not taken would never run out.
            if (taken <= 0) break;
        }
    }
    return graphicsId;
}

HexCoord HexCraftingManager::createItems(const HexCreature* crafter, uint64_t itemId,
                                         const HexCraftingLibrary::CraftingDef& recipe, uint64_t graphicsId) {
    // The answer when every product goes into a container, so the effect then plays at the
    // crafter.
    HexCoord productsPos = crafter->getPos();
    bool placedOnGround = false;
    const bool passColors = graphicsId != 0 && recipe.customizable && HexItemRecolor::isCustomSprite(world, graphicsId);
    const HexItem* carrier = world->getItem(itemId);
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    for (const HexCraftingLibrary::CraftingIngredientDef& output : recipe.outputs) {
        // Each unit is an item of its own with its own id and place: an output with count 3 makes
        // and places three items.
        for (int32_t unit = 0; unit < output.count; ++unit) {
            std::unique_ptr<HexItem> product =
                HexItemLibrary::getInstance()->makeItem(world, output.item_type_id, !passColors);
            if (passColors) HexItemRecolor::copySourceColors(world, product.get(), graphicsId);
            // Id and slot type are read now because the move into the world leaves product null.
            // The item has to be in the world before the placing calls below, which know it only
            // by id.
            const uint64_t productId = product->getId();
            const auto slotType = static_cast<HexItem::SlotType>(product->getProperty(HexItem::SLOT_TYPE));
            world->addItem(std::move(product));

            // Stays empty when the unit goes into a container. A carrier lying on the terrain
            // receives the products at its own position; otherwise they go to the crafter's
            // inventory, or to its feet when no container takes them.
            std::optional<HexCoord> ground;
            if (itemId != 0 && carrier->getLocationType() == HexItem::ON_TERRAIN) {
                ground = carrier->getPosTerrain();
                // A carrier with a tile gets its products one step higher in the third coordinate,
                // for example (4, 2, 0) becomes (4, 2, 1).
                if (carrier->getProperty(HexItem::TILE_ID) != 0) *ground = *ground + HexCoord(0, 0, 1);
            } else {
                // Asked again for each unit, since the one before may have taken the last free
                // slot.
                const ItemGrabber::ContainerSlot slot =
                    ItemGrabber::getGrabTargetContainer(inventoryOf(crafter), slotType, world);
                if (slot.first != 0) {
                    mover->addItemToContainer(productId, slot.first, slot.second);
                } else {
                    ground = crafter->getPos();
                }
            }
            if (ground) {
                mover->addItemToPos(productId, *ground);
                // Only the first unit on the ground sets the position returned, so later units
                // landing elsewhere do not move the effect.
                if (!placedOnGround) {
                    placedOnGround = true;
                    productsPos = *ground;
                }
            }
        }
    }
    return productsPos;
}
