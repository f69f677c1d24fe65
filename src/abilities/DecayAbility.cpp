/*
 * Replaces or erases an item after a fixed time. The constructor waits for the event that names
 * the carrying item; that event stores the id and schedules a tick callback, which leaves the
 * change itself to ItemDecay. Until it arrives, nothing counts down.
 */
#include "abilities/DecayAbility.h"

#include "TickHandler.h"
#include "abilities/ItemDecay.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

DecayAbility::DecayAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, uint64_t decayToTypeId, uint32_t decayTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), decayToTypeId(decayToTypeId),
      decayTime(decayTime) {
    // The filter on this instance's id keeps abilities of the same type on other items from
    // reacting.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

DecayAbility::~DecayAbility() = default;

HexAbility::ExecuteCheckResult DecayAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void DecayAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // A time of 0 decays at once, inside this call; a negative time read into
    // 32 bits lies in the past and never comes.
    decaySubscription.reset();
    // The due tick is absolute: at tick 1000 with a decayTime of 200 the callback is due at 1200.
    decaySubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + decayTime, [this](HexEvent*) { processDecayTickEvent(); },
        subscriptionLabel());
}

void DecayAbility::processDecayTickEvent() {
    if (getWorld() != nullptr) {
        // The true makes the replacement take over the colours of a recoloured item;
        // DecayOnTerrainAbility passes false here.
        ItemDecay::decay(getWorld(), itemId, decayToTypeId, true, "DecayAbility");
    }
}

void DecayAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    ItemDecay::loadDefinition<DecayAbility>(library, entries);
}
