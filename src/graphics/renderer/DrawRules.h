// The rules of the frame that need no graphics context: how high the world
// is drawn above the controlled creature, which cells count as covered,
// which frame row an animated sheet or a walking creature shows, what a
// sprite's size is, which face of a tile a picked point lies on, and
// whether an effect is hidden under a roof. The renderer draws with them;
// tests check them on plain terrains.
//
// Threads: main thread (terrain and creatures are read without locks).
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/drawing/HexDraw.h"

#include <cstdint>

class HexCreature;
class HexTerrain;
class HexTile;

namespace DrawRules {

constexpr int TOP_LEVEL = 63;          // the highest level of a column
constexpr int LAST_SOLID_LEVEL = 31;   // undefined cells up to here are ground
constexpr int LAST_DIRT_LEVEL = 28;    // undefined cells up to here are drawn as dirt, above as ocean
constexpr double SHEET_PIXEL = 0.07142857142857142; // world units per sheet pixel (14 pixels a unit)
constexpr double TILE_SIZE = 1.7142857142857142;    // height of tile hexagons, borders and highlights

// Slot VALID of the type is 1: the tile library defines it.
bool isDefined(const HexTile& tile);
// A defined opaque tile, or an undefined one at level 31 or below.
bool isCovered(HexTerrain* terrain, const HexCoord& cell);

// The automatic draw height: 63 when nothing visible hangs over the
// creature's neighbourhood on the viewer's side, else two to five levels
// above the creature.
int getMaxDrawHeight(HexTerrain* terrain, const HexCoord& creatureCell, HexCoord2d::HexDirection direction);
// The hand-set draw height: levels above the creature, kept within 0..63.
int overrideDrawHeight(int32_t levels, int32_t creatureLevel);

// Frame height of a sheet in pixels: (image height - rows - 1) / rows; 0 without rows.
int frameHeight(int imageHeight, int rows);
// The world size of a sprite of that frame height.
double spriteSize(int frameHeight);
// The row an animated sheet shows: each row for 10 ticks, 0 for fewer than two rows.
uint32_t getItemAnimationStep(int rows, uint32_t tick);
// The row of a creature: 0 standing, 1 to 4 through the quarters of a step
// longer than three ticks.
uint32_t getCreatureAnimationStep(const HexCreature& creature, uint32_t tick);
// Current over maximum health, held to 0..1; 0 when the maximum is not
// positive, so that a creature without health draws an empty bar rather than
// an undefined one.
float lifeBarFraction(int32_t currentHealth, int32_t maxHealth);

// The face of the tile at cell on which the point lies: the top face when
// the point is no more than 0.1 below the top, else the side nearest its bearing.
HexFace::Face getMouseTileFace(const HexDraw::vec3d& point, const HexCoord& cell);
// A point on the cell's boundary between a point inside it and one outside,
// found by ten halvings.
HexDraw::vec3d getTileIntersection(HexDraw::vec3d inside, HexDraw::vec3d outside, const HexCoord& cell);

// Whether a visible opaque tile lies on the line of sight from the cell
// towards the viewer, below the draw height: the effects there are not drawn.
bool isEffectHidden(HexTerrain* terrain, const HexCoord& source, HexCoord2d::HexDirection viewDirection,
                    int drawHeight);

} // namespace DrawRules
