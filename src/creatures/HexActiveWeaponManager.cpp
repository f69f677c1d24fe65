/*
 * Keeps one requested slot per creature in a map that three event handlers maintain: a request
 * writes the entry, an inventory update may end it, and the creature's removal drops it. Nothing
 * here picks a weapon; others ask for the slot and get -1 when there is no entry. Each new request
 * replaces the creature's earlier one.
 */
#include "creatures/HexActiveWeaponManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "network/PeerRequestCheck.h"

#include <string>

HexActiveWeaponManager::HexActiveWeaponManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ACTIVE_WEAPON_REQUEST_EVENT, [this](HexEvent* event) { processActiveWeaponRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INVENTORY_UPDATE_EVENT, [this](HexEvent* event) { processInventoryUpdateEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_REMOVED_EVENT, [this](HexEvent* event) { processCreatureRemovedEvent(event); },
        subscriptionLabel()));
}

HexActiveWeaponManager::~HexActiveWeaponManager() = default;

bool HexActiveWeaponManager::mayPeerRequestActiveWeapon(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

int32_t HexActiveWeaponManager::getActiveWeaponRequestSlot(uint64_t creatureId) const {
    auto found = requests.find(creatureId);
    return found == requests.end() ? -1 : found->second;
}

void HexActiveWeaponManager::processActiveWeaponRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Not validated here: a slot without a weapon simply chooses none.
    requests[creatureId] = event->getValue<int32_t>(HexEvent::SLOT_NUM);
    // Storing the slot changes no statistic by itself, so an update is queued for the creature.
    EventHandler::addEvent(HexEvent::makeStatEffectUpdateEvent(creatureId, 0));
}

void HexActiveWeaponManager::processInventoryUpdateEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    auto found = requests.find(creatureId);
    // Without a request there is nothing to end, and the world look-ups below are spared.
    if (found == requests.end()) {
        return;
    }
    const auto slot = event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // Updates come for the bags in the inventory too; the request names a
    // slot of the inventory container itself.
    const uint64_t inventory = static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(creatureId)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    // Both slot and container must match. With slot 2 requested, a change in slot 2 of a bag
    // carries the bag's container id and leaves the request alone, as does a change in slot 3 of
    // the inventory.
    if (static_cast<uint32_t>(found->second) != slot || event->getValue<uint64_t>(HexEvent::CONTAINER_ID) != inventory) {
        return;
    }
    // The test for 0 comes first, so an emptied slot ends the request without an item look-up.
    // Another weapon put into the slot has a nonzero attack type and keeps the request: the choice
    // is of the slot, not of the item.
    if (itemId == 0 || world->getItem(itemId)->getProperty(HexItem::ATTACK_TYPE) == 0) {
        requests.erase(found);
    }
}

void HexActiveWeaponManager::processCreatureRemovedEvent(HexEvent* event) {
    // Erasing by key does nothing when the creature had no request.
    requests.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
