/*
 * Maps creature ids to their queues and answers a lookup without creating an entry, falling back
 * to one shared placeholder.
 */
#include "tasks/HexCreatureTaskDirector.h"

#include "events/EventSubscription.h"
#include "tasks/HexCreatureTaskManager.h"

HexCreatureTaskDirector::HexCreatureTaskDirector(HexWorld* world)
    : world(world), invalidManager(std::make_unique<HexCreatureTaskManager>(0, world)) {}

// Defaulted here, where the queue and subscription types are complete, as their unique_ptr members
// require.
HexCreatureTaskDirector::~HexCreatureTaskDirector() = default;

void HexCreatureTaskDirector::addTaskManager(uint64_t creatureId) {
    // Pointers handed out for the creature's previous queue dangle from here on.
    creatureTaskManagers[creatureId] = std::make_unique<HexCreatureTaskManager>(creatureId, world);
}

void HexCreatureTaskDirector::eraseTaskManager(uint64_t creatureId) { creatureTaskManagers.erase(creatureId); }

HexCreatureTaskManager* HexCreatureTaskDirector::getCreatureTaskManager(uint64_t creatureId) {
    if (auto found = creatureTaskManagers.find(creatureId); found != creatureTaskManagers.end()) {
        return found->second.get();
    }
    return invalidManager.get();
}
