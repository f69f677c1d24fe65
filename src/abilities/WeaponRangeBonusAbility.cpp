/*
 * Keeps one stat effect on the ability's holder in step with the weapon in hand. An ownership
 * event filtered to this instance sets the owner and opens two more subscriptions, on that
 * creature's inventory and on its active weapon slot. Gaining the ability and both kinds of change
 * end in updateBonus, which compares what the weapon earns with what the creature's effects hold.
 * An owner of 0 means that nobody has the ability and that the two owner subscriptions are empty.
 */
#include "abilities/WeaponRangeBonusAbility.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventDoubleFilterHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"

#include <algorithm>
#include <string>

WeaponRangeBonusAbility::WeaponRangeBonusAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                 DelayGroup delayGroup, uint64_t iconId, uint64_t statusIconId,
                                                 uint64_t instanceId, uint64_t itemListId, int32_t rangeBonus)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), itemListId(itemListId),
      rangeBonus(rangeBonus), statusIconId(statusIconId) {
    // Filtered by the instance id, so updates of other abilities do not reach the handler. The
    // callback captures this, which ties the subscription's life to the object's.
    ownershipSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

WeaponRangeBonusAbility::~WeaponRangeBonusAbility() {
    // The callbacks point at this object, so they go first; nothing that the removal below sets
    // off can then call back into it.
    ownershipSubscription.reset();
    inventorySubscription.reset();
    weaponSlotSubscription.reset();
    if (owner != 0) {
        // The owner may have left the world before its ability is destroyed. The lookup then
        // yields the shared invalid creature, which must stay unchanged.
        HexCreature* creature = getWorld()->getCreature(owner);
        if (creature != HexCreature::getInvalidCreature()) creature->removeStatEffect(getId());
    }
}

HexAbility::ExecuteCheckResult WeaponRangeBonusAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                           uint64_t) {
    return ABILITY_PASSIVE;
}

void WeaponRangeBonusAbility::processAbilityUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexCreature* creature = getWorld()->getCreature(creatureId);
    // Gain or loss is read from the creature's present abilities, not from the event.
    if (creature->isAbility(getId())) {
        if (creatureId == owner) {
            return;
        }
        owner = creatureId;
        // Assigning to the pointer also destroys a subscription to a former owner, so events are
        // followed for one creature at a time.
        inventorySubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, owner,
            [this](HexEvent* e) { processInventoryUpdateEvent(e); }, subscriptionLabel());
        weaponSlotSubscription = EventHandler::getInstance()->getDoubleFilterHandler()->subscribe(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, owner, HexEvent::CREATURE_PROPERTY_TYPE,
            HexCreature::ACTIVE_WEAPON_SLOT, [this](HexEvent* e) { processPropertyUpdateEvent(e); },
            subscriptionLabel());
        // A fitting weapon may already be in hand when the ability is gained, and no later event
        // would announce it.
        updateBonus();
    } else if (creatureId == owner) {
        creature->removeStatEffect(getId());
        inventorySubscription.reset();
        weaponSlotSubscription.reset();
        owner = 0;
    }
}

void WeaponRangeBonusAbility::processInventoryUpdateEvent(HexEvent*) { updateBonus(); }

void WeaponRangeBonusAbility::processPropertyUpdateEvent(HexEvent*) { updateBonus(); }

bool WeaponRangeBonusAbility::bonusApplies(const HexCreature* creature) const {
    const int32_t slot = creature->getProperty(HexCreature::ACTIVE_WEAPON_SLOT, HexCreature::EFFECTIVE_PROPERTIES);
    // -1 stands for no active slot and must not reach getItemOnSlot.
    if (slot == -1) {
        return false;
    }
    // The step through uint32_t keeps a negative value from being sign-extended: -1 becomes
    // 4294967295 instead of filling all 64 bits.
    const uint64_t inventory = static_cast<uint64_t>(
        static_cast<uint32_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    const uint64_t itemId = getWorld()->getContainerManager()->getContainer(inventory)->getItemOnSlot(slot);
    if (itemId == 0) {
        return false;
    }
    const uint64_t type = static_cast<uint64_t>(getWorld()->getItem(itemId)->getProperty(HexItem::TYPE));
    return HexItemListLibrary::getInstance()->getItemList(itemListId).count(type) != 0;
}

void WeaponRangeBonusAbility::updateBonus() {
    if (owner == 0) {
        return;
    }
    HexCreature* creature = getWorld()->getCreature(owner);
    const bool applies = bonusApplies(creature);
    // The creature's effects are the record of whether the bonus is in place, so repeated calls
    // never stack it. With a bonus of 2, drawing a listed weapon adds 2, a further inventory event
    // changes nothing, and putting the weapon away removes the 2.
    if (creature->getEffects().count(getId()) != 0) {
        if (!applies) creature->removeStatEffect(getId());
    } else if (applies) {
        HexCreature::StatEffect bonus;
        bonus.type = HexCreature::STAT_DELTA;
        bonus.property = HexCreature::ATTACK_RANGE;
        bonus.value = rangeBonus;
        bonus.iconId = statusIconId;
        creature->addStatEffect(getId(), bonus);
    }
}

void WeaponRangeBonusAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_NONE;
    common.delayGroup = NO_GROUP;
    common.cooldown = 0;
    uint64_t statusIconId = 0;
    std::string itemList;
    int32_t rangeBonus = 0;

    // The handlers write into the locals above by reference, so readProperties has to run before
    // the factory below copies them.
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIconId);
    handlers["ITEM_LIST"] = [&itemList](const std::string& value) { itemList = value; };
    handlers["RANGE_BONUS"] = [&rangeBonus](const std::string& value) { rangeBonus = std::stoi(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Item lists load after the abilities: the name is looked up per instance.
        const uint64_t itemListId = itemList.empty() ? 0 : HexItemListLibrary::getInstance()->getItemListId(itemList);
        auto ability = std::make_unique<WeaponRangeBonusAbility>(world, typeId, common.targetType, common.delayGroup,
                                                                 common.icon, statusIconId, instanceId, itemListId,
                                                                 rangeBonus);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
