/*
 * The whole effect is one registration call made during construction; the destructor does not take
 * it back.
 */
#include "tasks/city_tasks/ManageFarmPlots.h"

#include "HexWorld.h"
#include "cities/HexFarmPlotManager.h"

ManageFarmPlots::ManageFarmPlots(uint64_t plotType, uint64_t tileListId, int32_t maxArea, int32_t maxDistance,
                                 HexWorld* world, uint64_t cityId)
    : world(world), cityId(cityId) {
    // A world without a plot manager is accepted, and the registration is then skipped.
    if (HexFarmPlotManager* plots = world->getFarmPlotManager()) {
        plots->addFarmPlotType(cityId, plotType, tileListId, maxArea, maxDistance);
    }
}

ManageFarmPlots::~ManageFarmPlots() = default;
