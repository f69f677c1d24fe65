/*
 * Decides whether a user may craft here and, if so, asks for the crafting window. The ability
 * learns its carrying item from an event, and the check uses that id to see where the item lies,
 * after looking for the prerequisite among the user's abilities. Execution changes nothing itself:
 * it posts one event with the user, item, ability and crafting list, and the handling of that
 * event does the rest.
 */
#include "abilities/CraftAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "crafting/HexCraftingListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

#include <string>

CraftAbility::CraftAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, uint64_t craftingListId,
                           uint64_t prerequisiteTypeId, bool craftFromInventory)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), craftingListId(craftingListId),
      prerequisiteTypeId(prerequisiteTypeId), craftFromInventory(craftFromInventory) {
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

CraftAbility::~CraftAbility() = default;

// A later announcement overwrites the id, and nothing in this class sets it back to 0.
void CraftAbility::processAbilityAddEvent(HexEvent* event) { itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID); }

// Compares ability types and not instance ids, so any instance of the prerequisite type will do.
// The world is needed only when a prerequisite is set.
bool CraftAbility::has_ability_prerequisite(uint64_t creatureId) const {
    if (prerequisiteTypeId == 0) {
        return true;
    }
    if (getWorld() == nullptr) {
        return false;
    }
    for (uint64_t abilityId : getWorld()->getCreature(creatureId)->getAbilities()) {
        if (getWorld()->getAbility(abilityId)->getTypeId() == prerequisiteTypeId) {
            return true;
        }
    }
    return false;
}

HexAbility::ExecuteCheckResult CraftAbility::can_execute_custom(uint64_t executorId, HexCoord, HexFace::Face,
                                                                uint64_t) {
    // Comes before the place test, so a user who fails both is told about the missing knowledge.
    if (!has_ability_prerequisite(executorId)) {
        return DONT_KNOW_HOW;
    }
    if (craftFromInventory) {
        return CAN_EXECUTE;
    }
    // An id of 0 means that no item has been announced; the rule about the item's place then does
    // not apply and crafting is allowed.
    if (itemId != 0 && getWorld() != nullptr &&
        getWorld()->getItem(itemId)->getLocationType() != HexItem::ON_TERRAIN) {
        return CANNOT_CRAFT_FROM_INVENTORY;
    }
    return CAN_EXECUTE;
}

void CraftAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    EventHandler::addEvent(HexEvent::makeOpenCraftingEvent(executorId, itemId, getId(), craftingListId));
}

void CraftAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    // These start values are set before the definition is read, so that its keys can still replace
    // them.
    common.targetType = TARGET_CRAFT;
    common.usableFromInventory = true;
    std::string craftList;
    std::string prerequisite;
    bool fromInventory = false;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["CRAFT_LIST"] = [&](const std::string& value) { craftList = value; };
    handlers["PREREQUISITE_ABILITY"] = [&](const std::string& value) { prerequisite = value; };
    // Only the number 1 turns this on; 0 or 2 leave it off, and text that is no number makes
    // std::stoi throw.
    handlers["CRAFT_FROM_INVENTORY"] = [&](const std::string& value) { fromInventory = std::stoi(value) == 1; };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.setDefiningCraftList(craftList);
    // The lambda copies what it captures, so it is given a pointer instead of a copy of the whole
    // library. The library must therefore outlive the factories registered in it.
    const HexAbilityLibrary* names = &library;
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        return makeKind<CraftAbility>(common, world, typeId, instanceId,
                                      HexCraftingListLibrary::getInstance()->getCraftingListId(craftList),
                                      names->getAbilityId(prerequisite), fromInventory);
    });
}
