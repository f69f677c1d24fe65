/*
 * Describes a crafting job and works out its place on demand. The station's tile is looked up at
 * each call and not stored, so the answer follows a station that is moved.
 */
#include "tasks/task_types/HexCraftTask.h"

#include "HexWorld.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/task_types/HexTaskDescription.h"

HexCraftTask::HexCraftTask(uint64_t taskClass, uint64_t cityId, uint64_t stationItemId, uint64_t craftAbilityId,
                           uint64_t craftingId, HexWorld* world)
    : HexTask(CRAFT_ITEM, taskClass, cityId, world), stationItemId(stationItemId), craftAbilityId(craftAbilityId),
      craftingId(craftingId) {}

// Id 0 is answered before any item lookup, as crafting by hand has no station to find.
std::optional<HexCoord> HexCraftTask::getTaskPos() const {
    if (stationItemId == 0) {
        return std::nullopt;
    }
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(stationItemId));
    return found ? std::optional<HexCoord>(tile) : std::nullopt;
}

std::string HexCraftTask::getDescription() const {
    const std::string stationName =
        stationItemId == 0 ? std::string("self") : HexTaskDescription::itemName(world, stationItemId);
    // The suffix is asked for with id 0 as well when crafting by hand, so itemTerrainSuffix has to
    // accept that id.
    return "Craft " + HexTaskDescription::craftingName(craftingId) + " on " + stationName +
           HexTaskDescription::itemTerrainSuffix(world, stationItemId);
}
