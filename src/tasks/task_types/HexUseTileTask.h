// Use a tile by hand (pick berries from a bush, open a well). Claims and
// watches nothing; what stands at the tile is the executor's matter.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

class HexUseTileTask : public HexTask {
public:
    HexUseTileTask(uint64_t taskClass, uint64_t cityId, HexCoord targetPos, HexWorld* world);

    std::optional<HexCoord> getTaskPos() const override { return targetPos; }
    // Names the tile type that lies at the target now.
    std::string getDescription() const override;

    HexCoord targetPos; // the tile to use
};
