// An abandoned workshop: one storey behind a wooden door, three to five
// different pieces of anvils, benches, crate, furnace and table along its
// walls. Registered by the caves and the deep caves.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

class AbandonedWorkshopGenerator : public SpecialRoomGenerator {
public:
    AbandonedWorkshopGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : SpecialRoomGenerator(world, regionTracker) {}

    void placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start);

protected:
    void furnish(const std::set<HexCoord>& shape, const HexCoord& start, std::vector<HexCoord>& spawnerCells) override;
    std::string biomeName() const override { return "abandoned_workshop"; }
};
