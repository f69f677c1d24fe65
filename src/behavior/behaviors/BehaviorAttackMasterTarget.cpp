/*
 * Turns two kinds of event into target requests for one creature. The subscription to changes of
 * master lasts as long as the behaviour, while the one to the master's target is swapped or
 * dropped with each such change. Both paths end in requestTarget, which only files an event and
 * sets no target itself.
 */
#include "behavior/behaviors/BehaviorAttackMasterTarget.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorAttackMasterTarget::BehaviorAttackMasterTarget(HexWorld* world) : HexBehavior(world) {}

BehaviorAttackMasterTarget::~BehaviorAttackMasterTarget() {
    // Both handlers capture this, so they are dropped while the object is still whole.
    masterSubscription.reset();
    subscriptions.clear();
}

void BehaviorAttackMasterTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_MASTER_CHANGED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processMasterChangedEvent(event); }, subscriptionLabel()));
    // A master gained before this point raises no further change event, so it is looked up once
    // here.
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    const uint64_t master = masters == nullptr ? 0 : masters->getMaster(creatureId);
    if (master != 0) {
        subscribeToMaster(master);
        matchMasterTarget(master);
    }
}

void BehaviorAttackMasterTarget::subscribeToMaster(uint64_t master) {
    // The assignment drops the subscription to the previous master, so one master at most is
    // followed.
    masterSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, master,
        [this](HexEvent* event) { processMasterTargetSetEvent(event); }, subscriptionLabel());
}

void BehaviorAttackMasterTarget::matchMasterTarget(uint64_t master) {
    requestTarget(world->getCreature(master)->getTarget());
}

void BehaviorAttackMasterTarget::requestTarget(uint64_t target) const {
    if (target == creature) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, target));
}

void BehaviorAttackMasterTarget::processMasterTargetSetEvent(HexEvent* event) {
    requestTarget(event->getValue<uint64_t>(HexEvent::TARGET_ID));
}

void BehaviorAttackMasterTarget::processMasterChangedEvent(HexEvent* event) {
    // In this event TARGET_ID carries the new master, not something to attack; 0 means released.
    const uint64_t master = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    if (master == 0) {
        masterSubscription.reset();
        return;
    }
    subscribeToMaster(master);
    matchMasterTarget(master);
}
