/*
 * Moves value from a target creature to the user: a property is reduced and one item is handed
 * over in return. The check tests target type, reach and amount in that order, and execution then
 * charges the target before any delivery. Without a projectile effect the item is delivered in the
 * same call; otherwise a tick subscription stored in pendingDeliveries delivers it on arrival and
 * is then erased. Both routes end in deliverItem, which tests the receiver again because it may
 * have changed during the flight.
 */
#include "abilities/ExtractFromPropertyAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "tasks/ItemGrabber.h"

#include <stdexcept>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Picks the refusal that fits the property the target pays with, so all five mana colours share
// one result. A property without a message of its own falls back to INVALID_TARGET_CREATURE, the
// same result as for a disallowed target.
HexAbility::ExecuteCheckResult shortageResultOf(HexCreature::Property property) {
    switch (property) {
    case HexCreature::CURRENT_STAMINA: return HexAbility::NOT_ENOUGH_STAMINA;
    case HexCreature::CURRENT_BLUE_MANA:
    case HexCreature::CURRENT_RED_MANA:
    case HexCreature::CURRENT_BROWN_MANA:
    case HexCreature::CURRENT_WHITE_MANA:
    case HexCreature::CURRENT_BLACK_MANA: return HexAbility::NOT_ENOUGH_MANA;
    case HexCreature::CURRENT_NUTRITION: return HexAbility::NOT_ENOUGH_NUTRITION;
    default: return HexAbility::INVALID_TARGET_CREATURE;
    }
}

} // namespace

ExtractFromPropertyAbility::ExtractFromPropertyAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                       DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                       uint64_t itemTypeId, HexCreature::Property property,
                                                       int32_t cost, int32_t range, uint64_t targetListId,
                                                       uint64_t extractEffectId, uint64_t projectileEffectId,
                                                       uint64_t arriveEffectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), itemTypeId(itemTypeId),
      property(property), cost(cost), range(range), targetListId(targetListId), extractEffectId(extractEffectId),
      projectileEffectId(projectileEffectId), arriveEffectId(arriveEffectId),
      shortageResult(shortageResultOf(property)) {}

// Defaulted here and not in the header, because destroying the map of unique_ptr needs the
// complete EventSubscription type, which the header only declares.
ExtractFromPropertyAbility::~ExtractFromPropertyAbility() = default;

// Life is tested before the list, so a dead creature is refused even when its type is listed. List
// id 0 skips the type lookup.
bool ExtractFromPropertyAbility::isTargetAllowed(const HexCreature* creature) const {
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
        return false;
    }
    if (targetListId == 0) {
        return true;
    }
    const auto type = static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, EFFECTIVE));
    return HexCreatureListLibrary::getInstance()->getCreatureList(targetListId).count(type) != 0;
}

bool ExtractFromPropertyAbility::hasEnoughToGive(const HexCreature* creature) const {
    // The comparison includes equality, so the property may be drained to zero: with a cost of 5,
    // a target holding 5 qualifies and ends at 0, while one holding 4 is refused.
    return creature->getProperty(property, EFFECTIVE) >= cost;
}

// Leaves out the distance, which needs the user's position and is tested in can_execute_custom.
// The creature is dereferenced without a null test, so the id must name an existing one.
bool ExtractFromPropertyAbility::canTargetCreature(uint64_t creatureId) {
    const HexCreature* creature = getWorld()->getCreature(creatureId);
    return isTargetAllowed(creature) && hasEnoughToGive(creature);
}

HexAbility::ExecuteCheckResult ExtractFromPropertyAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                              HexFace::Face, uint64_t targetId) {
    const HexCreature* target = getWorld()->getCreature(targetId);
    if (!isTargetAllowed(target)) {
        return INVALID_TARGET_CREATURE;
    }
    if (!HexCombatHandler::isAttackReachable(getWorld(), getWorld()->getCreature(executorId), target, range,
                                             HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CANNOT_REACH;
    }
    // Comes last, so a shortage is reported only for a target that is allowed and within reach.
    if (!hasEnoughToGive(target)) {
        return shortageResult;
    }
    return CAN_EXECUTE;
}

void ExtractFromPropertyAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    HexCreature* target = getWorld()->getCreature(targetId);
    // The amount is not tested again here, so the earlier check is what keeps the result from
    // going below zero. A target with 12 and a cost of 5 is left with 7.
    target->setProperty(property, target->getProperty(property, EFFECTIVE) - cost, EFFECTIVE);
    triggerEffect(target->getPos(), targetId, extractEffectId);
    if (projectileEffectId == 0) {
        deliverItem(executorId);
        return;
    }
    const HexCoord userPos = getWorld()->getCreature(executorId)->getPos();
    const uint32_t now = TickHandler::getInstance()->getTick();
    // The flight is timed from target to user, the direction the item travels. At tick 1000 a
    // flight of 30 ticks gives arrival 1030, and a flight of 0 gives 1000, which takes the
    // immediate branch below.
    const uint32_t arrival =
        now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, target->getPos(), userPos));
    EventHandler::addEvent(
        HexEvent::makeVisualEffectProjectileEvent(target->getPos(), userPos, now, arrival, projectileEffectId));
    if (arrival == now) {
        deliverItem(executorId); // an effect without flight time arrives at once
        return;
    }
    // A fresh id per flight lets several deliveries be under way at once, each with its own
    // subscription.
    const uint64_t deliveryId = HexIdMaker::getInstance()->getUniqueId();
    // The callback holds the receiver's id and not a pointer, so the creature is looked up anew on
    // arrival. The flight ends at the position the user had at launch, but the item goes to
    // wherever the receiver is by then.
    pendingDeliveries[deliveryId] = EventHandler::subscribeToTickEvent(
        arrival, [this, deliveryId, executorId](HexEvent*) { finishExtractProjectile(deliveryId, executorId); },
        subscriptionLabel());
}

// Erasing comes last because it destroys the subscription whose callback led here. Both ids are
// passed by value, so they don't depend on that callback's captures.
void ExtractFromPropertyAbility::finishExtractProjectile(uint64_t deliveryId, uint64_t receiverId) {
    deliverItem(receiverId);
    pendingDeliveries.erase(deliveryId);
}

void ExtractFromPropertyAbility::deliverItem(uint64_t receiverId) {
    HexWorld* world = getWorld();
    const HexCreature* receiver = world->getCreature(receiverId);
    // Item type 0 ends the delivery in the same way as an unfit receiver: no item and no arrive
    // effect, though the target has already paid.
    if (receiver->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        receiver->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1 || itemTypeId == 0) {
        return;
    }
    // The step through uint32_t prevents sign extension of an id with its top bit set: a stored -2
    // becomes 4294967294 and not a huge 64-bit number.
    const auto inventoryId =
        static_cast<uint64_t>(static_cast<uint32_t>(receiver->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    const std::vector<ItemGrabber::ContainerSlot> stacks = ItemGrabber::getTargetStack(inventoryId, itemTypeId, world);
    // Only the first matching stack is used. It grows by one, for example from 3 to 4, and no new
    // item object is made.
    if (!stacks.empty()) {
        const HexContainer* container = world->getContainerManager()->getContainer(stacks.front().first);
        const uint64_t stackId = container->getItemOnSlot(stacks.front().second);
        mover->updateItemStackSize(stackId, world->getItem(stackId)->getProperty(HexItem::CURRENT_STACK_SIZE) + 1);
    } else {
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(world, itemTypeId, true);
        // The id and slot type are read before the item is moved into the world, since the local
        // pointer is empty afterwards.
        const uint64_t itemId = item->getId();
        const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
        world->addItem(std::move(item));
        const ItemGrabber::ContainerSlot place = ItemGrabber::getGrabTargetContainer(inventoryId, slotType, world);
        // Container id 0 means no place was found, and the short circuit then skips the attempt to
        // add. A failed attempt ends the same way, with the item on the receiver's cell, so an
        // item already added to the world isn't left without a location.
        if (place.first == 0 || !mover->addItemToContainer(itemId, place.first, place.second)) {
            mover->addItemToPos(itemId, receiver->getPos());
        }
    }
    // Plays for all three outcomes: a grown stack, a filled slot or an item on the ground.
    triggerEffect(receiver->getPos(), receiverId, arriveEffectId);
}

void ExtractFromPropertyAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    std::string item;
    std::string targetProperty;
    // Without TARGET_PROPERTY_COST the cost stays 0, so the target loses nothing and any
    // non-negative amount is enough. Reach defaults to 1.
    int32_t cost = 0;
    std::string targetList;
    int32_t range = 1;
    uint64_t extractEffectId = 0;
    uint64_t projectileEffectId = 0;
    uint64_t arriveEffectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["ITEM"] = [&item](const std::string& value) { item = HexFileLoader::trim(value); };
    handlers["TARGET_PROPERTY"] = [&targetProperty](const std::string& value) {
        targetProperty = HexFileLoader::trim(value);
    };
    handlers["TARGET_PROPERTY_COST"] = [&cost](const std::string& value) { cost = std::stoi(value); };
    handlers["TARGET_LIST"] = [&targetList](const std::string& value) { targetList = HexFileLoader::trim(value); };
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "EXTRACT_EFFECT", extractEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "ARRIVE_EFFECT", arriveEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);
    // The values were trimmed on reading, so a key with blank text counts as missing too.
    if (item.empty()) {
        throw std::runtime_error("EXTRACT_FROM_PROPERTY ability missing ITEM");
    }
    if (targetProperty.empty()) {
        throw std::runtime_error("EXTRACT_FROM_PROPERTY ability missing TARGET_PROPERTY");
    }
    const HexCreature::Property property = HexFileLoader::readCreatureProperty(targetProperty);

    // Item and creature list names are looked up when an instance is built, while the property was
    // already resolved above during loading.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        return makeKind<ExtractFromPropertyAbility>(common, world, typeId, instanceId,
                                                    HexItemLibrary::getInstance()->getItemId(item), property, cost,
                                                    range,
                                                    HexCreatureListLibrary::getInstance()->getCreatureListId(targetList),
                                                    extractEffectId, projectileEffectId, arriveEffectId);
    });
}
