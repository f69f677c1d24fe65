// What the item windows share about one hexagonal item slot: which sprite an
// item shows (a tile's picture for items that stand for a tile), which frame
// row of an animated sheet is up at a game tick, which slot the pointer is on
// (inside a 30 px circle around the slot centre, not the hexagon), and the
// thin GL drawing of the outline, the picture and the stack count. The
// container window, the inventory panel and the craft window's recipe icons
// draw through these, so an item looks the same in all of them.
//
// The computations are pure; the drawing needs the GL context current on the
// main thread and leaves the matrix stack as it found it.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <cstdint>
#include <functional>
#include <vector>

class DebugSpriteDrawer;
class HexWorld;

namespace ItemSlotDrawing {

inline constexpr double SLOT_RADIUS = 30; // circumradius of a slot hexagon, pixels
inline constexpr double SQRT3 = 1.7320508075688772;
inline constexpr float OUTLINE_GREY = 14.0f / 255.0f;

// The sprite of a placed item: its tile type's graphics when it stands for a
// tile (0 draws nothing, without falling back), else its own graphics.
uint64_t itemSpriteId(HexWorld* world, uint64_t itemId);
// The same rule for an item type, as recipes show them.
uint64_t itemTypeSpriteId(uint64_t itemTypeId);
// The frame row of a sheet of `rows` rows at a game tick: each row shows for
// 10 ticks; sheets of fewer than 2 rows stand still.
uint32_t animationStep(int32_t rows, uint32_t tick);
// The last slot whose centre lies less than 30 px from the point (squared
// distance compared in single precision below 900), -1 for none.
int32_t findHoveredSlot(const std::vector<HexDraw::vec2d>& centres, int32_t x, int32_t y);

// Where the slots find the sheet of a sprite id: the process-wide sprite
// sheets unless set; an empty source restores it. Tests that draw point it
// at sheets of their own, whose textures live in their own context.
using SheetSource = std::function<DebugSpriteDrawer*(uint64_t spriteId)>;
void setSheetSource(SheetSource source);

// The unit flat-top hexagon as a line strip in the current transform and colour.
void drawHexagon();
// The sprite's frame for the current game tick on the unit hexagon, in the
// current transform; nothing for sprite 0.
void drawSpriteOnHexagon(uint64_t spriteId, bool animated);
// A stack count right-aligned at (x, y), white with the black outline; nothing below 2.
void drawStackCount(int32_t count, double x, double y);

} // namespace ItemSlotDrawing
