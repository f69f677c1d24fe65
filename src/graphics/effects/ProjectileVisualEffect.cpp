#include "graphics/effects/ProjectileVisualEffect.h"

#include "TickHandler.h"
#include "graphics/effects/VisualEffectPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
int32_t boundedDuration(int32_t duration) { return std::min(duration, ProjectileVisualEffect::MAX_DURATION_TICKS); }
} // namespace

ProjectileVisualEffect::ProjectileVisualEffect(const WorldPoint& startPosition, const WorldPoint& targetPosition,
                                               uint64_t spriteId, int32_t duration)
    : HexVisualEffect(boundedDuration(duration)), startPosition(startPosition), targetPosition(targetPosition),
      spriteId(spriteId), duration(boundedDuration(duration)), startTick(TickHandler::getInstance()->getTick()) {
    const float radians = std::atan2(static_cast<float>(targetPosition.y - startPosition.y),
                                     static_cast<float>(targetPosition.x - startPosition.x));
    // The sprite points up its sheet: a flight along +x is a quarter turn clockwise.
    rotation = static_cast<float>(radians * 180.0f * (1.0 / std::numbers::pi) - 90.0);
}

WorldPoint ProjectileVisualEffect::getPosition(uint32_t tick, float fraction) const {
    if (duration <= 0) {
        return targetPosition;
    }
    // A signed difference: a frame drawn a tick before the flight's start
    // stays near its start instead of wrapping to the far end of the world.
    const auto elapsed = static_cast<float>(static_cast<int32_t>(tick - startTick));
    const float t = (elapsed + fraction) / static_cast<float>(duration);
    // start + t * (target - start): a coordinate that does not change along
    // the flight stays exact, so the height cut never flickers on a level shot.
    return {startPosition.x + t * (targetPosition.x - startPosition.x),
            startPosition.y + t * (targetPosition.y - startPosition.y),
            startPosition.z + t * (targetPosition.z - startPosition.z)};
}

WorldPoint ProjectileVisualEffect::getPosition() const {
    const TickHandler* ticks = TickHandler::getInstance();
    return getPosition(ticks->getTick(), ticks->getFractionalTick());
}

std::optional<HexCoord> ProjectileVisualEffect::update() {
    const HexCoord cell = HexCoord::fromXYZ(getPosition().toFloats());
    if (cell != getAnchorCoord()) {
        setAnchorCoord(cell);
        return cell;
    }
    return std::nullopt;
}

int32_t ProjectileVisualEffect::getFrameRow(int32_t rows, uint32_t tick) const {
    if (rows <= 0) {
        return 0;
    }
    if (duration <= 0) {
        return rows - 1;
    }
    const int64_t elapsed = std::max<int64_t>(0, static_cast<int32_t>(tick - startTick));
    return static_cast<int32_t>(std::min<int64_t>(elapsed * rows / duration, rows - 1));
}

void ProjectileVisualEffect::draw(VisualEffectPainter& painter, int32_t drawHeight) {
    const WorldPoint at = getPosition();
    if (drawHeight <= at.z) {
        return;
    }
    const int32_t rows = painter.getSpriteRows(spriteId);
    if (rows <= 0) {
        return;
    }
    painter.drawTurnedSprite(at, rotation, spriteId, getFrameRow(rows, TickHandler::getInstance()->getTick()));
}
