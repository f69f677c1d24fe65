// The snake lair of the caves: a short straight passage from the calling
// cave (it may cross the cave's own cells) to a start cell, a narrow corridor
// of 28 to 60 short winding segments, and a triangular end room, all on the
// level of the input position. One region of the biome "snake_lair", the
// part near the cave an entrance region of "snake_lair_entrance". A dead end:
// the exit area is always empty.
#pragma once

#include "terrain_generation/special_region_generators/WindingCaveGenerator.h"

class SnakeLairGenerator : public WindingCaveGenerator {
public:
    SnakeLairGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : WindingCaveGenerator(world, regionTracker, 1, 3, 4) {}

    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;
    // The straight passage from the position to the start cell, its end
    // included; tested without the caller's forbidden cells.
    bool planInitialSegment(const HexCoord& from, const HexCoord& to, std::vector<HexCoord>& newCells,
                            std::vector<HexCoord>& segmentCells, int32_t minHeight);
    bool buildWindingCorridor(const HexCoord& from, double angle, double lastTurn, int32_t segmentsLeft,
                              int32_t& calls, const std::set<HexCoord>& forbidden, std::vector<HexCoord>& newCells,
                              std::vector<HexCoord>& segmentCells, int32_t minHeight);
    // The filled triangle ahead of the corridor's end: apex 2R ahead, base
    // corners R to either side, height + 1 levels, swept with the corridor's brush.
    std::set<HexCoord> createFinalRoomShape(const HexCoord& end, double angle) const override;
    // The lowest level dirt, the rest air; the ring-expanded room is claimed.
    void planRoom(const std::set<HexCoord>& room) override;

protected:
    std::set<HexCoord> startProbe(const HexCoord& candidate) const override;
    std::pair<int32_t, int32_t> segmentLengthRange() const override { return {4, 6}; }
};
