#include "cities/HexCathedralGenerator.h"

std::vector<std::set<HexCoord>> HexCathedralGenerator::generateDungeon(std::vector<std::set<HexCoord>> /*exitAreas*/,
                                                                       int32_t /*minHeight*/) {
    (void)world;
    (void)regionTracker;
    return {};
}
