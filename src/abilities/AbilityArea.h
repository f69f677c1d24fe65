// Where the cells of an ability's pattern lie in the world. Patterns are
// written for a user facing direction 2; for any other facing d each column
// offset is turned by 2 - d sixth-turns, so an offset that points along
// direction 2 always points the way the user faces.
#pragma once

#include "geometry/HexCoord.h"

#include <vector>

class HexCreature;

namespace AbilityArea {

// The anchor plus the offset turned for the direction, at the anchor's height.
HexCoord placeOffset(const HexCoord& anchor, const HexCoord2d& offset, int32_t direction);

// The cell a creature's area is centred on: where its running step ends while
// it walks (effective MOVE_STATE 1), else where it stands.
HexCoord getAreaCentre(const HexCreature* creature);

// The cells of a pattern around the creature, turned for its effective
// ORIENTATION, in pattern order.
std::vector<HexCoord> getFacingCells(const HexCreature* creature, const std::vector<HexCoord2d>& offsets);

} // namespace AbilityArea

#include <string>

namespace AbilityArea {

// A TILE value "q,r" of a definition: two integers split at the comma, each
// piece trimmed; not exactly two pieces throws "Error. Wrong number of
// parameters for TILE.", a piece without a number the conversion's error.
HexCoord2d readTileOffset(const std::string& value);

} // namespace AbilityArea
