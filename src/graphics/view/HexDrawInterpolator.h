// Where a creature is drawn between ticks, and which creature's drawn figure
// lies under the mouse. The simulation moves creatures a whole cell per step
// in 10 ms ticks; the window draws at its own rate, so a stepping creature
// glides from its step's start cell to its target cell: it rises to a higher
// level in the first half of the step and sinks to a lower one in the second.
// The camera, the creature drawing, the visual effects and the selection of
// the creature under the mouse all use the same rule.
//
// Threads: main thread (creatures are read without locks).
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/view/WorldPoint.h"

#include <array>
#include <cstdint>

class HexCreature;
class HexTerrain;
class HexWorld;

namespace HexDrawInterpolator {

// The drawn position of a creature standing at cell, for the given tick and
// fraction of a tick. A creature that is dead or not stepping is drawn at the
// cell. Past the step's end the glide extrapolates beyond the target; a tick
// before the step's start counts as its start and a step without duration as
// finished, so no tick read out of step throws a figure across the world.
// The terrain is not read.
WorldPoint calculateCreatureInterpPos(const HexTerrain* terrain, const HexCreature* creature, const HexCoord& cell,
                                      uint32_t tick, float fraction);
// The same for the current tick and fraction.
WorldPoint calculateCreatureInterpPos(const HexTerrain* terrain, const HexCreature* creature, const HexCoord& cell);

// The part of a step done at a tick and fraction: 0 at its start tick, 1 at
// its end tick, beyond 1 afterwards (see above for the guards).
float stepFraction(uint32_t startTick, uint32_t endTick, uint32_t tick, float fraction);

// The creature whose drawn figure covers the mouse's world point, searched on
// the mouse cell's column and its six neighbours; the nearest drawn position
// wins, the first found on a tie. 0 when none.
uint64_t findCreatureUnderMouse(HexWorld* world, const HexCoord& mouseCell, const std::array<float, 3>& mousePoint);
// The same for a given tick and fraction.
uint64_t findCreatureUnderMouse(HexWorld* world, const HexCoord& mouseCell, const std::array<float, 3>& mousePoint,
                                uint32_t tick, float fraction);

// The creature the pointer picks on the renderer's cell, face and point: on
// a visible cell's top face, the figure covering the point, or else, when
// the cell holds a tile that creatures walk through (flowers, a cobweb, a
// young crop), the figure standing one level lower, whose top the tile's
// hides; 0 on any other face. The selection of the creature under the
// pointer and the clicks that act on it at once use this one rule.
uint64_t findPickedCreature(HexWorld* world, const HexCoord& cell, HexFace::Face face,
                            const std::array<float, 3>& point);

} // namespace HexDrawInterpolator
