/*
 * Turns blocked steps of the creature into target requests. A move-blocked event goes to
 * processMoveBlockedEvent, which lets findBlocker look for a listed creature on the tile the step
 * would reach. A hit is kept in chosenTarget and is either requested at once, while running, or
 * announced with score 1 so that a later start can request it. The subscription is made in
 * initialize, so nothing is noticed before that call.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenBlocked.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

BehaviorSetTargetWhenBlocked::BehaviorSetTargetWhenBlocked(HexWorld* world, unsigned long long creatureListId)
    : HexBehavior(world), creatureListId(creatureListId) {}

// The callback holds a raw this, so its subscription is dropped before the members it uses are
// destroyed.
BehaviorSetTargetWhenBlocked::~BehaviorSetTargetWhenBlocked() { subscriptions.clear(); }

void BehaviorSetTargetWhenBlocked::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_MOVE_BLOCKED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processMoveBlockedEvent(event); }, subscriptionLabel()));
}

void BehaviorSetTargetWhenBlocked::start() {
    running = true;
    setTarget();
}

void BehaviorSetTargetWhenBlocked::stop() { running = false; }

void BehaviorSetTargetWhenBlocked::setTarget() {
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, chosenTarget));
    score = -1;
    reportScore(score);
}

void BehaviorSetTargetWhenBlocked::processMoveBlockedEvent(HexEvent* event) {
    const auto direction = static_cast<HexCoord2d::HexDirection>(event->getValue<int32_t>(HexEvent::DIRECTION));
    const uint64_t blocker = findBlocker(direction);
    // Finding nobody leaves chosenTarget and the score as they were, so an earlier blocker that
    // still waits for start stays on offer.
    if (blocker == 0) {
        return;
    }
    chosenTarget = blocker;
    if (running) {
        setTarget();
    } else {
        score = 1;
        reportScore(score);
    }
}

uint64_t BehaviorSetTargetWhenBlocked::findBlocker(HexCoord2d::HexDirection direction) const {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr) {
        return 0;
    }
    const HexCreature* self = world->getCreature(creature);
    // The step is worked out afresh from the present position and effective properties, so the
    // answer describes the moment of the call, not the moment the move failed.
    const MoveTarget step = HexCreatureMovementHandler::getMoveTargetTile(
        terrain, self->getPos(), direction, self->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE),
        self->getProperty(HexCreature::STEP_HEIGHT, EFFECTIVE),
        static_cast<uint64_t>(static_cast<uint32_t>(self->getProperty(HexCreature::MOVE_PROFILE, EFFECTIVE))));
    // A step that is free by now has no blocker, and one without a landing tile has no place to
    // search.
    if (!step.found || step.free) {
        return 0;
    }
    const uint64_t current = self->getTarget();
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    const HexTile tile = terrain->getTile(step.pos);
    for (uint64_t other : tile.getCreatures()) {
        if (other == creature || other == current) {
            continue;
        }
        // Without a master manager this test is skipped, and followers are then judged by the list
        // alone.
        if (masters != nullptr && masters->getTopMaster(other) == creature) {
            continue;
        }
        if (isOnCreatureList(other, creatureListId)) {
            return other;
        }
    }
    return 0;
}
