// A text rising from a point at a steady speed for its duration (damage,
// experience, the text effects of the definitions). Newer texts of the same
// cell push older ones up (pushUpText) so that they do not overlap; a pushed
// text keeps rising at its own speed from its new height.
//
// Threads: main thread only.
#pragma once

#include "graphics/effects/HexVisualEffect.h"
#include "graphics/effects/VisualEffectPainter.h"
#include "graphics/view/WorldPoint.h"

#include <string>

class SlidingTextVisualEffect : public HexVisualEffect {
public:
    // speed: the text rises speed * 0.001 height units per tick.
    SlidingTextVisualEffect(const WorldPoint& startPosition, const WorldPoint& basePosition, const std::string& text,
                            const VisualEffectPainter::Colour& colour, int32_t speed, int32_t duration);

    void draw(VisualEffectPainter& painter, int32_t drawHeight) override;

    // The text's height at the given tick and fraction / now.
    float getCurrentTextZ(uint32_t tick, float fraction) const;
    float getCurrentTextZ() const;
    // Adds to the lasting extra height.
    void pushUpText(float height) { pushUp += height; }

    const std::string& getText() const { return text; }
    const VisualEffectPainter::Colour& getColour() const { return colour; }
    const WorldPoint& getStartPosition() const { return startPosition; }
    const WorldPoint& getBasePosition() const { return basePosition; }

private:
    WorldPoint startPosition; // where the text starts rising
    WorldPoint basePosition;  // the reference for the height cut
    std::string text;
    VisualEffectPainter::Colour colour;
    int32_t speed = 0;        // thousandths of a height unit per tick
    uint32_t startTick = 0;
    float pushUp = 0.0f;      // extra height from newer texts
};
