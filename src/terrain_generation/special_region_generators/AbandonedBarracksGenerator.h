// An abandoned barracks: two storeys of the room disc, one above the other,
// behind a wooden door on the upper storey, level with the calling cave; a
// ladder through the upper floor is the only way down. Each storey holds one
// or two beds and one or two of table, crate and workbench; the cell above
// each bed's foot is handed to the populator as a spawner cell. Registered
// by the caves only.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

class AbandonedBarracksGenerator : public SpecialRoomGenerator {
public:
    AbandonedBarracksGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : SpecialRoomGenerator(world, regionTracker) {}

    // Brick floors every height + 1 levels, white walls, air, and the ladder
    // from the lower floor up through the upper one (its column drawn among
    // the lower storey's inner cells away from the start column).
    void buildRoom(const std::set<HexCoord>& shape, const HexCoord& start);
    void placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start, std::vector<HexCoord>& spawnerCells);

protected:
    int32_t lowestLevelOffset() const override { return -(height + 1); }
    void carve(const std::set<HexCoord>& shape, const HexCoord& start) override { buildRoom(shape, start); }
    void furnish(const std::set<HexCoord>& shape, const HexCoord& start, std::vector<HexCoord>& spawnerCells) override {
        placeFurniture(shape, start, spawnerCells);
    }
    std::string biomeName() const override { return "abandoned_barracks"; }

private:
    // Up to two beds on neighbouring candidates, then one or two of the three
    // other pieces, on one storey.
    void furnishStorey(std::set<HexCoord> candidates, std::vector<HexCoord>& spawnerCells);
};
