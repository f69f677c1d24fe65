// The battle list drawn under a display and read back: each entry's life bar
// (a black frame with a one-pixel green bar as long as the health fraction)
// and the red outline of the target's entry; and pointing, which reads the
// rows of the frame last drawn when the list changed after it.
#include "HudFixture.h"

#include "graphics/GlTestContext.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"

namespace hud_test {
namespace {

class DebugInterfaceCreatureMenuRenderTest : public HudFixture {
protected:
    // The interface's battle list, placed where the tests read it.
    DebugInterfaceCreatureMenu* battleList() {
        DebugInterfaceCreatureMenu* battle = nullptr;
        for (auto& menu : interface->getMenus()) {
            if (auto* found = dynamic_cast<DebugInterfaceCreatureMenu*>(menu.get())) battle = found;
        }
        if (battle != nullptr) battle->setBorders(100, 300, 100, 275);
        return battle;
    }
};

TEST_F(DebugInterfaceCreatureMenuRenderTest, LifeBarsFollowTheHealthAndTheTargetIsOutlinedRed) {
    GL_TEST_CONTEXT(gl, 1280, 720);
    controlPlayer();
    addCreature(11, {7, 7, 2});                       // 10 of 10
    HexCreature::Properties half = walkerProperties(); // 10 of 20
    half[HexCreature::MAX_HEALTH] = 20;
    placeCreature(12, half, {8, 7, 2});
    makeInterface();
    DebugInterfaceCreatureMenu* battle = battleList();
    ASSERT_NE(battle, nullptr);
    EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent({11, 12}));
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(PLAYER, 12));
    drain();

    gl.clear(0.2f, 0.4f, 0.8f);
    interface->set2dMode();
    battle->draw();
    const auto isGreen = [](const GlTestContext::Rgba& p) { return p[0] < 10 && p[1] > 110 && p[2] < 10; };
    const auto isBlack = [](const GlTestContext::Rgba& p) { return p[0] < 10 && p[1] < 10 && p[2] < 10; };
    // Entry k: top edge y = 255 - 30k; the bar's frame from (140, y - 28) to (287, y - 23).
    for (int k = 0; k < 2; ++k) {
        const int barY = 255 - 30 * k - 28;
        EXPECT_TRUE(isBlack(gl.pixel(141, barY + 1))) << "frame, entry " << k;
        EXPECT_TRUE(isGreen(gl.pixel(143, barY + 2))) << "bar start, entry " << k;
        EXPECT_TRUE(isBlack(gl.pixel(143, barY + 3))) << "the bar is one pixel high, entry " << k;
    }
    EXPECT_TRUE(isGreen(gl.pixel(283, 255 - 28 + 2))) << "full health reaches 2 px short of the frame's end";
    EXPECT_TRUE(isGreen(gl.pixel(210, 225 - 28 + 2))) << "half health";
    EXPECT_TRUE(isBlack(gl.pixel(214, 225 - 28 + 2))) << "half health ends at 140 + 72";
    const auto red = [](const GlTestContext::Rgba& p) { return p[0] > 100 && p[1] < 50 && p[2] < 60; };
    int redOnTarget = 0;
    int redOnOther = 0;
    for (int x = 120; x < 280; ++x) {
        redOnTarget += red(gl.pixel(x, 225)) || red(gl.pixel(x, 224)) ? 1 : 0;
        redOnOther += red(gl.pixel(x, 255)) || red(gl.pixel(x, 254)) ? 1 : 0;
    }
    EXPECT_GT(redOnTarget, 100) << "the target's entry is outlined red";
    EXPECT_EQ(redOnOther, 0);
}

TEST_F(DebugInterfaceCreatureMenuRenderTest, PointingAndAPressTakeTheRowsOfTheLastFrameDrawn) {
    GL_TEST_CONTEXT(gl, 1280, 720);
    controlPlayer();
    for (uint64_t id : {21u, 22u, 23u}) addCreature(id, {static_cast<int32_t>(id - 14), 7, 2});
    makeInterface();
    DebugInterfaceCreatureMenu* battle = battleList();
    ASSERT_NE(battle, nullptr);
    EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent({PLAYER, 21, 22, 23}));
    drain();
    const int32_t secondRow = 275 - 20 - 30 - 15;
    moveMouse(200, secondRow);
    interface->set2dMode();
    battle->draw(); // the frame the player sees: 21, 22, 23 with 22 under the pointer
    ASSERT_EQ(battle->getHoveredCreatureId(), 22u);

    // 21 left the view in that frame; the list moves up before the click
    // and its small move are read.
    record({HexEvent::TARGET_REQUEST_EVENT});
    EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent({PLAYER, 22, 23}));
    EventHandler::addEvent(HexEvent::makeMouseMoveEvent(202, secondRow + 1));
    EventHandler::addEvent(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS, 0));
    drain();
    EXPECT_EQ(battle->getCreatureIds(), (std::vector<uint64_t>{22, 23}));
    EXPECT_EQ(battle->getHoveredCreatureId(), 22u) << "the creature drawn under the pointer";
    const auto events = take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::TARGET_ID), 22u);

    // The next frame draws the list as it is now, and the still pointer
    // takes what that frame puts under it.
    battle->draw();
    EXPECT_EQ(battle->getHoveredCreatureId(), 23u);
    moveMouse(200, secondRow - 30);
    EXPECT_EQ(battle->getHoveredCreatureId(), 0u) << "no third row is drawn";
}

} // namespace
} // namespace hud_test
