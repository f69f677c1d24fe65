/*
 * Remembers the checkpoint a player's creature last came within reach of and turns it into a
 * position for the revival. The creation event starts the watches, a move is tested against the
 * whole checkpoint table, and a hit overwrites the creature's entry. That entry holds only the
 * checkpoint's id, so the position is looked up on request, and checkpoints and creature entries
 * may be restored in either order.
 */
#include "creatures/HexRespawnManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <cstdlib>

HexRespawnManager::HexRespawnManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MAIN_CREATURE_CREATED_EVENT, [this](HexEvent* event) { processMainCreatureCreatedEvent(event); },
        subscriptionLabel()));
}

// The stored callbacks capture this, so they are dropped here before the tables go.
HexRespawnManager::~HexRespawnManager() {
    subscriptions.clear();
    positionSubscriptions.clear();
    destroyedSubscriptions.clear();
}

void HexRespawnManager::processMainCreatureCreatedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (world->isPlayerCreature(creatureId)) {
        followCreature(creatureId);
    }
}

void HexRespawnManager::followCreature(uint64_t creatureId) {
    positionSubscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCreatureUpdatePosEvent(event); }, subscriptionLabel());
    destroyedSubscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCreatureDestroyedEvent(event); }, subscriptionLabel());
}

// Both limits are inclusive. For a checkpoint at level 10 with dist 3, a creature 3 columns away
// reaches it at level 12 but not at level 13.
bool HexRespawnManager::reaches(const HexCoord& pos, const RespawnCheckpointDef& def) {
    // The levels are subtracted in 64 bits, so two that lie far apart cannot overflow the
    // difference.
    return pos.getDistance2d(def.pos) <= def.dist &&
           std::abs(static_cast<int64_t>(pos.z) - def.pos.z) <= REACH_HEIGHT;
}

// A move that reaches no checkpoint changes nothing, so the last one reached stays in force
// however far the creature walks.
void HexRespawnManager::processCreatureUpdatePosEvent(HexEvent* event) {
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    // In ascending id order, so of several reached the highest id stays.
    for (const auto& [checkpointId, def] : checkpointDefs) {
        if (reaches(pos, def)) {
            creatureCheckpoints[event->getValue<uint64_t>(HexEvent::CREATURE_ID)] = checkpointId;
        }
    }
}

void HexRespawnManager::processCreatureDestroyedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    positionSubscriptions.erase(creatureId);
    destroyedSubscriptions.erase(creatureId);
}

void HexRespawnManager::addRespawnCheckpoint(uint64_t checkpointId, const RespawnCheckpointDef& def) {
    checkpointDefs[checkpointId] = def;
}

void HexRespawnManager::addRespawnCheckpoint(const RespawnCheckpointDef& def) {
    checkpointDefs[HexIdMaker::getInstance()->getUniqueId()] = def;
}

// The id is stored without a look at checkpointDefs; getCreatureRespawnPos deals with one that is
// not there.
void HexRespawnManager::setCreatureCheckpoint(uint64_t creatureId, uint64_t checkpointId) {
    creatureCheckpoints[creatureId] = checkpointId;
}

std::optional<HexCoord> HexRespawnManager::getCreatureRespawnPos(uint64_t creatureId) const {
    auto checkpoint = creatureCheckpoints.find(creatureId);
    if (checkpoint == creatureCheckpoints.end()) {
        return std::nullopt;
    }
    auto def = checkpointDefs.find(checkpoint->second);
    // An unknown checkpoint counts as none, which lets the caller fall back to another place.
    if (def == checkpointDefs.end()) {
        return std::nullopt;
    }
    return def->second.pos;
}
