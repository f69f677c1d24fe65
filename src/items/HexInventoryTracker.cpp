/*
 * Maps container ids to creatures, working only from events. A creature's creation enters its
 * inventory and stomach; after that, a slot update in a tracked inventory enters or drops the
 * container that the moved item carries, and is passed on as an inventory event. Updates
 * elsewhere, stomachs included, post nothing and only untrack the container of an item placed
 * there. The maps therefore depend on events arriving in the order the changes happened.
 */
#include "items/HexInventoryTracker.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Widened through a signed type, as HexItem::getContainerId does, so that an id read from a
// creature and the same id read from an item give the same map key.
uint64_t containerProperty(const HexCreature* creature, HexCreature::Property property) {
    return static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(property, EFFECTIVE)));
}

} // namespace

HexInventoryTracker::HexInventoryTracker(HexWorld* world) : world(world) {
    // The callbacks hold a raw pointer to this tracker, so none may run after it is destroyed.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CONTAINER_UPDATE_EVENT, [this](HexEvent* event) { processContainerUpdateEvent(event); },
        subscriptionLabel()));
}

// Defined here because the header only declares EventSubscription, and destroying the unique_ptrs
// needs the full type.
HexInventoryTracker::~HexInventoryTracker() = default;

uint64_t HexInventoryTracker::getContainerOwner(uint64_t containerId) const {
    if (auto found = inventories.find(containerId); found != inventories.end()) return found->second;
    if (auto found = stomachs.find(containerId); found != stomachs.end()) return found->second;
    return 0;
}

void HexInventoryTracker::processCreatureCreatedEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    // A creature without containers (a placeholder, a bare test creature) has nothing to track.
    if (const uint64_t inventory = containerProperty(creature, HexCreature::INVENTORY_ID); inventory != 0) {
        inventories[inventory] = creatureId;
    }
    if (const uint64_t stomach = containerProperty(creature, HexCreature::STOMACH_ID); stomach != 0) {
        stomachs[stomach] = creatureId;
    }
}

void HexInventoryTracker::processCreatureDestroyedEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    // The keys are read from the creature's properties, so it must still be found in the world
    // when this event is handled. Erasing an id that is not a key does nothing.
    inventories.erase(containerProperty(creature, HexCreature::INVENTORY_ID));
    stomachs.erase(containerProperty(creature, HexCreature::STOMACH_ID));
}

void HexInventoryTracker::processContainerUpdateEvent(HexEvent* event) {
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto slot = event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX);
    const auto oldItemId = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);

    auto owner = inventories.find(containerId);
    if (owner == inventories.end()) {
        if (itemId != 0) {
            // The item's container is now outside every inventory.
            if (const uint64_t inner = world->getItem(itemId)->getContainerId(); inner != 0) {
                inventories.erase(inner);
            }
        }
        return;
    }
    // Copied out of the map because the insertion below may rehash it and invalidate the iterator.
    const uint64_t creatureId = owner->second;
    if (oldItemId != 0) {
        const uint64_t inner = world->getItem(oldItemId)->getContainerId();
        // The owner is compared because a bag may be placed with its new holder before it leaves
        // the old one. If it moves from creature 7 to creature 8 in that order, its entry already
        // says 8 when 7's slot is cleared, and must stay.
        if (auto nested = inventories.find(inner); inner != 0 && nested != inventories.end() &&
                                                   nested->second == creatureId) {
            inventories.erase(nested);
        }
    }
    // Adding comes after dropping, so a slot rewritten with the same item loses its entry above
    // and regains it here.
    if (itemId != 0) {
        if (const uint64_t inner = world->getItem(itemId)->getContainerId(); inner != 0) {
            inventories[inner] = creatureId;
        }
    }
    // Posted after the maps are changed, so a listener that calls getContainerOwner gets the new
    // owner.
    EventHandler::addEvent(HexEvent::makeInventoryUpdateEvent(creatureId, oldItemId, itemId, containerId, slot,
                                                              world->getCreature(creatureId)->getPos()));
}
