/*
 * Answers item-use, container-opening and consumption events by checking them against the world
 * and queuing follow-up events. The first two go through the same reachability check before
 * anything else is asked of the item; only a refused opening tells the creature why nothing
 * happened. Consumption has no reach check and starts from an ability, which is traced back to its
 * item. The peer checks are separate static questions that the event methods do not ask
 * themselves, so whoever passes on a peer's request has to ask them first.
 */
#include "items/HexItemUseHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexFace.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "network/PeerRequestCheck.h"
#include "random/HexRandom.h"

#include <string>

HexItemUseHandler::HexItemUseHandler(HexWorld* world) : world(world) {
    // The callbacks capture this, so none of them may run once the handler is gone; the returned
    // subscriptions are kept as members for the handler's lifetime.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_USE_REQUEST_EVENT, [this](HexEvent* event) { processItemUseRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::OPEN_CONTAINER_REQUEST_EVENT, [this](HexEvent* event) { processOpenContainerRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT,
        [this](HexEvent* event) { processConsumeItemFromAbilityRequestEvent(event); }, subscriptionLabel()));
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// vector of unique_ptr needs the complete type.
HexItemUseHandler::~HexItemUseHandler() = default;

bool HexItemUseHandler::mayPeerRequestItemUse(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemUseHandler::mayPeerRequestOpenContainer(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemUseHandler::mayPeerRequestConsume(const HexEvent&, uint64_t) {
    // It removes or moves an item without any rule.
    return false;
}

void HexItemUseHandler::processItemUseRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    // The creature is dereferenced only after this check has passed, so isItemReachable has to
    // answer false for an unknown creature or item.
    if (HexItemReachabilityCalculator::isItemReachable(world, creature, itemId)) {
        useItem(itemId, creatureId, creature->getPos());
    }
}

void HexItemUseHandler::useItem(uint64_t itemId, uint64_t creatureId, const HexCoord& pos) {
    // A copy: the requests are only queued, but the list is the item's.
    const std::vector<uint64_t> abilities = world->getItem(itemId)->getAbilities();
    for (uint64_t abilityId : abilities) {
        const HexAbility* ability = world->getAbility(abilityId);
        // Both conditions must hold. An item with three abilities of which two qualify queues two
        // requests, and one with none queues nothing and gives no message.
        if (ability->isUsableFromInventory() && ability->getTargetType() == HexAbility::TARGET_SELF) {
            EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(creatureId, abilityId, pos, HexFace::FACE_TOP, 0));
        }
    }
}

void HexItemUseHandler::processOpenContainerRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    if (!HexItemReachabilityCalculator::isItemReachable(world, creature, itemId)) {
        EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, "You can't reach there", 40, 185, 40));
        return;
    }
    const uint64_t containerId = world->getItem(itemId)->getContainerId();
    // Container id 0 means the item carries no container; the request then ends without a message,
    // unlike one that is out of reach.
    if (containerId != 0) {
        EventHandler::addEvent(HexEvent::makeOpenContainerEvent(containerId, creatureId, itemId));
    }
}

// Uses the same empty-slot test as processConsumeItemFromAbilityRequestEvent, so the two must
// change together. With slots 0 and 1 filled and slot 2 empty it returns true; a container without
// slots returns false. A non-zero id must name an existing container.
bool HexItemUseHandler::canTakeConsumedItem(HexWorld* world, uint64_t containerId) {
    if (containerId == 0) {
        return true;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (container->getItemOnSlot(slot) == 0) {
            return true;
        }
    }
    return false;
}

void HexItemUseHandler::processConsumeItemFromAbilityRequestEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_TARGET_ID);
    const uint64_t itemId = world->getItemFromAbility(abilityId);
    // No item carries the ability, so there is nothing to use up.
    if (itemId == 0) {
        return;
    }
    if (containerId == 0) {
        EventHandler::addEvent(HexEvent::makeRemoveItemRequestEvent(itemId));
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const int32_t slots = container->getNumSlots();
    // Drawn every time, before the search, so the generator advances even
    // when a free slot is found.
    if (slots > 0) {
        HexRandom::getUniformInt(0, slots - 1);
    }
    // The lowest empty slot wins, whatever number was drawn: with slots 0 and 1 filled, the unit
    // goes to slot 2.
    for (int32_t slot = 0; slot < slots; ++slot) {
        if (container->getItemOnSlot(slot) == 0) {
            EventHandler::addEvent(
                HexEvent::makeItemForceMoveToContainerRequestEvent(itemId, containerId, static_cast<uint32_t>(slot), 1));
            return;
        }
    }
    // No room (two meals queued in one dispatch, the last slot taken by the
    // first): the effect has happened, so the unit is used up all the same.
    // A forced move would destroy an occupant; keeping the unit would let it
    // be used again for nothing.
    EventHandler::addEvent(HexEvent::makeRemoveItemRequestEvent(itemId));
}
