#include "abilities/AbilityCarrierTracker.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"

#include <utility>

AbilityCarrierTracker::AbilityCarrierTracker(HexAbility& ability, CarrierStep leave, CarrierStep enter)
    : ability(ability), carrier(std::move(enter), std::move(leave)) {
    resolveSubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent*) { resolveOwningItem(); }, subscriptionLabel());
}

AbilityCarrierTracker::~AbilityCarrierTracker() = default;

void AbilityCarrierTracker::resolveOwningItem() {
    HexWorld* world = ability.getWorld();
    itemId = world != nullptr ? world->getItemFromAbility(ability.getId()) : 0;
    // An ability of no item never has a carrier; watching "item 0" would
    // only wake it for every slot that empties.
    if (itemId != 0) {
        const std::pair<HexEvent::EventType, HexEvent::DataType> watched[] = {
            {HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID},
            {HexEvent::ITEM_REMOVED_EVENT, HexEvent::ITEM_ID},
            {HexEvent::ITEM_DELETED_EVENT, HexEvent::ITEM_ID},
            {HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::ITEM_ID},
            {HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::OLD_ITEM_ID},
        };
        for (std::size_t i = 0; i < itemWatchSubscriptions.size(); ++i) {
            itemWatchSubscriptions[i] = EventHandler::subscribeToFilteredEvent<uint64_t>(
                watched[i].first, watched[i].second, itemId,
                [this](HexEvent* event) { processItemUpdateEvent(event); }, subscriptionLabel());
        }
    }
    updateCarryingCreature();
}

uint64_t AbilityCarrierTracker::findCarrier() const {
    HexWorld* world = ability.getWorld();
    if (itemId == 0 || world == nullptr || world->getInventoryTracker() == nullptr) {
        return 0;
    }
    // A deleted item (VALID 0) keeps its recorded place until the world
    // erases it, so it keeps its carrier too; only an item the world no
    // longer holds has none. The quiet look-up: an erased item is expected.
    const HexItem* item = world->getItemThreadSafe(itemId);
    if (item == HexItem::getInvalidItem() || item->getLocationType() != HexItem::ON_CONTAINER) {
        return 0;
    }
    const uint64_t containerId = item->getPosContainerId();
    const uint64_t owner = world->getInventoryTracker()->getContainerOwner(containerId);
    if (owner == 0) {
        return 0;
    }
    const auto inventory = static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(owner)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    if (containerId == inventory || ability.isUsableFromInventory()) {
        return owner;
    }
    return 0;
}

void AbilityCarrierTracker::updateCarryingCreature() { carrier.moveTo(findCarrier()); }

void AbilityCarrierTracker::processItemUpdateEvent(HexEvent*) { updateCarryingCreature(); }
