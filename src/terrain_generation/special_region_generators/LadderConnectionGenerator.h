// A ladder connection between two storeys of a cave: a disc-shaped room
// beside the calling cave, a second room of the same disc one storey up or
// down (a draw), a ladder between them, and one to four short corridors out
// of the second room. Every tile is first planned, the plan is tested as a
// whole, and only a plan that passes is written, so a refusal leaves the
// terrain and the region tracker untouched. It places no items and runs no
// populator: the caller continues its cave from the returned exit area (the
// second room's floor and the far ends of its corridors).
//
// Registered by the caves and the deep caves, any number of times. Main
// thread only, during world generation.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRegionGenerator.h"

#include <cstdint>
#include <map>
#include <set>

class LadderConnectionGenerator : public SpecialRegionGenerator {
public:
    LadderConnectionGenerator(HexWorld* world, HexRegionTracker* regionTracker)
        : SpecialRegionGenerator(world, regionTracker) {}

    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;

    // ---- The planning steps, public for the tests; each adds to the plan.
    // The room disc beside the cave: its floor level (kept) and height levels of air.
    std::set<HexCoord> planRoomBody(const HexCoord& position, HexCoord2d::HexDirection direction);
    // The floor of the body's disc one storey up or down, with air above it.
    std::set<HexCoord> planSecondaryRoom(const std::set<HexCoord>& body, HexCoord2d::HexDirection direction,
                                         bool up);
    // The ladder in the column of the body floor's core, from the lower
    // room's first air level to the upper room's floor.
    std::set<HexCoord> planLadder(const std::set<HexCoord>& body, bool up);
    bool checkPlanValidity(const std::set<HexCoord>& forbidden, int32_t minHeight) const;
    // Up to four corridors from the second room; returns the seven floor
    // cells around each planned corridor's far end.
    std::set<HexCoord> planCorridors(const std::set<HexCoord>& secondaryFloor, const std::set<HexCoord>& forbidden,
                                     int32_t minHeight);
    bool checkCorridorValidity(const std::set<HexCoord>& cells, const std::set<HexCoord>& forbidden,
                               int32_t minHeight) const;

    const std::map<HexCoord, uint64_t>& getPlannedTiles() const { return plannedTiles; }
    uint64_t getRegionId() const { return regionId; }

private:
    int32_t roomRadius = 2; // radius of the room discs and distance from the position to the body's centre
    int32_t height = 4;     // levels of air above a floor; a storey is height + 1 levels
    uint64_t regionId = 0;  // region of the last connection built
    std::map<HexCoord, uint64_t> plannedTiles; // the current call's plan: cell -> tile type id
};
