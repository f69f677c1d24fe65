// The ruler: the controlled creature's ruler ability toggles the window, the
// window sets the drawn height while it exists and clears it however it ends,
// and its value survives closing.
#include "HudFixture.h"

#include "graphics/hud/DebugRulerMenu.h"
#include "graphics/hud/DebugRulerMenuHandler.h"

namespace hud_test {
namespace {

class DebugRulerMenuTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        controlPlayer();
        makeInterface();
        for (auto& menu : interface->getMenus()) {
            if (auto* found = dynamic_cast<DebugRulerMenuHandler*>(menu.get())) handler = found;
        }
        ASSERT_NE(handler, nullptr);
        record({HexEvent::SET_DRAW_HEIGHT_OVERRIDE_EVENT});
    }
    void useRuler(uint64_t creature) {
        EventHandler::addEvent(HexEvent::makeOpenRulerEvent(creature));
        drain();
    }
    // (VALID, AMOUNT) of the overrides posted since the last call.
    std::vector<std::pair<bool, int32_t>> overrides() {
        std::vector<std::pair<bool, int32_t>> values;
        for (const auto& entry : take()) {
            values.emplace_back(entry.event->getValue<bool>(HexEvent::VALID),
                                entry.event->getValue<int32_t>(HexEvent::AMOUNT));
        }
        return values;
    }
    DebugRulerMenuHandler* handler = nullptr;
};

TEST_F(DebugRulerMenuTest, TheAbilityTogglesTheWindowAndTheValueSurvivesClosing) {
    useRuler(PLAYER + 1);
    EXPECT_EQ(handler->getRuler(), nullptr) << "another creature's ruler";
    useRuler(PLAYER);
    ASSERT_NE(handler->getRuler(), nullptr);
    EXPECT_EQ(handler->getRuler()->getSize(), (HexDraw::vec2d{160, 60}));
    EXPECT_EQ(handler->getRuler()->getCenter(), (HexDraw::vec2d{640, 360}));
    EXPECT_EQ(overrides(), (std::vector<std::pair<bool, int32_t>>{{true, 3}}));

    // "-" clicked 70 times stops at -63 and still posts each time.
    DebugRulerMenu* ruler = handler->getRuler();
    const int32_t x = ruler->getMinX() + 20;
    const int32_t y = ruler->getMinY() + 15;
    for (int i = 0; i < 70; ++i) click(x, y);
    EXPECT_EQ(ruler->getLevelsAbove(), -63);
    const auto posted = overrides();
    ASSERT_EQ(posted.size(), 70u);
    EXPECT_EQ(posted.back(), (std::pair<bool, int32_t>{true, -63}));
    EXPECT_EQ(DebugRulerMenu::formatLevels(-63), "-63");
    EXPECT_EQ(DebugRulerMenu::formatLevels(0), "+0");

    // A press on "+" released elsewhere changes nothing, nor does a press
    // elsewhere (a drag begun there) released on "+", or one on "-" released on "+".
    moveMouse(ruler->getMaxX() - 20, y);
    press();
    moveMouse(ruler->getMaxX() - 60, y);
    release();
    moveMouse(5, 5);
    press();
    moveMouse(ruler->getMaxX() - 20, y);
    release();
    moveMouse(x, y);
    press();
    moveMouse(ruler->getMaxX() - 20, y);
    release();
    EXPECT_EQ(ruler->getLevelsAbove(), -63);

    useRuler(PLAYER);
    EXPECT_EQ(handler->getRuler(), nullptr);
    EXPECT_EQ(overrides(), (std::vector<std::pair<bool, int32_t>>{{false, -63}})) << "closing clears the override";
    useRuler(PLAYER);
    ASSERT_NE(handler->getRuler(), nullptr);
    EXPECT_EQ(handler->getRuler()->getLevelsAbove(), -63) << "reopens with the last value";
}

TEST_F(DebugRulerMenuTest, TheCloseButtonAndARebuildBothClearTheOverrideAResizeKeepsIt) {
    useRuler(PLAYER);
    handler->getRuler()->changeLevelsAbove(2);
    handler->getRuler()->setCloseRequest();
    drain();
    take();
    handler->draw();
    EXPECT_EQ(handler->getRuler(), nullptr);
    drain();
    EXPECT_EQ(overrides(), (std::vector<std::pair<bool, int32_t>>{{false, 5}}));
    EXPECT_EQ(handler->getRememberedLevels(), 5);

    useRuler(PLAYER);
    take();
    interface->setSize(1600, 900, 1600, 900); // a resize keeps the ruler and its override
    drain();
    EXPECT_TRUE(overrides().empty());
    ASSERT_NE(handler->getRuler(), nullptr);
    interface->setWorld(interface->getWorld()); // the window set is made anew
    drain();
    EXPECT_EQ(overrides(), (std::vector<std::pair<bool, int32_t>>{{false, 5}}));
}

} // namespace
} // namespace hud_test
