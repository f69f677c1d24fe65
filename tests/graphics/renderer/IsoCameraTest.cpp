// The isometric mapping of the renderer: the view direction of each camera
// angle, the squeeze of the ground plane, the height shift along the view
// direction, its inverse, and the frame column of a facing.
#include "graphics/renderer/IsoCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double K = 0.989743318610787;

// Where a world point lands on the screen once the world camera has turned
// the plane by the angle.
HexDraw::vec2d onScreen(const IsoCamera& camera, const HexDraw::vec3d& point) {
    const HexDraw::vec2d iso = camera.toIsoXYZ(point);
    const double radians = camera.angle * 3.14159265358979323846 / 180.0;
    return {iso.x * std::cos(radians) - iso.y * std::sin(radians), iso.x * std::sin(radians) + iso.y * std::cos(radians)};
}

TEST(IsoCameraTest, EachCameraAngleLooksAlongItsViewDirection) {
    const std::pair<float, int> table[] = {{0, 2}, {60, 1}, {120, 0}, {180, 5}, {240, 4}, {300, 3}, {59, 2}, {359, 3}};
    for (const auto& [angle, direction] : table) {
        EXPECT_EQ(IsoCamera::fromAngle(angle).viewDirection, direction) << angle;
    }
}

TEST(IsoCameraTest, AtAngleZeroTheGroundIsOnlySqueezedVertically) {
    const IsoCamera camera = IsoCamera::fromAngle(0);
    const HexDraw::vec2d p = camera.toIsoXY({3.0, -2.0});
    EXPECT_NEAR(p.x, 3.0, 1e-12);
    EXPECT_NEAR(p.y, -2.0 * K, 1e-12);
    EXPECT_NEAR(camera.heightVector.x, 0.0, 1e-9);
    EXPECT_NEAR(camera.heightVector.y, std::sqrt(3.0) * K, 1e-6);
}

TEST(IsoCameraTest, ALevelIsFourSeventhsUpAndThreeLevelsEqualOneStepBack) {
    for (float angle : {0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f}) {
        const IsoCamera camera = IsoCamera::fromAngle(angle);
        const HexDraw::vec2d base = onScreen(camera, {1.5, 2.0, 4.0});
        const HexDraw::vec2d raised = onScreen(camera, {1.5, 2.0, 5.0});
        EXPECT_NEAR(raised.x - base.x, 0.0, 1e-6) << angle;
        EXPECT_NEAR(raised.y - base.y, 4.0 / 7.0, 1e-6) << angle;
        // The view direction points straight up the screen.
        const std::array<float, 2> step = HexCoord2d::HexCoord2dFromDirection(camera.viewDirection).toXY();
        const HexDraw::vec2d ahead = onScreen(camera, {step[0], step[1], 0.0});
        EXPECT_NEAR(ahead.x, 0.0, 1e-6) << angle;
        EXPECT_NEAR(ahead.y, 12.0 / 7.0, 1e-6) << angle;
        // A cell one step further along the view and three levels lower lands on the same point.
        const HexCoord cell(10, 7, 9);
        const HexCoord behind = cell + HexCoord(HexCoord2d::HexCoord2dFromDirection(camera.viewDirection)) -
                                HexCoord(0, 0, 3);
        const std::array<float, 3> a = cell.toXYZ();
        const std::array<float, 3> b = behind.toXYZ();
        const HexDraw::vec2d pa = camera.toIsoXYZ({a[0], a[1], a[2]});
        const HexDraw::vec2d pb = camera.toIsoXYZ({b[0], b[1], b[2]});
        EXPECT_NEAR(pa.x, pb.x, 1e-5) << angle;
        EXPECT_NEAR(pa.y, pb.y, 1e-5) << angle;
    }
}

TEST(IsoCameraTest, TheInverseMappingGivesTheGroundPointBack) {
    for (float angle : {0.0f, 60.0f, 240.0f}) {
        const IsoCamera camera = IsoCamera::fromAngle(angle);
        const HexDraw::vec2d screen = camera.toIsoXYZ({4.25, -7.5, 3.0});
        const HexDraw::vec2d ground = camera.fromIsoXYZ(screen, 3.0f);
        EXPECT_NEAR(ground.x, 4.25, 1e-5) << angle;
        EXPECT_NEAR(ground.y, -7.5, 1e-5) << angle;
    }
}

TEST(IsoCameraTest, AFacingShowsTheColumnTurnedWithTheCamera) {
    EXPECT_EQ(IsoCamera::fromAngle(0).frameColumn(0), 1);
    EXPECT_EQ(IsoCamera::fromAngle(60).frameColumn(0), 2);
    EXPECT_EQ(IsoCamera::fromAngle(300).frameColumn(5), 5);
    EXPECT_EQ(IsoCamera::fromAngle(0).frameColumn(-1), 0) << "a facing out of range still gives a column";
}

} // namespace
