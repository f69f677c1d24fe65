// A text standing at a point for its duration (a chat line over a creature).
// It is drawn whatever the cut of the view.
//
// Threads: main thread only.
#pragma once

#include "graphics/effects/HexVisualEffect.h"
#include "graphics/effects/VisualEffectPainter.h"
#include "graphics/view/WorldPoint.h"

#include <string>

class TextVisualEffect : public HexVisualEffect {
public:
    TextVisualEffect(const WorldPoint& position, const std::string& text, const VisualEffectPainter::Colour& colour,
                     int32_t duration);

    void draw(VisualEffectPainter& painter, int32_t drawHeight) override;

private:
    WorldPoint position;
    std::string text;
    VisualEffectPainter::Colour colour;
    uint32_t startTick = 0;
};
