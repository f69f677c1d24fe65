// A sprite flying in a straight line from one point to another over its
// duration, turned along its flight. Its frames are spread evenly over the
// flight; it re-anchors itself to the cell it is crossing.
//
// Threads: main thread only.
#pragma once

#include "graphics/effects/HexVisualEffect.h"
#include "graphics/view/WorldPoint.h"

#include <cstdint>

class ProjectileVisualEffect : public HexVisualEffect {
public:
    // The longest flight, in ticks: the duration comes from the server's
    // start and end ticks, and a flight of months would never end (a real
    // one takes a few hundred ticks). A longer one is flown in this time.
    static constexpr int32_t MAX_DURATION_TICKS = 3000;

    ProjectileVisualEffect(const WorldPoint& startPosition, const WorldPoint& targetPosition, uint64_t spriteId,
                           int32_t duration);

    void draw(VisualEffectPainter& painter, int32_t drawHeight) override;
    std::optional<HexCoord> update() override;

    // The point at the given tick and fraction; the target for a flight
    // without duration. Not clamped: past the end it flies on.
    WorldPoint getPosition(uint32_t tick, float fraction) const;
    WorldPoint getPosition() const;
    // Degrees about the vertical axis, fixed at construction.
    float getRotation() const { return rotation; }
    // The frame row at the given tick on a sheet of that many rows.
    int32_t getFrameRow(int32_t rows, uint32_t tick) const;

private:
    WorldPoint startPosition;
    WorldPoint targetPosition;
    float rotation = 0.0f; // degrees
    uint64_t spriteId = 0;
    int32_t duration = 0;  // ticks of the whole flight
    uint32_t startTick = 0;
};
