/*
 * Settles whether two creatures side together by reducing each to its top master, then comparing
 * the masters, their cities and finally their types, stopping at the first test that decides.
 */
#include "creatures/HexCreatureAllegiance.h"

#include "HexWorld.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"

namespace {

uint64_t topMasterOf(HexWorld* world, uint64_t creatureId) {
    const HexCreatureMasterManager* masters = world->getControlCreatureManager();
    uint64_t top = masters != nullptr ? masters->getTopMaster(creatureId) : creatureId;
    // A top master of 0 becomes the creature's own id, so two unrelated creatures can't match on
    // 0.
    return top != 0 ? top : creatureId;
}

uint64_t cityOf(HexWorld* world, uint64_t creatureId) {
    const HexCityInhabitantTracker* tracker = world->getCityInhabitantTracker();
    return tracker != nullptr ? tracker->getCreatureCity(creatureId) : 0;
}

}  // namespace

bool HexCreatureAllegiance::isFriend(HexWorld* world, const HexCreature* a, const HexCreature* b) {
    uint64_t topA = topMasterOf(world, a->getId());
    uint64_t topB = topMasterOf(world, b->getId());
    if (topA == topB) return true;
    uint64_t cityA = cityOf(world, topA);
    // Same type no longer helps here: cities 5 and 0 give false even for two of one kind.
    if (cityA != 0) return cityOf(world, topB) == cityA;
    return world->getCreature(topA)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES) ==
           world->getCreature(topB)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES);
}
