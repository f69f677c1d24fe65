/*
 * Turns arrivals in stomach containers into delayed removals. Two subscriptions last as long as
 * the manager, and a further one per stomach is added and dropped with its creature. An arrival on
 * a watched stomach books a tick callback that carries only the container id and the slot and ends
 * in digestItem, which looks at the slot's content at that moment.
 */
#include "creatures/HexCreatureStomachManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"

#include <string>

namespace {

uint64_t stomachOf(const HexCreature* creature) {
    return static_cast<uint64_t>(
        static_cast<int64_t>(creature->getProperty(HexCreature::STOMACH_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}

} // namespace

HexCreatureStomachManager::HexCreatureStomachManager(HexWorld* world)
    : world(world), lifetime(std::make_shared<HexCreatureStomachManager*>(this)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexCreatureStomachManager::~HexCreatureStomachManager() = default;

void HexCreatureStomachManager::processCreatureCreatedEvent(HexEvent* event) {
    const uint64_t stomach = stomachOf(world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID)));
    if (stomach == 0) {
        return; // no stomach: container 0 is the shared empty one, never a stomach
    }
    // Keyed by container and filtered on its id, so a second creation event for the same stomach
    // replaces the watch instead of doubling it.
    stomachSubscriptions[stomach] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::CONTAINER_ID, stomach,
        [this](HexEvent* update) { processStomachUpdateEvent(update); }, subscriptionLabel());
}

void HexCreatureStomachManager::processCreatureDestroyedEvent(HexEvent* event) {
    // Reads the stomach id from the creature, which therefore must still be readable during this
    // event. Id 0 is not in the map, so erasing it does nothing.
    stomachSubscriptions.erase(stomachOf(world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID))));
}

void HexCreatureStomachManager::processStomachUpdateEvent(HexEvent* event) {
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto slot = event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX);
    // Each arrival books its own digestion: arrivals on one slot at ticks 100 and 500 are digested
    // at 360100 and 360500.
    if (event->getValue<uint64_t>(HexEvent::ITEM_ID) == 0) {
        return; // the slot was emptied
    }
    // Runs at its tick even when the stomach is no longer watched by then.
    EventHandler::subscribeToTickEvent_nr(
        TickHandler::getInstance()->getTick() + DIGESTION_DELAY,
        [alive = std::weak_ptr<HexCreatureStomachManager*>(lifetime), containerId, slot](HexEvent*) {
            if (auto manager = alive.lock()) (*manager)->digestItem(containerId, slot);
        },
        subscriptionLabel());
}

void HexCreatureStomachManager::digestItem(uint64_t containerId, uint32_t slot) {
    const uint64_t itemId =
        world->getContainerManager()->getContainer(containerId)->getItemOnSlot(static_cast<int32_t>(slot));
    // The item may have left or been replaced since the booking, so an empty slot is a normal
    // case.
    if (itemId != 0) {
        EventHandler::addEvent(HexEvent::makeRemoveItemRequestEvent(itemId));
    }
}
