/*
 * Hands its duration to the base class and draws the same text at the same point each time, so
 * nothing here changes after construction.
 */
#include "graphics/effects/TextVisualEffect.h"

#include "TickHandler.h"

TextVisualEffect::TextVisualEffect(const WorldPoint& position, const std::string& text,
                                   const VisualEffectPainter::Colour& colour, int32_t duration)
    : HexVisualEffect(duration), position(position), text(text), colour(colour),
      startTick(TickHandler::getInstance()->getTick()) {}

void TextVisualEffect::draw(VisualEffectPainter& painter, int32_t /*drawHeight*/) {
    painter.drawText(position, text, colour);
}
