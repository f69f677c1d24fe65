// The creature information window: its tab strip under the pointer, tab
// selection on release, the tabs following the window, and the status and
// debug tabs being the condition views.
#include "graphics/items/DebugCreatureInfoMenu.h"
#include "graphics/items/DebugCreatureInventoryTab.h"
#include "graphics/status/DebugCreatureDebugTab.h"
#include "graphics/status/DebugCreatureStatusTab.h"

#include "ItemWindowFixture.h"

namespace {

using item_windows::ItemWindowTest;

// Opens the window on a creature with the ten-slot inventory, at left 100 and top 600, so that the
// tests can write positions as offsets from those two numbers.
class DebugCreatureInfoMenuTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        creature = addPlayer(700, ground);
        menu = std::make_unique<DebugCreatureInfoMenu>(&world, interface.get(), creature->getId());
        menu->setBorders(100, 500, 200, 600);
    }
    void TearDown() override {
        // The window was given pointers to the world and the interface, so it goes before the base
        // fixture destroys them.
        menu.reset();
        ItemWindowTest::TearDown();
    }
    HexCreature* creature = nullptr;
    std::unique_ptr<DebugCreatureInfoMenu> menu;
};

TEST_F(DebugCreatureInfoMenuTest, ANewWindowShowsStatusAndHasThreeNamedTabs) {
    EXPECT_EQ(menu->getSelectedTab(), 0);
    EXPECT_EQ(menu->getHoveredTab(), -1);
    ASSERT_EQ(menu->getTabs().size(), 3u);
    EXPECT_EQ(menu->getTabs()[0]->getName(), "Status");
    EXPECT_EQ(menu->getTabs()[1]->getName(), "Inventory");
    EXPECT_EQ(menu->getTabs()[2]->getName(), "Debug");
    EXPECT_EQ(menu->getName(), "Creature Info");
    EXPECT_EQ(menu->getDescription(), "Shows detailed information about a creature.");
}

TEST_F(DebugCreatureInfoMenuTest, TheStripIsHoveredBetweenFifteenAndFortyFourPixelsUnderTheTop) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t hovered;
    };
    // The points come in pairs on either side of an edge. Counted down from the top, 16 to 44 hit
    // and 15 and 45 miss; counted from the left, 0 to 314 hit and -1 and 315 miss. An offset of
    // 150 falls on the middle tab.
    const std::vector<Case> cases{
        {100 + 150, 600 - 44, 1}, {100 + 150, 600 - 45, -1}, {100 + 150, 600 - 15, -1}, {100 + 150, 600 - 16, 1},
        {100 - 1, 600 - 30, -1},  {100, 600 - 30, 0},        {100 + 314, 600 - 30, 2},  {100 + 315, 600 - 30, -1},
    };
    for (const Case& c : cases) {
        moveMouse(c.x, c.y);
        EXPECT_EQ(menu->getHoveredTab(), c.hovered) << c.x - 100 << " right of the left edge, " << 600 - c.y
                                                    << " under the top";
    }
}

TEST_F(DebugCreatureInfoMenuTest, ReleasingSelectOverATabSelectsIt) {
    moveMouse(100 + 150, 600 - 30);
    press();
    EXPECT_EQ(menu->getSelectedTab(), 0) << "a press changes nothing";
    release();
    EXPECT_EQ(menu->getSelectedTab(), 1);
    // Inside the window but 300 pixels under its top, so the hovered tab is -1. The release must
    // not store that as the selection.
    moveMouse(300, 300);
    press();
    release();
    EXPECT_EQ(menu->getSelectedTab(), 1) << "no tab hovered keeps the tab";
}

TEST_F(DebugCreatureInfoMenuTest, MovingTheWindowMovesTheTabsAndTheInventoryPanel) {
    // The new centre is ((700 + 1100) / 2, (100 + 500) / 2) = (900, 300), which the inventory
    // panel must take over although its tab is not the one shown.
    menu->setBorders(700, 1100, 100, 500);
    for (const auto& tab : menu->getTabs()) {
        EXPECT_EQ(tab->getMinX(), 700);
        EXPECT_EQ(tab->getMaxY(), 500);
    }
    const auto* inventory = dynamic_cast<const DebugCreatureInventoryTab*>(menu->getTabs()[1].get());
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->getPanel().getCenter(), (HexDraw::vec2d{900, 300}));
    EXPECT_EQ(inventory->getPanel().getContainerId(), inventoryOf(creature));
    // In the ten-slot layout the first slot is 90 above the centre: 300 + 90 = 390.
    EXPECT_NEAR(inventory->getPanel().getSlotPositions()[0].y, 390, 1e-9);
    // The inventory tab's selection is the panel's, and the window's is the selected tab's.
    const auto head = inventory->getPanel().getSlotPositions()[0];
    // The hidden inventory tab still follows the pointer and has a selection. The window asks only
    // the selected tab, so it reports none.
    moveMouse(static_cast<int32_t>(head.x), static_cast<int32_t>(head.y));
    EXPECT_TRUE(inventory->hasSelection());
    EXPECT_FALSE(menu->hasSelection()) << "the status tab is shown";
}

TEST_F(DebugCreatureInfoMenuTest, TheStatusAndDebugTabsAreTheConditionViews) {
    // A second window on the same creature, next to the fixture's own. The casts check the type of
    // each tab, which its name alone would not prove, and the last line checks that the creature
    // id reaches the tab.
    DebugCreatureInfoMenu other(&world, interface.get(), 700);
    ASSERT_EQ(other.getTabs().size(), 3u);
    EXPECT_NE(dynamic_cast<DebugCreatureStatusTab*>(other.getTabs()[0].get()), nullptr);
    EXPECT_EQ(other.getTabs()[0]->getName(), "Status");
    EXPECT_NE(dynamic_cast<DebugCreatureDebugTab*>(other.getTabs()[2].get()), nullptr);
    EXPECT_EQ(other.getTabs()[2]->getName(), "Debug");
    EXPECT_EQ(other.getTabs()[2]->getCreatureId(), 700u);
}

} // namespace
