/*
 * Pursues the creature's target at a distance taken from its attack range. Target events move the
 * watch and call updateState(), which stores the target in followed and starts the pursuit; a
 * change of range only replaces the mover's configuration, and an attack by the target asks for a
 * new path. The mover's callbacks and updateState() post path results that name followed.
 */
#include "behavior/behaviors/BehaviorFollowTarget.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreature.h"
#include "events/EventDoubleFilterHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>

BehaviorFollowTarget::BehaviorFollowTarget(HexWorld* world) : BehaviorGoToPath(world) {
    pathMover->setPathFoundCb([this] { processPathFound(); });
    pathMover->setPathNotFoundCb([this] { processPathNotFound(); });
}

BehaviorFollowTarget::~BehaviorFollowTarget() {
    watchedMoves.reset();
    subscriptions.clear();
}

void BehaviorFollowTarget::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackedEvent(event); }, subscriptionLabel()));
    // Filtering on the property as well keeps updates of other properties, such as health, from
    // replacing the path configuration.
    subscriptions.push_back(
        EventHandler::getInstance()->getDoubleFilterHandler()->subscribe<uint64_t, HexCreature::Property>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creatureId,
            HexEvent::CREATURE_PROPERTY_TYPE, HexCreature::ATTACK_RANGE,
            [this](HexEvent* event) { processUpdatePropertyEvent(event); }, subscriptionLabel()));
    const int32_t range =
        world->getCreature(creatureId)->getProperty(HexCreature::ATTACK_RANGE, HexCreature::EFFECTIVE_PROPERTIES);
    // The lower bound of 1 keeps a range of 0 from asking for the target's own column.
    updatePathConfig(std::max(1, range));
}

void BehaviorFollowTarget::updatePathConfig(int d) {
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    // For a range of 3 the first configuration has d = 3 and one after a range update d = 2, both
    // AT_DISTANCE. For a range of 2 the update gives d = 1 and so switches to REACH.
    config.path_type = d >= 2 ? HexSuperPathFinder::AT_DISTANCE : HexSuperPathFinder::REACH;
    config.search_limit = SEARCH_LIMIT;
    config.stop_distance = d;
    config.vertical_stop_distance = d;
    config.keep_partial_result = false;
    config.moves_items = false;
    pathMover->setPathConfig(config);
}

void BehaviorFollowTarget::processTargetSetEvent(HexEvent* event) {
    watchCreatureMoves(event->getValue<uint64_t>(HexEvent::TARGET_ID));
    updateState();
}

void BehaviorFollowTarget::processAttackedEvent(HexEvent* event) {
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The test for 0 matters: a creature without a target has target 0, which would match an event
    // with attacker 0. Attacks by others leave the path alone.
    if (attacker != 0 && attacker == world->getCreature(creature)->getTarget()) {
        pathMover->updatePath();
    }
}

void BehaviorFollowTarget::processUpdatePropertyEvent(HexEvent*) {
    const int32_t range =
        world->getCreature(creature)->getProperty(HexCreature::ATTACK_RANGE, HexCreature::EFFECTIVE_PROPERTIES);
    updatePathConfig(std::max(1, range - 1));
}

void BehaviorFollowTarget::updateState() {
    // Kept as a field because the callbacks run later and must name the creature the search was
    // for, which may no longer be the current target.
    followed = world->getCreature(creature)->getTarget();
    if (pursueCreature(followed)) {
        EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, true));
    }
}

void BehaviorFollowTarget::processPathFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, true));
}

void BehaviorFollowTarget::processPathNotFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, false));
}
