/*
 * Passes the size on to HexTerrain and adds nothing else.
 */
#include "HexTerrainExposed.h"

HexTerrainExposed::HexTerrainExposed(int size) : HexTerrain(size) {}

HexTerrainExposed::~HexTerrainExposed() = default;
