// An abandoned kitchen: one storey behind a wooden door, a cauldron and two
// to four of crate, furnace, table and workbench along its walls. Registered
// by the caves and the deep caves.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

class AbandonedKitchenGenerator : public SpecialRoomGenerator {
public:
    AbandonedKitchenGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : SpecialRoomGenerator(world, regionTracker) {}

    void placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start);

protected:
    void furnish(const std::set<HexCoord>& shape, const HexCoord& start, std::vector<HexCoord>& spawnerCells) override;
    std::string biomeName() const override { return "abandoned_kitchen"; }
};
