/*
 * Compares the creature's position after each step with that of its spawner. The first step that
 * finds the spawner stores its position in spawnPos and sets spawnKnown, and later steps measure
 * from that copy. Only a change of score is reported.
 */
#include "behavior/conditions/ConditionNearSpawn.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <cstdlib>

std::optional<HexCoord> ConditionNearSpawn::findSpawnPos(HexWorld* world, uint64_t creatureId) {
    const HexSpawnManager* spawns = world->getSpawnManager();
    if (spawns == nullptr) {
        return std::nullopt;
    }
    const uint64_t spawnerId = spawns->getCreatureCreatureManager(creatureId);
    if (spawnerId == 0) {
        return std::nullopt;
    }
    return spawns->getCreatureManager(spawnerId)->getSpawnPos();
}

int32_t ConditionNearSpawn::distance(const HexCoord& a, const HexCoord& b) {
    const int32_t dq = a.q - b.q;
    const int32_t dr = a.r - b.r;
    const int32_t dz = a.z - b.z;
    // Half the sum of the three differences is the distance between hex columns. The sum is always
    // even, so the division is exact: dq = 2, dr = -1, dz = 1 gives (2 + 1 + 1) / 2 + 1 = 3.
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2 + std::abs(dz);
}

void ConditionNearSpawn::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
}

void ConditionNearSpawn::processSelfEndMoveEvent(HexEvent*) {
    const HexCoord pos = world->getCreature(creature)->getPos();
    // A flag marks the lookup as done because (0, 0, 0) could be a real spawn position. Once it is
    // set, a change of the spawner's position is not followed.
    if (!spawnKnown) {
        if (const std::optional<HexCoord> found = findSpawnPos(world, creature)) {
            spawnPos = *found;
            spawnKnown = true;
        }
    }
    // A distance equal to maxDistance still counts as near.
    const int next = distance(pos, spawnPos) <= maxDistance ? 1 : -1;
    if (next != score) {
        score = next;
        reportScore(score);
    }
}
