/*
 * Turns creature events into a scheduled check at the tick where a falling value runs out, plus an
 * immediate check. Creation and watched property updates both go through schedule and then the
 * manager's check. Two maps with the same keys hold the pending subscription and its tick, and
 * they are changed together.
 */
#include "creatures/TickingZeroWatch.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/TickingZero.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <utility>

// The check is called without a test for emptiness, so it must be callable; the destroyed step may
// be empty.
TickingZeroWatch::TickingZeroWatch(HexWorld* world, HexCreature::Property value, HexCreature::Property rate,
                                   std::initializer_list<HexCreature::Property> watched, CreatureStep check,
                                   DestroyedStep destroyed)
    : world(world), value(value), rate(rate), check(std::move(check)), destroyed(std::move(destroyed)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    for (HexCreature::Property property : watched) {
        subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_TYPE, property,
            [this](HexEvent* event) { processCreatureEvent(event); }, subscriptionLabel()));
    }
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr members needs the complete type.
TickingZeroWatch::~TickingZeroWatch() = default;

uint32_t TickingZeroWatch::getZeroTick(uint64_t creatureId) const {
    auto found = zeroTicks.find(creatureId);
    return found == zeroTicks.end() ? 0 : found->second;
}

void TickingZeroWatch::schedule(HexCreature* creature) {
    const uint64_t creatureId = creature->getId();
    const int32_t current = creature->getProperty(value, HexCreature::EFFECTIVE_PROPERTIES);
    const int32_t perTick = creature->getProperty(rate, HexCreature::EFFECTIVE_PROPERTIES);
    if (perTick >= 0) {
        // A value that does not fall never reaches 0 by itself.
        zeroTickSubscriptions.erase(creatureId);
        zeroTicks.erase(creatureId);
        return;
    }
    // With value 10, rate -65536 and current tick 100, the quotient is -10 and the tick is 100 + 1
    // + 10 = 111.
    const uint32_t tick = ticking_zero::zeroTick(current, perTick, TickHandler::getInstance()->getTick());
    zeroTicks[creatureId] = tick;
    // Captures the id, not the pointer, because the creature may be gone when the tick comes;
    // processZeroTick looks it up again.
    zeroTickSubscriptions[creatureId] = EventHandler::subscribeToTickEvent(
        tick, [this, creatureId](HexEvent*) { processZeroTick(creatureId); }, subscriptionLabel());
}

void TickingZeroWatch::processZeroTick(uint64_t creatureId) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature != HexCreature::getInvalidCreature()) {
        check(creature);
    }
}

void TickingZeroWatch::processCreatureEvent(HexEvent* event) {
    HexCreature* creature = world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    // Scheduling comes first, so if the check leads to the creature's destruction, the pending
    // entry already exists and can be erased.
    schedule(creature);
    check(creature);
}

void TickingZeroWatch::processCreatureDestroyedEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    zeroTickSubscriptions.erase(creatureId);
    zeroTicks.erase(creatureId);
    // Calling an empty std::function would throw, so a manager without a destruction step is
    // skipped.
    if (destroyed) {
        destroyed(creatureId);
    }
}
