/*
 * Keeps a duplicate-free list of creature ids and frees those still under the given master.
 */
#include "abilities/EnslavedCreatureList.h"

#include "HexWorld.h"
#include "creatures/HexCreatureMasterManager.h"

#include <algorithm>

void EnslavedCreatureList::add(uint64_t creatureId) {
    if (std::find(creatureIds.begin(), creatureIds.end(), creatureId) == creatureIds.end()) {
        creatureIds.push_back(creatureId);
    }
}

void EnslavedCreatureList::releaseAll(HexWorld* world, uint64_t masterId) {
    HexCreatureMasterManager* masters = world != nullptr ? world->getControlCreatureManager() : nullptr;
    if (masters != nullptr) {
        for (uint64_t creatureId : creatureIds) {
            if (masters->getMaster(creatureId) == masterId) {
                masters->releaseSlave(creatureId);
            }
        }
    }
    // The list is emptied even when the world or its master manager is null and nothing could be
    // released.
    creatureIds.clear();
}
