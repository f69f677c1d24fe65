// The mouse ray: the two world points under a window position at the near
// and the far end of the view, and where that ray crosses a level. The
// renderer reads the model-view and projection matrices and the viewport of
// its frame (column-major, as the graphics library keeps them) and hands them
// in, so the unprojection itself is plain arithmetic.
//
// Threads: main thread.
#pragma once

#include "graphics/view/WorldPoint.h"

#include <array>

class HexCast {
public:
    HexCast() = default;
    virtual ~HexCast() = default;

    // Sets the near point (depth 0) and far point (depth 1) under the window
    // position (x, y), origin at the window's bottom left. With a singular
    // matrix product the points stay as they were and the answer is false.
    bool setWindowPos(float x, float y, const std::array<double, 16>& modelView,
                      const std::array<double, 16>& projection, const std::array<int, 4>& viewport);
    // Sets the two points directly.
    void setRay(const WorldPoint& nearPoint, const WorldPoint& farPoint);

    // The point where the ray crosses the height level - 1, the floor of the
    // cells at that level. A ray parallel to the levels has no such point:
    // its coordinates are then not finite.
    WorldPoint findCastAtHeight(int level) const;

    const WorldPoint& getNearPoint() const { return nearPoint; }
    const WorldPoint& getFarPoint() const { return farPoint; }

private:
    WorldPoint nearPoint; // under the window position at depth 0
    WorldPoint farPoint;  // under the window position at depth 1
};
