/*
 * Turns a creature's own events into a score. A move end or a matching target announcement leads
 * to updateScore, which asks the subclass's computeScore and reports only a difference. A start
 * goes to the subclass's act instead and then reports -1 whatever the precondition says.
 */
#include "behavior/behaviors/BehaviorItemTargetAction.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItemReachabilityCalculator.h"

BehaviorItemTargetAction::BehaviorItemTargetAction(HexWorld* world, unsigned long long targetNameId)
    : HexBehavior(world), targetNameId(targetNameId) {}

// The handlers capture this, so they are dropped before the other members are destroyed.
BehaviorItemTargetAction::~BehaviorItemTargetAction() { ownSubscriptions.clear(); }

void BehaviorItemTargetAction::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    // Without this, a second initialize would keep handlers that filter on the earlier creature
    // id.
    ownSubscriptions.clear();
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ITEM_TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processItemTargetSetEvent(event); }, subscriptionLabel()));
    subscribeMore();
    // The precondition may hold before the first event arrives, so the score is computed at once.
    updateScore();
}

void BehaviorItemTargetAction::start() {
    act();
    // Set directly, not through updateScore, which could find the precondition still met and stay
    // at 1. With the item still in reach, the next move end computes 1, differs from -1 and offers
    // the behaviour again.
    score = -1;
    reportScore(score);
}

void BehaviorItemTargetAction::updateScore() {
    const int next = computeScore();
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

bool BehaviorItemTargetAction::isOwnName(uint64_t nameId) const { return nameId == targetNameId; }

void BehaviorItemTargetAction::storeTarget(uint64_t, uint64_t itemId) { itemTarget = itemId; }

void BehaviorItemTargetAction::processItemTargetSetEvent(HexEvent* event) {
    const uint64_t nameId = event->getValue<uint64_t>(HexEvent::TARGET_NAME_ID);
    if (!isOwnName(nameId)) {
        return;
    }
    storeTarget(nameId, event->getValue<uint64_t>(HexEvent::ITEM_ID));
    updateScore();
}

void BehaviorItemTargetAction::processSelfEndMoveEvent(HexEvent*) { updateScore(); }

bool BehaviorItemTargetAction::isReachable(uint64_t itemId) const {
    return itemId != 0 && HexItemReachabilityCalculator::isItemReachable(world, world->getCreature(creature), itemId);
}

uint64_t BehaviorItemTargetAction::getInventoryId() const {
    return static_cast<uint64_t>(static_cast<int64_t>(
        world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}
