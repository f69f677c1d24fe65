/*
 * Looks for a listed item in a creature's inventory tree and queues requests to use it. Inventory
 * updates pass a filter and reach updateScore, which stores the find in chosenItem; useItem
 * requests that item, lowers the score and arms a timer. When the timer fires the tree is searched
 * again before the next use, so an item that has gone is not requested twice from stale state.
 */
#include "behavior/behaviors/BehaviorUseItem.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"

namespace {

// The first listed item of the creature's inventory tree; 0 when none.
uint64_t findListedItem(HexWorld* world, uint64_t creatureId, uint64_t itemListId) {
    const uint64_t inventory = static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(creatureId)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    const HexItemReachabilityCalculator::ContainerSlot found = HexItemReachabilityCalculator::isItemListOnContainer(
        world, inventory, HexItemListLibrary::getInstance()->getItemList(itemListId));
    // The pair is container and slot; container 0 means that nothing listed was found.
    if (found.first == 0) {
        return 0;
    }
    return world->getContainerManager()->getContainer(found.first)->getItemOnSlot(found.second);
}

} // namespace

BehaviorUseItem::BehaviorUseItem(HexWorld* world, unsigned long long itemListId)
    : HexBehavior(world), itemListId(itemListId) {}

// The timer callback captures this, so it must not outlive the object.
BehaviorUseItem::~BehaviorUseItem() { reuse.reset(); }

void BehaviorUseItem::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
}

void BehaviorUseItem::start() {
    started = true;
    // Uses the result of the last search; no new search is made here.
    useItem();
}

bool BehaviorUseItem::isListedOrContainer(uint64_t itemId) const {
    if (itemId == 0) {
        return false;
    }
    const HexItem* item = world->getItem(itemId);
    const uint64_t type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    // An item with a container id passes whatever its type, because listed items may lie inside
    // it.
    return HexItemListLibrary::getInstance()->getItemList(itemListId).count(type) != 0 || item->getContainerId() != 0;
}

void BehaviorUseItem::processInventoryUpdateEvent(HexEvent* event) {
    const uint64_t newItem = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t oldItem = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    // Both sides count, since a loss can change the result as much as a gain: if a listed item is
    // swapped for an unlisted one, only the old id passes, and the search may then lower the
    // score.
    if (isListedOrContainer(newItem) || isListedOrContainer(oldItem)) {
        updateScore();
    }
}

void BehaviorUseItem::updateScore() {
    // Renewed even when the score stays the same, as another item may now be the first hit.
    chosenItem = findListedItem(world, creature, itemListId);
    const int next = chosenItem != 0 ? 1 : -1;
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorUseItem::useItem() {
    if (chosenItem != 0) {
        EventHandler::addEvent(HexEvent::makeItemUseRequestEvent(chosenItem, creature));
    }
    // Armed even without an item, so a running behaviour goes on looking.
    reuse = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + REUSE_DELAY, [this](HexEvent* event) { processTickEvent(event); },
        subscriptionLabel());
    if (score != -1) {
        score = -1;
        reportScore(score);
    }
}

void BehaviorUseItem::processTickEvent(HexEvent*) {
    updateScore();
    // While running, a find is reported as 1 and then, after the request, as -1 within the same
    // tick event.
    if (started) {
        useItem();
    }
}
