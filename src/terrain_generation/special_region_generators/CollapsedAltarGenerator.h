// A collapsed altar in the deep caves: a short corridor choked with boulders
// leading to a disc-shaped cave room with an altar at its centre and a few
// boulders, bushes and crates strewn about. It lays no floor and builds no
// walls: the rock above the natural floor is hollowed out. Its shape test is
// stricter than the abandoned rooms': only the corridor may touch the calling
// cave, and no cell nor same-level neighbour may belong to another region.
// A dead end: the exit area is always empty. Main thread, world generation.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRoomGenerator.h"

#include <string>
#include <utility>
#include <vector>

class CollapsedAltarGenerator : public SpecialRoomGenerator {
public:
    CollapsedAltarGenerator(HexWorld* world, HexRegionTracker* regionTracker);

    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;

    // ---- The steps, public for the tests.
    // The discs of corridorRadius around the first corridorLength columns from
    // the start along the direction, at the start's level and height above.
    std::set<HexCoord> createCorridorShape(const HexCoord& start, HexCoord2d::HexDirection direction) const;
    bool checkShapeIntersections(const std::set<HexCoord>& whole, const std::set<HexCoord>& room,
                                 const std::set<HexCoord>& forbidden, int32_t minHeight) const;
    // Air into every cell above the lowest level; the natural floor stays.
    void buildRoom(const std::set<HexCoord>& whole);
    // One draw over the boulder kinds by weight; a draw of the full total
    // takes the last kind.
    uint64_t getRandomBoulderTileId() const;
    // A boulder on every corridor cell outside the room one level above the floor.
    void blockCorridorWithBoulders(const std::set<HexCoord>& corridor, const std::set<HexCoord>& room);
    // The altar on the first cell of the floor's core; returns that cell.
    HexCoord placeAltar(const std::set<HexCoord>& room);
    void placeRoomDecorations(const std::set<HexCoord>& room, const HexCoord& altar);

    const std::vector<std::pair<std::string, double>>& getBoulderTiles() const { return boulderTiles; }

protected:
    void furnish(const std::set<HexCoord>&, const HexCoord&, std::vector<HexCoord>&) override {}
    std::string biomeName() const override { return "collapsed_altar"; }

private:
    int32_t corridorRadius = 1; // columns of the corridor's discs
    int32_t corridorLength = 3; // corridor steps before the room
    std::vector<std::pair<std::string, double>> boulderTiles; // tile type name, weight
};
