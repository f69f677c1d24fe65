/*
 * Derives both the place and the frame of the sprite from the world and the current tick at each
 * draw, so no per-frame state has to be advanced. While a creature is followed, getCurrentPos()
 * refreshes drawPosition and basePosition for draw(), and update() keeps the anchor cell in step.
 * Either of them ends the following for good when ALIVE is no longer 1, and both points then keep
 * their last values.
 */
#include "graphics/effects/ImageAnimationVisualEffect.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "graphics/effects/VisualEffectPainter.h"
#include "graphics/view/HexDrawInterpolator.h"

#include <algorithm>
#include <iostream>

ImageAnimationVisualEffect::ImageAnimationVisualEffect(const WorldPoint& drawPosition, const WorldPoint& basePosition,
                                                       uint64_t spriteId, int32_t duration)
    : HexVisualEffect(duration), drawPosition(drawPosition), basePosition(basePosition), spriteId(spriteId),
      duration(duration), startTick(TickHandler::getInstance()->getTick()) {}

ImageAnimationVisualEffect::ImageAnimationVisualEffect(HexWorld* world, uint64_t creatureId, float zOffset,
                                                       uint64_t spriteId, int32_t duration)
    : HexVisualEffect(duration), world(world), creatureId(creatureId), followsCreature(true), zOffset(zOffset),
      spriteId(spriteId), duration(duration), startTick(TickHandler::getInstance()->getTick()) {
    if (world != nullptr) {
        setAnchorCoord(world->getCreature(creatureId)->getPos());
    } else {
        followsCreature = false;
    }
    drawPosition = getCurrentPos();
    basePosition = drawPosition;
}

WorldPoint ImageAnimationVisualEffect::getCurrentPos() {
    if (!followsCreature) {
        return drawPosition;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    // Tested before the position is read, so that a dead creature leaves the stored points
    // untouched.
    if (creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        followsCreature = false;
        return drawPosition;
    }
    const WorldPoint p =
        HexDrawInterpolator::calculateCreatureInterpPos(world->getTerrain(), creature, creature->getPos());
    // Only the sprite is raised; the height cut uses the unraised point. With p.z 2 and zOffset
    // 0.5 the sprite stands at 2.5, yet a drawHeight of 3 shows it and one of 2 hides it.
    drawPosition = {p.x, p.y, p.z + zOffset};
    basePosition = p;
    return drawPosition;
}

std::optional<HexCoord> ImageAnimationVisualEffect::update() {
    if (!followsCreature) {
        return std::nullopt;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        followsCreature = false;
        return std::nullopt;
    }
    if (creature->getPos() != getAnchorCoord()) {
        // The anchor changes before the cell is returned, so that the list the effect is re-filed
        // under agrees with its anchor.
        setAnchorCoord(creature->getPos());
        return creature->getPos();
    }
    return std::nullopt;
}

int32_t ImageAnimationVisualEffect::getFrameRow(int32_t rows) const {
    if (rows <= 0) {
        return 0;
    }
    // Whole ticks per frame, with the remainder going to the last row: 100 ticks over 8 rows give
    // 12 each, row 7 starts at tick 84 and min() holds it there.
    const uint32_t ticksPerFrame = static_cast<uint32_t>(duration) / static_cast<uint32_t>(rows);
    if (ticksPerFrame == 0) {
        std::cout << "Division by zero. ticks_per_frame is zero.\n";
        return 0;
    }
    // Unsigned subtraction survives a wrap of the tick count: a start at 4294967290 and a current
    // tick of 4 give 10.
    const uint32_t elapsed = TickHandler::getInstance()->getTick() - startTick;
    return static_cast<int32_t>(std::min<uint32_t>(elapsed / ticksPerFrame, static_cast<uint32_t>(rows - 1)));
}

void ImageAnimationVisualEffect::draw(VisualEffectPainter& painter, int32_t drawHeight) {
    // Must come before the cut, because this call also refreshes the basePosition compared below.
    const WorldPoint at = getCurrentPos();
    if (drawHeight <= basePosition.z) {
        return;
    }
    const int32_t rows = painter.getSpriteRows(spriteId);
    if (rows <= 0) {
        return;
    }
    painter.drawFacingSprite(at, spriteId, getFrameRow(rows));
}
