// Room shapes for the world generators: sets of cells at one level, made as
// discs of a radius around centres that walk along a line, either column by
// column in a direction or along an angle in world units; and the test of a
// shape against the terrain's bounds. Pure functions, no random draws.
#pragma once

#include "geometry/HexCoord.h"

#include <set>

class HexTerrain;

namespace HexRoomGenerator {

// length centres from start, one column apart in the direction, each with
// the disc of the radius around it; empty for a length of 0 or less.
std::set<HexCoord> generateRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction, int radius,
                                     int length);
// 2·length centres from start towards the point length world units away
// along the angle (radians), stopping one step short of it, each with the
// disc of the radius; empty for a length of 0 or less.
std::set<HexCoord> generateRoomShape(const HexCoord& start, double angle, int radius, int length);
// Every cell on the grid at a level 0..63; an empty set is in bounds.
bool isAreaInBounds(const std::set<HexCoord>& area, HexTerrain* terrain);

} // namespace HexRoomGenerator
