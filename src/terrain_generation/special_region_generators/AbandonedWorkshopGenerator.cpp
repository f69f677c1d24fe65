/*
 * Passes no fixed piece, only six kinds to draw three to five from, so no single piece is
 * guaranteed; furnish adds no spawner cells.
 */
#include "terrain_generation/special_region_generators/AbandonedWorkshopGenerator.h"

void AbandonedWorkshopGenerator::placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start) {
    placeChosenPieces(shape, start, {}, {"copper_anvil", "crate", "furnace", "stone_anvil", "table", "workbench"}, 3,
                      5);
}

void AbandonedWorkshopGenerator::furnish(const std::set<HexCoord>& shape, const HexCoord& start,
                                    std::vector<HexCoord>& /*spawnerCells*/) {
    placeFurniture(shape, start);
}
