/*
 * Runs one spawner: it creates creatures of weighted random types at a fixed position until it
 * manages maxCreatures of them. It is driven by events, with at most one pending tick step and one
 * destruction watch per managed creature. Each step spawns, waits another spawnDelay or goes idle;
 * the death of a managed creature wakes an idle spawner again. With a spawnDelay of 0 it makes a
 * single attempt and is never rescheduled.
 */
#include "creatures/HexCreatureManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexPopulationManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <cstdlib>

namespace {} // namespace

HexCreatureManager::HexCreatureManager(HexWorld* world, const HexCoord& spawnPos, std::vector<SpawnDef> spawnDefs,
                                       uint32_t maxCreatures, uint32_t maxPopulation, uint32_t spawnDelay)
    : HexCreatureManager(HexIdMaker::getInstance()->getUniqueId(), world, spawnPos, std::move(spawnDefs), maxCreatures,
                         maxPopulation, spawnDelay, 0) {}

HexCreatureManager::HexCreatureManager(uint64_t id, HexWorld* world, const HexCoord& spawnPos,
                                       std::vector<SpawnDef> spawnDefs, uint32_t maxCreatures, uint32_t maxPopulation,
                                       uint32_t spawnDelay, uint32_t nextSpawnTick)
    : id(id), world(world), spawnPos(spawnPos), spawnDefs(std::move(spawnDefs)), maxCreatures(maxCreatures),
      maxPopulation(maxPopulation), spawnDelay(spawnDelay) {
    initialize(nextSpawnTick);
}

HexCreatureManager::~HexCreatureManager() {
    // The callbacks capture this, so the subscriptions are dropped while the members they use
    // still exist.
    spawnSubscription.reset();
    creatureWatches.clear();
}

void HexCreatureManager::initialize(uint32_t tick) {
    totalWeight = 0;
    for (const SpawnDef& def : spawnDefs) {
        totalWeight += def.weight;
    }
    // Keeps the upper bound of the draw, totalWeight - 1, from wrapping below 0 when there are no
    // definitions or all weights are 0.
    if (totalWeight == 0) {
        totalWeight = 1;
    }
    nextSpawnTick = tick;
    // Tick 0 means no start tick was given; any other value is used as it is.
    if (tick == 0) {
        // Spread the first steps of the spawners of one world over a second;
        // the draw is made even for a spawner that will never spawn, so the
        // draws of world creation do not depend on the definitions' contents.
        const uint32_t offset = spawnDelay != 0 ? static_cast<uint32_t>(HexRandom::getUniformInt(1, 100)) : 1;
        nextSpawnTick = TickHandler::tickAfter(TickHandler::getInstance()->getTick(), offset);
    }
    if (!spawnDefs.empty()) {
        scheduleSpawnStep(nextSpawnTick, subscriptionLabel());
    }
}

void HexCreatureManager::scheduleSpawnStep(uint32_t tick, std::string_view label) {
    nextSpawnTick = tick;
    // Assigning replaces the previous subscription, so two steps are never pending together. This
    // also runs from inside the callback of the step being replaced.
    spawnSubscription = EventHandler::subscribeToTickEvent(
        tick, [this](HexEvent* event) { processTickEvent(event); }, label);
}

void HexCreatureManager::reschedule(std::string_view label) {
    scheduleSpawnStep(TickHandler::tickAfter(TickHandler::getInstance()->getTick(), spawnDelay), label);
}

// The last tick stays recorded, but no step is pending.
void HexCreatureManager::becomeIdle() { spawnSubscription.reset(); }

// Cancels the pending step of a spawner that is already full; the next death among its creatures
// schedules a new one.
void HexCreatureManager::stayIdleWhenFull() {
    if (managedCreatures.size() >= maxCreatures) {
        becomeIdle();
    }
}

// The recorded tick outlives its step, so the subscription decides whether it still counts; 0
// means idle.
uint32_t HexCreatureManager::getNextSpawnTick() const { return spawnSubscription ? nextSpawnTick : 0; }

bool HexCreatureManager::populationCapReached() const {
    if (maxPopulation == 0) {
        return false;
    }
    HexPopulationManager* populations = world->getPopulationManager();
    if (populations == nullptr) {
        return false;
    }
    // One type at the cap stops the whole spawner, not just that type: with a cap of 10 and
    // populations of 10 and 2, neither type spawns.
    return std::any_of(spawnDefs.begin(), spawnDefs.end(), [&](const SpawnDef& def) {
        return populations->getCreatureTypePopulation(def.creatureTypeId) >= maxPopulation;
    });
}

void HexCreatureManager::processTickEvent(HexEvent*) {
    if (populationCapReached()) {
        // The population can fall through deaths this spawner does not watch, so it has to keep
        // polling instead of waiting for one of its own creatures to die.
        if (spawnDelay != 0) {
            reschedule(subscriptionLabel());
        } else {
            becomeIdle();
        }
        return;
    }
    if (managedCreatures.size() >= maxCreatures) {
        becomeIdle();
        return;
    }
    // A spawner with a delay waits for players to move away, trying again after each full delay;
    // one without a delay has no later step and so ignores players.
    if (spawnDelay == 0 || isSpawnPosIsolated()) {
        spawnCreature();
        // The size is read again after the attempt. If nothing was spawned it has not changed, and
        // the next attempt follows after the usual delay.
        if (managedCreatures.size() < maxCreatures && spawnDelay != 0) {
            reschedule(subscriptionLabel());
        } else {
            becomeIdle();
        }
        return;
    }
    reschedule(subscriptionLabel());
}

// Picks the first definition whose running sum exceeds r. With weights 3, 0 and 2, r runs from 0
// to 4: 0 to 2 pick the first, 3 and 4 the third, and the weight of 0 is never picked.
const HexCreatureManager::SpawnDef* HexCreatureManager::chooseSpawnDef(uint32_t r) const {
    uint32_t runningSum = 0;
    for (const SpawnDef& def : spawnDefs) {
        runningSum += def.weight;
        if (runningSum > r) {
            return &def;
        }
    }
    return nullptr;
}

void HexCreatureManager::spawnCreature() {
    const SpawnDef* chosen = chooseSpawnDef(HexRandom::getUniformUint(0, totalWeight - 1));
    // Weights that are all 0 choose nothing, and a type the library does not
    // know (a saved spawner from other data) would make a placeholder
    // creature: neither spawns.
    if (chosen == nullptr || !HexCreatureLibrary::getInstance()->isCreature(chosen->creatureTypeId)) {
        return;
    }
    addCreature(world->createCreature(chosen->creatureTypeId, spawnPos));
}

void HexCreatureManager::addCreature(uint64_t creatureId) {
    managedCreatures.push_back(creatureId);
    // The watch is filtered to this creature's id and kept under it, so that its death can drop
    // exactly this watch. It is in place before the spawned event is posted.
    creatureWatches[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCreatureDestroyedEvent(event); }, subscriptionLabel());
    EventHandler::addEvent(HexEvent::makeCreatureSpawnedEvent(creatureId, id));
}

void HexCreatureManager::processCreatureDestroyedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    auto found = std::find(managedCreatures.begin(), managedCreatures.end(), creatureId);
    if (found != managedCreatures.end()) {
        managedCreatures.erase(found);
    }
    // This callback belongs to the watch being dropped; the bus keeps the
    // entry alive until its dispatch returns.
    creatureWatches.erase(creatureId);
    // A step that is already pending keeps its tick, so further deaths do not push the next spawn
    // back. Only an idle spawner starts a new full delay.
    if (!spawnSubscription && spawnDelay != 0) {
        reschedule(subscriptionLabel());
    }
}

bool HexCreatureManager::blocksSpawning(const HexCoord& pos, const HexCoord& spawnPos) {
    // Widening to 64 bits keeps the height difference from overflowing for far apart values. Both
    // limits are inclusive, and a player must be within both to block.
    return std::abs(static_cast<int64_t>(pos.z) - spawnPos.z) <= PLAYER_BLOCK_HEIGHT &&
           pos.getDistance2d(spawnPos) <= PLAYER_BLOCK_DISTANCE;
}

bool HexCreatureManager::isSpawnPosIsolated() const {
    for (uint64_t playerId : world->getPlayerCreatures()) {
        if (blocksSpawning(world->getCreature(playerId)->getPos(), spawnPos)) {
            return false;
        }
    }
    return true;
}
