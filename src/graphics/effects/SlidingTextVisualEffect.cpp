/*
 * Computes the text's height afresh from the start tick at each draw, so the rise needs no update
 * per tick. The push from newer texts is a separate term, which leaves the speed and the start
 * untouched.
 */
#include "graphics/effects/SlidingTextVisualEffect.h"

#include "TickHandler.h"

SlidingTextVisualEffect::SlidingTextVisualEffect(const WorldPoint& startPosition, const WorldPoint& basePosition,
                                                 const std::string& text, const VisualEffectPainter::Colour& colour,
                                                 int32_t speed, int32_t duration)
    : HexVisualEffect(duration), startPosition(startPosition), basePosition(basePosition), text(text), colour(colour),
      speed(speed), startTick(TickHandler::getInstance()->getTick()) {}

float SlidingTextVisualEffect::getCurrentTextZ(uint32_t tick, float fraction) const {
    // Signed: a frame a tick behind the text's start does not wrap.
    const auto elapsed = static_cast<float>(static_cast<int32_t>(tick - startTick));
    // With speed 5, 30 ticks and a fraction of 0.5, risen is 152.5 and the rise 0.1525; a start at
    // 1 pushed up by 0.25 then gives 1.4025.
    const float risen = static_cast<float>(speed) * (elapsed + fraction);
    const auto rise = static_cast<float>(risen * 0.001);
    return static_cast<float>(static_cast<double>(pushUp) + startPosition.z + rise);
}

float SlidingTextVisualEffect::getCurrentTextZ() const {
    const TickHandler* ticks = TickHandler::getInstance();
    return getCurrentTextZ(ticks->getTick(), ticks->getFractionalTick());
}

void SlidingTextVisualEffect::draw(VisualEffectPainter& painter, int32_t drawHeight) {
    // Compares the fixed base, not the risen height, so a text does not vanish by climbing past
    // the cut.
    if (drawHeight <= basePosition.z) {
        return;
    }
    painter.drawText({startPosition.x, startPosition.y, getCurrentTextZ()}, text, colour);
}
