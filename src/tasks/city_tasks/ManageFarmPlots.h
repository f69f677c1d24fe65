// Declares one farm plot type of a city to the world's farm plot manager: the
// tile types the city's crawler gathers into plots of that type, the largest
// area and the largest distance. That is all it does: it makes no task,
// schedules no pass and never looks at its conditions.
#pragma once

#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>

class HexWorld;

class ManageFarmPlots : public TaskCreator {
public:
    ManageFarmPlots(uint64_t plotType, uint64_t tileListId, int32_t maxArea, int32_t maxDistance, HexWorld* world,
                    uint64_t cityId);
    ~ManageFarmPlots() override;

private:
    HexWorld* world; // not owned
    uint64_t cityId;
};
