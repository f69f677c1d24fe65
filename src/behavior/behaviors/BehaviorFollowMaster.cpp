/*
 * Pursues the creature's master and posts the outcome of the path searches. A master change moves
 * the watch and calls updateState(), which looks the master up, stores it in followed and starts
 * the pursuit. The mover's two callbacks and updateState() all name followed in the events they
 * post.
 */
#include "behavior/behaviors/BehaviorFollowMaster.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathMover.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorFollowMaster::BehaviorFollowMaster(HexWorld* world) : BehaviorGoToPath(world) {
    // Set in the constructor, so both callbacks are in place before initialize() configures the
    // mover.
    pathMover->setPathFoundCb([this] { processPathFound(); });
    pathMover->setPathNotFoundCb([this] { processPathNotFound(); });
}

BehaviorFollowMaster::~BehaviorFollowMaster() {
    watchedMoves.reset();
    subscriptions.clear();
}

void BehaviorFollowMaster::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToPath::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_MASTER_CHANGED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processMasterChangedEvent(event); }, subscriptionLabel()));
    HexSuperPathFinder::PathFindConfig config = creatureConfig();
    config.path_type = HexSuperPathFinder::AT_DISTANCE;
    config.search_limit = SEARCH_LIMIT;
    config.stop_distance = MASTER_DISTANCE;
    config.vertical_stop_distance = MASTER_DISTANCE;
    // A path that falls short of the master is not kept, unlike in flight, where any gain in
    // distance helps.
    config.keep_partial_result = false;
    config.moves_items = false;
    config.uses_ladders = true;
    pathMover->setPathConfig(config);
}

void BehaviorFollowMaster::processMasterChangedEvent(HexEvent* event) {
    watchCreatureMoves(event->getValue<uint64_t>(HexEvent::TARGET_ID));
    updateState();
}

void BehaviorFollowMaster::updateState() {
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    // Without a master manager the creature counts as having no master. The field is set before
    // pursueCreature(), so a callback during that call would already name the right creature.
    followed = masters ? masters->getMaster(creature) : 0;
    if (pursueCreature(followed)) {
        EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, true));
    }
}

void BehaviorFollowMaster::processPathFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, true));
}

void BehaviorFollowMaster::processPathNotFound() {
    EventHandler::addEvent(HexEvent::makePathFoundEvent(creature, followed, false));
}
