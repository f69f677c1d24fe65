/*
 * Ties an item's decay to where it lies. Once the add event names the item, two more subscriptions
 * watch it: a placement starts the clock and a container update stops it. Both work by replacing
 * or clearing decaySubscription, and when the clock runs out ItemDecay makes the change.
 */
#include "abilities/DecayOnTerrainAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/ItemDecay.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

#include <string>

DecayOnTerrainAbility::DecayOnTerrainAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                             DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                             uint64_t decayToTypeId, uint32_t decayTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), decayToTypeId(decayToTypeId),
      decayTime(decayTime) {
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

DecayOnTerrainAbility::~DecayOnTerrainAbility() = default;

HexAbility::ExecuteCheckResult DecayOnTerrainAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                         uint64_t) {
    return ABILITY_PASSIVE;
}

// Dropping the old subscription first keeps at most one decay pending. With a decayTime of 50, a
// placement at tick 100 is due at 150; another at 120 moves that to 170.
void DecayOnTerrainAbility::startCountdown() {
    decaySubscription.reset();
    decaySubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + decayTime, [this](HexEvent*) { processDecayTickEvent(); },
        subscriptionLabel());
}

void DecayOnTerrainAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The watches cannot be made in the constructor, because their filter needs the item id that
    // only this event brings.
    itemWatchSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* update) { processContainerUpdateEvent(update); }, subscriptionLabel()));
    itemWatchSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID, itemId,
        [this](HexEvent* placed) { processItemPlacedEvent(placed); }, subscriptionLabel()));
    // An item already on the terrain may see no further placement event, so its countdown has to
    // start here.
    if (getWorld() != nullptr && getWorld()->getItem(itemId)->getLocationType() == HexItem::ON_TERRAIN) {
        startCountdown();
    }
}

void DecayOnTerrainAbility::processItemPlacedEvent(HexEvent*) { startCountdown(); }

// The time already spent is not kept. With no decay pending, resetting the empty pointer does
// nothing.
void DecayOnTerrainAbility::processContainerUpdateEvent(HexEvent*) { decaySubscription.reset(); }

void DecayOnTerrainAbility::processDecayTickEvent() {
    if (getWorld() != nullptr) {
        // The false leaves the old item's colours behind, unlike in DecayAbility.
        ItemDecay::decay(getWorld(), itemId, decayToTypeId, false, "DecayOnTerrainAbility");
    }
}

void DecayOnTerrainAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    // This loader template also serves DecayAbility, whose constructor takes the same parameters;
    // keep the two matched when changing either.
    ItemDecay::loadDefinition<DecayOnTerrainAbility>(library, entries);
}
