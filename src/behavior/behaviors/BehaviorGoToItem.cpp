/*
 * Leads the creature to an item assigned to it under a name. A matching event stores targetItem
 * and calls updateState(), which checks where the item is and either aims the mover at it or
 * clears the aim. approachedItem holds the item really being walked to, and the not-found callback
 * reports that one.
 */
#include "behavior/behaviors/BehaviorGoToItem.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

BehaviorGoToItem::BehaviorGoToItem(HexWorld* world, unsigned long long targetName)
    : BehaviorGoToPath(world), targetName(targetName) {
    pathMover->setPathNotFoundCb([this] { processPathNotFound(); });
}

BehaviorGoToItem::~BehaviorGoToItem() { subscriptions.clear(); }

void BehaviorGoToItem::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processItemTargetSetEvent(event); }, subscriptionLabel()));
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    config.path_type = HexSuperPathFinder::REACH;
    config.search_limit = 250;
    config.stop_distance = 1;
    // Computed once here from the creature, so the search accepts a cell from which the item is
    // within reach in height, not just one level off.
    config.vertical_stop_distance =
        HexTerrainReachabilityCalculator::getReachableHeight(world->getCreature(creatureId));
    config.keep_partial_result = false;
    pathMover->setPathConfig(config);
}

void BehaviorGoToItem::processItemTargetSetEvent(HexEvent* event) {
    const uint64_t name = event->getValue<uint64_t>(HexEvent::TARGET_NAME_ID);
    const uint64_t item = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (name != targetName) {
        return;
    }
    targetItem = item;
    updateState();
}

void BehaviorGoToItem::processPathNotFound() {
    // With nothing being approached there is no item to report, so a failed search stays silent.
    if (approachedItem != 0) {
        EventHandler::addEvent(HexEvent::makePathToItemNotFoundEvent(creature, approachedItem));
    }
}

void BehaviorGoToItem::updateState() {
    const HexItem* item = targetItem != 0 ? world->getItem(targetItem) : nullptr;
    // An assigned item may be gone or lie elsewhere than on the terrain; then it has no terrain
    // position to walk to.
    if (item != nullptr && item->getLocationType() == HexItem::ON_TERRAIN) {
        // Set before the mover gets the location, so a not-found callback names this item and not
        // the former one.
        approachedItem = targetItem;
        pathMover->setTargetLocation(item->getPosTerrain(), true);
    } else {
        approachedItem = 0;
        // The creature's own position is only a filler here, as false marks it as no target.
        pathMover->setTargetLocation(world->getCreature(creature)->getPos(), false);
    }
    updateScore(moverScore);
}
