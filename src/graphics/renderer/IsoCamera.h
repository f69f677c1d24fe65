// The mapping from world points to the screen plane of the renderer for one
// camera angle: the ground plane is split along the camera's ground
// direction, squeezed vertically by 4·sqrt(3)/7 and height is drawn as a
// shift along the view direction, a third of the view step per level. The
// world camera then turns the whole plane by the angle, so that the view
// direction points up the screen. Every drawing step places its sprite with
// toIsoXYZ; mouse picking and the view borders go back with fromIsoXYZ.
//
// Plain arithmetic, no graphics calls; any thread.
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/drawing/HexDraw.h"

#include <array>

struct IsoCamera {
    static constexpr double SQUEEZE = 0.989743318610787;    // 4·sqrt(3) / 7
    static constexpr double UNSQUEEZE = 1.0103629710818451; // 7 / (4·sqrt(3))
    static constexpr double THIRD = 0.3333333333333333;     // one level is a third of the height vector

    float angle = 0.0f;                                            // degrees
    HexCoord2d::HexDirection viewDirection = HexCoord2d::DIRECTION_2; // points up the screen
    std::array<double, 4> rotation{0.0, 1.0, -1.0, 0.0};          // s, c, -c, s of the angle (single-precision sine and cosine)
    HexDraw::vec2d heightVector{0.0, 1.7142857142857142};        // screen shift of three levels

    // The camera of an angle in degrees.
    static IsoCamera fromAngle(float angle);
    // (8 - whole sixties of the angle) mod 6, in single precision with truncation.
    static HexCoord2d::HexDirection viewDirectionOf(float angle);
    // Whole 60-degree turns of the angle, as the frame columns count them.
    static int turnsOf(float angle);

    HexDraw::vec2d toIsoXY(const HexDraw::vec2d& ground) const;
    HexDraw::vec2d toIsoXYZ(const HexDraw::vec3d& point) const;
    HexDraw::vec2d fromIsoXY(const HexDraw::vec2d& screen) const;
    // The ground point of a screen-plane point known to lie at height z.
    HexDraw::vec2d fromIsoXYZ(const HexDraw::vec2d& screen, float z) const;

    // The frame column of a sprite facing a world direction: 0 faces down
    // the screen, then counter-clockwise on the screen.
    int frameColumn(int facing) const;
};
