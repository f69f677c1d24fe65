// An animated sprite played once at a point, or on a creature that it
// follows while the creature lives. The frames are the rows of the sheet's
// first column, played top to bottom over the effect's duration; the last
// stays until the effect ends. A following animation re-anchors itself to
// the creature's cell and, once the creature is found dead, stays where the
// creature was last drawn.
//
// Threads: main thread only.
#pragma once

#include "graphics/effects/HexVisualEffect.h"
#include "graphics/view/WorldPoint.h"

#include <cstdint>

class HexWorld;

class ImageAnimationVisualEffect : public HexVisualEffect {
public:
    // At a point: drawn at drawPosition, cut by the height of basePosition.
    ImageAnimationVisualEffect(const WorldPoint& drawPosition, const WorldPoint& basePosition, uint64_t spriteId,
                               int32_t duration);
    // On a creature: anchored at its cell, drawn zOffset above its drawn position.
    ImageAnimationVisualEffect(HexWorld* world, uint64_t creatureId, float zOffset, uint64_t spriteId,
                               int32_t duration);

    void draw(VisualEffectPainter& painter, int32_t drawHeight) override;
    std::optional<HexCoord> update() override;

    // The draw position, refreshed from the creature while following it.
    WorldPoint getCurrentPos();
    // The frame row shown at the current tick on a sheet of that many rows.
    int32_t getFrameRow(int32_t rows) const;
    bool isFollowingCreature() const { return followsCreature; }

private:
    HexWorld* world = nullptr;  // null for an animation at a point; not owned
    uint64_t creatureId = 0;    // 0 for an animation at a point
    bool followsCreature = false;
    float zOffset = 0.0f;       // height units above the creature's drawn position
    WorldPoint drawPosition;    // where the sprite is drawn
    WorldPoint basePosition;    // the reference for the height cut
    uint64_t spriteId = 0;
    int32_t duration = 0;       // ticks
    uint32_t startTick = 0;
};
