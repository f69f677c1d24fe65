/*
 * Keeps a creature near its spawner by scoring 1 and aiming the mover at the spawn position once
 * it has strayed too far. The spawner id is looked up at initialize and arrives again with spawn
 * events; setSpawn turns it into a position and then calls updateState. Being at home or having
 * failed a trip leads to a timed re-check.
 */
#include "behavior/behaviors/BehaviorGoToSpawn.h"

#include "HexWorld.h"
#include "behavior/HexCreatureMover.h"
#include "behavior/conditions/ConditionNearSpawn.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorGoToSpawn::BehaviorGoToSpawn(HexWorld* world) : BehaviorGoToLocation(world) {}

// Dropped here rather than left to the base, since the callbacks call into this class.
BehaviorGoToSpawn::~BehaviorGoToSpawn() {
    pendingRecheck.reset();
    subscriptions.clear();
}

void BehaviorGoToSpawn::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToLocation::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_SPAWNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCreatureSpawnedEvent(event); }, subscriptionLabel()));
    // Covers a creature that already has a spawner when the behaviour is set up; later spawn
    // events take the same route. It follows the base initialize because updateState needs the
    // creature and the mover.
    setSpawn(creatureSpawner(creatureId));
}

unsigned long long BehaviorGoToSpawn::creatureSpawner(unsigned long long creatureId) const {
    const HexSpawnManager* spawns = world->getSpawnManager();
    return spawns != nullptr ? spawns->getCreatureCreatureManager(creatureId) : 0;
}

std::optional<HexCoord> BehaviorGoToSpawn::spawnerPosition(unsigned long long spawnerId) const {
    const HexSpawnManager* spawns = world->getSpawnManager();
    // Membership is tested before the manager is fetched, so an unknown id gives no position
    // instead of a lookup that has nothing to find.
    if (spawns == nullptr || spawns->getAllCreatureManagers().count(spawnerId) == 0) {
        return std::nullopt;
    }
    return spawns->getCreatureManager(spawnerId)->getSpawnPos();
}

void BehaviorGoToSpawn::processCreatureSpawnedEvent(HexEvent* event) {
    setSpawn(event->getValue<uint64_t>(HexEvent::CREATURE_MANAGER_ID));
}

void BehaviorGoToSpawn::setSpawn(unsigned long long spawnerId) {
    if (spawnerId != 0) {
        if (const std::optional<HexCoord> pos = spawnerPosition(spawnerId)) {
            spawnPos = *pos;
            // Once set, this is not cleared again; a later id of 0 leaves the known position in
            // use.
            hasSpawn = true;
        }
    }
    updateState();
}

void BehaviorGoToSpawn::updateState() {
    if (failed) {
        updateScore(-1);
        // Cleared so that the next decision makes a new attempt instead of reporting the same
        // failure again.
        failed = false;
        scheduleRecheck();
        return;
    }
    if (!hasSpawn) {
        updateScore(-1);
        return;
    }
    const HexCoord pos = world->getCreature(creature)->getPos();
    // The limit itself still counts as home: 6 columns and 4 levels make 10 and the creature
    // stays, 7 columns and 4 levels make 11 and it walks.
    if (ConditionNearSpawn::distance(pos, spawnPos) > HOME_DISTANCE) {
        mover->setTargetPos(spawnPos);
        updateScore(1);
        return;
    }
    updateScore(-1);
    // Nothing here listens to the creature's own moves, so a timer is what notices that it has
    // wandered off.
    scheduleRecheck();
}
