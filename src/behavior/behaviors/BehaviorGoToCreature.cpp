/*
 * Leads the creature to another one that is assigned to it under a name. An event with the
 * matching name stores the target, moves the watch to it and calls updateState(), which hands the
 * stored id to the inherited pursuit. It posts no path results of its own.
 */
#include "behavior/behaviors/BehaviorGoToCreature.h"

#include "behavior/HexCreaturePathMover.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorGoToCreature::BehaviorGoToCreature(HexWorld* world, unsigned long long targetName)
    : BehaviorGoToPath(world), targetName(targetName) {}

BehaviorGoToCreature::~BehaviorGoToCreature() {
    watchedMoves.reset();
    subscriptions.clear();
}

void BehaviorGoToCreature::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    config.path_type = HexSuperPathFinder::REACH;
    config.search_limit = SEARCH_LIMIT;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    config.keep_partial_result = false;
    config.moves_items = false;
    pathMover->setPathConfig(config);
}

void BehaviorGoToCreature::processTargetSetEvent(HexEvent* event) {
    const uint64_t name = event->getValue<uint64_t>(HexEvent::TARGET_NAME_ID);
    const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Returning before anything is stored leaves the present target and its watch untouched when
    // another name is set.
    if (name != targetName) {
        return;
    }
    // Must be stored before updateState(), which reads only this field; an id of 0 is stored as
    // well and so ends the pursuit.
    targetCreature = target;
    watchCreatureMoves(targetCreature);
    updateState();
}

void BehaviorGoToCreature::updateState() { pursueCreature(targetCreature); }
