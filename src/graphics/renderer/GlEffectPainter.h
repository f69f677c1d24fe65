// The painter the visual effects draw themselves with inside a frame: their
// sprites and texts placed by the renderer's isometric mapping, sprites
// from the loaded sheets (14 sheet pixels to a unit) and texts through the
// world text drawer. Made by the renderer for the effects of one cell; it
// keeps the matrices as it found them around every call.
//
// Threads: main thread, with the window's GL context current.
#pragma once

#include "graphics/effects/VisualEffectPainter.h"

class DebugDraw;

class GlEffectPainter : public VisualEffectPainter {
public:
    explicit GlEffectPainter(const DebugDraw& renderer) : renderer(renderer) {}

    int32_t getSpriteRows(uint64_t spriteId) override;
    void drawFacingSprite(const WorldPoint& at, uint64_t spriteId, int32_t row) override;
    void drawTurnedSprite(const WorldPoint& at, float rotation, uint64_t spriteId, int32_t row) override;
    void drawText(const WorldPoint& at, const std::string& text, const Colour& colour) override;

private:
    const DebugDraw& renderer;
};
