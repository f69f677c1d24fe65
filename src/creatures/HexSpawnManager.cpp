#include "creatures/HexSpawnManager.h"

#include "HexWorld.h"
#include "creatures/HexCreatureManager.h"
#include "creatures/HexSpawnLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain_generation/HexBiomeLibrary.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {} // namespace

HexSpawnManager::HexSpawnManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SPAWNED_EVENT, [this](HexEvent* event) { processCreatureSpawnedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexSpawnManager::~HexSpawnManager() {
    subscriptions.clear();
    creatureSpawners.clear();
    spawners.clear();
}

void HexSpawnManager::initialize() {
    HexTerrain* terrain = world->getTerrain();
    createCreatureManagers(terrain, terrain->getThreatLevels());
    // The spawners that world generation filed before count as well: the
    // line tells how many the new world holds.
    std::cout << spawners.size() << " spawners created\n" << std::flush;
}

int HexSpawnManager::createCreatureManagers(HexTerrain* terrain, const std::map<HexCoord, int32_t>& threatLevels) {
    if (threatLevels.empty()) {
        return 0;
    }
    int32_t highest = 0;
    for (const auto& [cell, threat] : threatLevels) {
        highest = std::max(highest, threat);
    }
    // In 64 bits, so a very high level cannot wrap the divisor negative.
    const auto divisor = static_cast<int32_t>(static_cast<int64_t>(highest) * 1200 / 1000);
    int created = 0;
    for (const auto& [cell, threat] : threatLevels) {
        // One draw per entry, whatever the cell, so the draws after the pass
        // do not depend on the terrain.
        if (HexRandom::getUniformInt(0, SPAWNER_DRAW_RANGE) >= SPAWNER_DRAW_BELOW) {
            continue;
        }
        if (!terrain->isTileWalkable(cell)) {
            continue;
        }
        const uint64_t biome = HexBiomeLibrary::getInstance()->getBiomeId("grassland");
        if (biome == 0) {
            continue;
        }
        // A divisor of 0 makes the quotient not a finite number, which
        // selects the biome's lowest threat level.
        const HexSpawnLibrary::SpawnProperties& spawn =
            HexSpawnLibrary::getInstance()->getSpawn(static_cast<double>(threat) / static_cast<double>(divisor), biome);
        addCreatureManager(std::make_unique<HexCreatureManager>(
            world, cell, spawn.creatures, static_cast<uint32_t>(spawn.maxCreatures),
            static_cast<uint32_t>(spawn.maxPopulation), static_cast<uint32_t>(spawn.spawnDelay)));
        ++created;
    }
    return created;
}

void HexSpawnManager::addCreatureManager(std::unique_ptr<HexCreatureManager> spawner) {
    const uint64_t id = spawner->getId();
    spawners[id] = std::move(spawner);
}

const HexCreatureManager* HexSpawnManager::getCreatureManager(uint64_t spawnerId) const {
    auto found = spawners.find(spawnerId);
    if (found != spawners.end()) {
        return found->second.get();
    }
    // No definitions, so it is never scheduled, never spawns and never
    // needs a world; one serves every world of the process.
    static const HexCreatureManager placeholder(nullptr, HexCoord(0, 0, 0), {}, 0, 0, 0);
    return &placeholder;
}

uint64_t HexSpawnManager::getCreatureCreatureManager(uint64_t creatureId) const {
    auto found = creatureSpawners.find(creatureId);
    return found != creatureSpawners.end() ? found->second : 0;
}

void HexSpawnManager::processCreatureSpawnedEvent(HexEvent* event) {
    creatureSpawners[event->getValue<uint64_t>(HexEvent::CREATURE_ID)] =
        event->getValue<uint64_t>(HexEvent::CREATURE_MANAGER_ID);
}

void HexSpawnManager::processCreatureDestroyedEvent(HexEvent* event) {
    creatureSpawners.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
