#include "graphics/renderer/IsoCamera.h"

#include <cmath>

IsoCamera IsoCamera::fromAngle(float angle) {
    IsoCamera camera;
    camera.angle = angle;
    camera.viewDirection = viewDirectionOf(angle);
    const double radians = static_cast<double>(angle) * 0.017453292519943295;
    const double s = std::sin(static_cast<float>(radians));
    const double c = std::cos(static_cast<float>(radians));
    camera.rotation = {s, c, -c, s};
    const std::array<float, 2> step = HexCoord2d::HexCoord2dFromDirection(camera.viewDirection).toXY();
    const std::array<float, 2> origin = HexCoord2d(0, 0).toXY();
    camera.heightVector = camera.toIsoXY({step[0], step[1]}) - camera.toIsoXY({origin[0], origin[1]});
    return camera;
}

HexCoord2d::HexDirection IsoCamera::viewDirectionOf(float angle) {
    const int turns = static_cast<int>(angle * 0.016666668f);
    // Angles arrive as 0..359 degrees; the modulo keeps any other in 0..5.
    return static_cast<HexCoord2d::HexDirection>((((8 - turns) % 6) + 6) % 6);
}

int IsoCamera::turnsOf(float angle) {
    return static_cast<int>(angle * 0.016666668f);
}

HexDraw::vec2d IsoCamera::toIsoXY(const HexDraw::vec2d& ground) const {
    const double s = rotation[0];
    const double c = rotation[1];
    const double u = s * ground.x + c * ground.y;
    const double v = -c * ground.x + s * ground.y;
    return {SQUEEZE * s * u - c * v, SQUEEZE * c * u + s * v};
}

HexDraw::vec2d IsoCamera::toIsoXYZ(const HexDraw::vec3d& point) const {
    return toIsoXY({point.x, point.y}) + heightVector * (point.z * THIRD);
}

HexDraw::vec2d IsoCamera::fromIsoXY(const HexDraw::vec2d& screen) const {
    const double s = rotation[0];
    const double c = rotation[1];
    const double u = s * screen.x + c * screen.y;
    const double v = -c * screen.x + s * screen.y;
    return {s * UNSQUEEZE * u - c * v, c * UNSQUEEZE * u + s * v};
}

HexDraw::vec2d IsoCamera::fromIsoXYZ(const HexDraw::vec2d& screen, float z) const {
    return fromIsoXY(screen - heightVector * (static_cast<double>(z) * THIRD));
}

int IsoCamera::frameColumn(int facing) const {
    return (((facing + turnsOf(angle) + 1) % 6) + 6) % 6;
}
