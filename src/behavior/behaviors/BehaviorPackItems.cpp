/*
 * Turns what a creature carries and what lies near it into pick tasks, queued one after another.
 * Proximity events maintain targetItems, inventory events recount carriedCount and the city event
 * records cityId. Apart from the city handler, the handlers lead to updateState, which decides
 * whether to fetch and hands a task to the world's task manager and then to the creature's own. A
 * decision that finds no item or no room leaves packing set, so a later event or tick tries again.
 */
#include "behavior/behaviors/BehaviorPackItems.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexPickItemTask.h"

namespace {

// Largest gap between two periodic re-checks, in ticks.
constexpr int32_t MAX_CHECK_GAP = 6000;

} // namespace

BehaviorPackItems::BehaviorPackItems(HexWorld* world, unsigned long long itemListId, int wantedCount)
    : HexBehavior(world), itemListId(itemListId), wantedCount(wantedCount) {}

// The callbacks capture this and use members of this class, so the subscriptions are dropped while
// those members still exist; the inherited list would otherwise outlive them.
BehaviorPackItems::~BehaviorPackItems() {
    eraseSubscription.reset();
    tickSubscription.reset();
    subscriptions.clear();
}

void BehaviorPackItems::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToItemProximityEvent(
            creatureId, ITEM_RADIUS, [this](HexEvent* event) { processItemProximityEvent(event); }));
    }
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CITY_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { cityId = event->getValue<uint64_t>(HexEvent::CITY_ID); }, subscriptionLabel()));
    armPeriodicCheck();
    initializeCount();
}

// Each subscription is for a single tick, so the tick handler must call this again to keep the
// checks going. The gap is at least 1: armed at tick 500, the check falls between 501 and 6500.
void BehaviorPackItems::armPeriodicCheck() {
    const uint32_t at =
        TickHandler::getInstance()->getTick() + static_cast<uint32_t>(HexRandom::getUniformInt(1, MAX_CHECK_GAP));
    tickSubscription = EventHandler::subscribeToTickEvent(
        at, [this](HexEvent* event) { processTickUpdateEvent(event); }, subscriptionLabel());
}

// The cast through uint32_t keeps the low 32 bits and prevents sign extension: a stored -2 gives
// 4294967294, not a 64-bit value with its upper half set.
uint64_t BehaviorPackItems::getInventoryId() const {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}

bool BehaviorPackItems::isListed(uint64_t itemTypeId) const {
    return HexItemListLibrary::getInstance()->getItemList(itemListId).contains(itemTypeId);
}

void BehaviorPackItems::initializeCount() {
    carriedCount = static_cast<int>(HexItemReachabilityCalculator::countItemListOnContainer(
        world, getInventoryId(), HexItemListLibrary::getInstance()->getItemList(itemListId)));
}

// Targets not lying on the terrain are skipped but stay in the set. Ids come in ascending order
// and the comparison is strict, so a tie goes to the lowest id: items 7, 9 and 12 at distances 4,
// 3 and 3 give 9.
uint64_t BehaviorPackItems::getClosestTargetItem() const {
    const HexCoord from = world->getCreature(creature)->getPos();
    uint64_t best = 0;
    int64_t bestDistance = 0;
    for (uint64_t itemId : targetItems) {
        const HexItem* item = world->getItem(itemId);
        if (item->getLocationType() != HexItem::ON_TERRAIN) {
            continue;
        }
        const int64_t distance = getTargetDistance(from, item->getPosTerrain());
        if (best == 0 || distance < bestDistance) {
            best = itemId;
            bestDistance = distance;
        }
    }
    return best;
}

uint64_t BehaviorPackItems::getItemFromStock() const {
    if (cityId == 0) {
        return 0;
    }
    // A city without a stock manager has nothing in stock.
    HexCityStockManager* stock = world->getCityManager()->getCity(cityId)->getStockManager();
    if (stock == nullptr) {
        return 0;
    }
    // The list's types in ascending id; the first with stock decides.
    for (uint64_t itemTypeId : HexItemListLibrary::getInstance()->getItemList(itemListId)) {
        if (stock->getCurrentStock(itemTypeId) > 0) {
            return stock->getItemInStock(itemTypeId);
        }
    }
    return 0;
}

void BehaviorPackItems::updateState() {
    // With wantedCount 5, a count of 0 starts packing, 1 to 4 continue it and 5 ends it. On the
    // way down, 4 to 1 find packing false and return, so fetching resumes at 0.
    if (carriedCount < 1) {
        packing = true;
    } else if (carriedCount >= wantedCount) {
        packing = false;
        return;
    } else if (!packing) {
        return;
    }
    // Tested after the switch above, so packing follows the count even while a task is pending.
    // Without this test each further event could queue another pick.
    if (pendingPickTask != 0) {
        return;
    }
    uint64_t candidate = getClosestTargetItem();
    if (candidate == 0) {
        candidate = getItemFromStock();
    }
    if (candidate == 0) {
        return;
    }
    const auto slotType = static_cast<HexItem::SlotType>(world->getItem(candidate)->getProperty(HexItem::SLOT_TYPE));
    if (ItemGrabber::getGrabTargetContainer(getInventoryId(), slotType, world).first == 0) {
        return;
    }
    auto task = std::make_unique<HexPickItemTask>(0, cityId, candidate, 1, world);
    // The id is taken before std::move empties task. The id and the erase subscription are both in
    // place before the task managers learn of the task, so an erase announced from then on finds
    // its handler.
    pendingPickTask = task->getId();
    const uint64_t taskId = pendingPickTask;
    eraseSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this](HexEvent* event) { processTaskErasedEvent(event); }, subscriptionLabel());
    world->getTaskManager()->addTask(std::move(task));
    world->getCreatureTaskDirector()->getCreatureTaskManager(creature)->addTask(taskId);
    // The next decision must not choose the queued item again. For an item from stock that was not
    // a target this does nothing.
    targetItems.erase(candidate);
}

void BehaviorPackItems::addItemToTargets(uint64_t itemId) {
    if (targetItems.insert(itemId).second) {
        updateState();
    }
}

void BehaviorPackItems::removeItemFromTargets(uint64_t itemId) {
    targetItems.erase(itemId);
    updateState();
}

void BehaviorPackItems::processItemProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The type is read before the kind of event is looked at, so the item must still exist in the
    // world when its leaving is announced.
    if (!isListed(static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE)))) {
        return;
    }
    if (type == HexEvent::ITEM_ENTER_PROXIMITY_EVENT) {
        addItemToTargets(itemId);
    } else if (type == HexEvent::ITEM_LEFT_PROXIMITY_EVENT) {
        removeItemFromTargets(itemId);
    }
}

void BehaviorPackItems::processInventoryUpdateEvent(HexEvent* event) {
    const HexItem* item = world->getItem(event->getValue<uint64_t>(HexEvent::ITEM_ID));
    const HexItem* oldItem = world->getItem(event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID));
    // An item with a container id matters whatever its own type, since listed units inside it
    // count as carried.
    const auto matters = [this](const HexItem* changed) {
        return changed->getContainerId() != 0 || isListed(static_cast<uint64_t>(changed->getProperty(HexItem::TYPE)));
    };
    if (!matters(item) && !matters(oldItem)) {
        return;
    }
    const int before = carriedCount;
    initializeCount();
    if (carriedCount != before) {
        updateState();
    }
}

void BehaviorPackItems::processTaskErasedEvent(HexEvent*) {
    // Cleared first, or updateState would stop at its pending test and queue nothing.
    pendingPickTask = 0;
    updateState();
}

void BehaviorPackItems::processTickUpdateEvent(HexEvent*) {
    updateState();
    armPeriodicCheck();
}
