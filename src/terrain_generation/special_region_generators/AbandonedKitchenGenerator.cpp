/*
 * Passes the cauldron as the fixed piece and four others to draw two to four from; furnish adds no
 * spawner cells.
 */
#include "terrain_generation/special_region_generators/AbandonedKitchenGenerator.h"

void AbandonedKitchenGenerator::placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start) {
    placeChosenPieces(shape, start, {"cauldron"}, {"crate", "furnace", "table", "workbench"}, 2, 4);
}

void AbandonedKitchenGenerator::furnish(const std::set<HexCoord>& shape, const HexCoord& start,
                                    std::vector<HexCoord>& /*spawnerCells*/) {
    placeFurniture(shape, start);
}
