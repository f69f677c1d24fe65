/*
 * Keeps item ids in candidates and unreachableItems and derives the published choice from them.
 * Proximity reports add and remove ids, a failed path moves one from the first set to the second,
 * and a tick timer gives set-aside items another turn. These routes meet in updateScore, which
 * settles on one id, or 0, and hands it to choose.
 */
#include "behavior/behaviors/BehaviorSetItemTarget.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"

#include <limits>

BehaviorSetItemTarget::BehaviorSetItemTarget(HexWorld* world, unsigned long long itemListId,
                                             unsigned long long targetNameId, int32_t detectionRadius)
    : BehaviorItemTargetSetter(world, targetNameId), itemListId(itemListId), detectionRadius(detectionRadius) {}

BehaviorSetItemTarget::~BehaviorSetItemTarget() {
    // The callbacks capture this. ownSubscriptions is declared before unreachableItems, so
    // implicit destruction would take the set away first; clearing here ends the callbacks while
    // both sets still exist.
    retrySubscription.reset();
    ownSubscriptions.clear();
}

void BehaviorSetItemTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        ownSubscriptions.push_back(proximity->subscribeToItemProximityEvent(
            creatureId, detectionRadius, [this](HexEvent* event) { processItemProximityEvent(event); }));
    }
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::PATH_TO_ITEM_NOT_FOUND_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processPathNotFoundEvent(event); }, subscriptionLabel()));
}

uint64_t BehaviorSetItemTarget::getInventoryId() const {
    // Widened as signed first, so a negative id keeps its sign: -1 becomes 2^64 - 1, not
    // 4294967295.
    return static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}

void BehaviorSetItemTarget::processItemProximityEvent(HexEvent* event) {
    const HexEvent::EventType type = event->getType();
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (type != HexEvent::ITEM_ENTER_PROXIMITY_EVENT && type != HexEvent::ITEM_LEFT_PROXIMITY_EVENT) {
        return;
    }
    // The type is looked up for leaving items as well, so the item must still exist in the world
    // when its departure is reported.
    const uint64_t itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
    if (HexItemListLibrary::getInstance()->getItemList(getItemListId()).count(itemType) == 0) {
        return;
    }
    if (type == HexEvent::ITEM_ENTER_PROXIMITY_EVENT) {
        addItemToTargets(itemId);
    } else {
        removeItemFromTargets(itemId);
    }
}

void BehaviorSetItemTarget::addItemToTargets(uint64_t itemId) {
    // A repeated report of a known candidate inserts nothing and so causes no new evaluation.
    if (candidates.insert(itemId).second) {
        updateScore();
    }
}

void BehaviorSetItemTarget::removeItemFromTargets(uint64_t itemId) {
    // The id may sit in either set, so both are cleared before the new evaluation; otherwise an
    // item out of range could be chosen again.
    candidates.erase(itemId);
    unreachableItems.erase(itemId);
    updateScore();
}

void BehaviorSetItemTarget::processPathNotFoundEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // Failures for items that are not candidates end here, including a repeated failure of an item
    // already set aside.
    if (candidates.erase(itemId) == 0) {
        return;
    }
    unreachableItems.insert(itemId);
    if (!candidates.empty()) {
        updateScore();
        return;
    }
    // Nothing else to choose: the unreachable item stays published until a
    // retry brings it back, so the creature does not drop its errand at once.
    scheduleRetry();
}

void BehaviorSetItemTarget::scheduleRetry() {
    const uint32_t delay = static_cast<uint32_t>(HexRandom::getUniformInt(RETRY_MIN_DELAY, RETRY_MAX_DELAY));
    // Assigning drops the subscription held before, so a further failure restarts the wait instead
    // of adding a second timer.
    retrySubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay, [this](HexEvent*) { updateScore(); }, subscriptionLabel());
}

void BehaviorSetItemTarget::updateScore() {
    const uint64_t current = getChosenItem();
    uint64_t choice = 0;
    if (current != 0 && candidates.count(current) != 0) {
        // A closer candidate never displaces a choice that is still a candidate.
        choice = custom_target_constraint(current) ? current : 0;
    } else {
        if (!candidates.empty()) {
            choice = getClosestItem(candidates);
        } else if (!unreachableItems.empty()) {
            // Only the closest set-aside item returns to candidates; the others wait for a later
            // evaluation. The timer is not the only way here: an item leaving range while
            // candidates is empty leads to the same step.
            choice = getClosestItem(unreachableItems);
            if (choice != 0) {
                candidates.insert(choice);
                unreachableItems.erase(choice);
            }
        }
        // The constraint judges only the closest item. If it refuses, the choice is 0 and the next
        // closest is not tried.
        if (choice != 0 && !custom_target_constraint(choice)) {
            choice = 0;
        }
    }
    choose(choice);
}

uint64_t BehaviorSetItemTarget::getClosestItem(const std::set<uint64_t>& items) const {
    const HexCoord& from = world->getCreature(creature)->getPos();
    uint64_t best = 0;
    int64_t bestDistance = std::numeric_limits<int32_t>::max();
    for (uint64_t itemId : items) {
        const HexItem* item = world->getItem(itemId);
        // Items that are not on the terrain stay in their set but are passed over, so a set that
        // is not empty can still give 0.
        if (item->getLocationType() != HexItem::ON_TERRAIN) {
            continue;
        }
        const int64_t distance = getTargetDistance(from, item->getPosTerrain());
        // The set runs in ascending id order and the comparison is strict, so of items 4 and 9,
        // both 3 away, item 4 wins.
        if (distance < bestDistance) {
            best = itemId;
            bestDistance = distance;
        }
    }
    return best;
}
