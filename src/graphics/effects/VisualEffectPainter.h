// What a visual effect needs of the renderer to draw itself: the number of
// frame rows of a sprite sheet, a sprite frame drawn at a world point, and
// an outlined text. The renderer implements it over its isometric drawer,
// sprite sheets and text drawer, and keeps the matrix state as it found it
// around every call. The effects decide what to draw and when (their frame
// row, their point, their height cut), so they need no graphics context and
// their choices can be checked with a painter that only records.
#pragma once

#include "graphics/view/WorldPoint.h"

#include <array>
#include <cstdint>
#include <string>

class VisualEffectPainter {
public:
    using Colour = std::array<float, 3>; // red, green, blue, 0 to 1

    virtual ~VisualEffectPainter() = default;

    // Frame rows of the sprite's sheet (the sheet drawn in its place for an
    // unknown id); 0 when there is none.
    virtual int32_t getSpriteRows(uint64_t spriteId) = 0;
    // Frame (column 0, row) standing at the point, turned to face the camera
    // and lifted by the sheet's bottom offset.
    virtual void drawFacingSprite(const WorldPoint& at, uint64_t spriteId, int32_t row) = 0;
    // Frame (column 0, row) at the point, turned by rotation degrees about the
    // vertical axis.
    virtual void drawTurnedSprite(const WorldPoint& at, float rotation, uint64_t spriteId, int32_t row) = 0;
    // An outlined text at the point, facing the camera.
    virtual void drawText(const WorldPoint& at, const std::string& text, const Colour& colour) = 0;
};
