// The ability customization windows: one per edit request, placed where the
// interface finds room, dropped when closed, the newest taking the focus.
#include "HudFixture.h"

#include "graphics/hud/DebugAbilityCustomizationMenu.h"
#include "graphics/hud/DebugAbilityCustomizationMenuHandler.h"

namespace hud_test {
namespace {

class DebugAbilityCustomizationMenuHandlerTest : public HudFixture {};

TEST_F(DebugAbilityCustomizationMenuHandlerTest, EachRequestOpensAWindowAndClosingOneKeepsTheOthersInOrder) {
    controlPlayer();
    makeInterface();
    DebugAbilityCustomizationMenuHandler handler(&world, interface.get(), PLAYER);
    for (int32_t slot : {3, 3, 7}) EventHandler::addEvent(HexEvent::makeAbilitySlotEditRequestEvent(slot));
    drain();
    const auto& windows = handler.getWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0]->getSlot(), 3);
    EXPECT_EQ(windows[1]->getSlot(), 3);
    EXPECT_EQ(windows[0]->getSize(), (HexDraw::vec2d{200, 200}));
    EXPECT_EQ(windows[0]->getName(), "Ability");

    // Two windows on the same place: the newer takes the focus.
    windows[1]->setBorders(windows[0]->getCenter(), windows[0]->getSize());
    windows[2]->setBorders(HexDraw::vec2d{900, 300}, windows[2]->getSize());
    EXPECT_TRUE(handler.checkFocus(windows[0]->getCenter()));
    EXPECT_TRUE(windows[1]->isFocused());
    EXPECT_FALSE(windows[0]->isFocused());

    windows[0]->setCloseRequest();
    handler.checkCloseRequests();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->getSlot(), 3);
    EXPECT_EQ(windows[1]->getSlot(), 7);
}

} // namespace
} // namespace hud_test
