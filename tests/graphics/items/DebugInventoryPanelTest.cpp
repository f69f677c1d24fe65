// The inventory panel and the inventory window: the body-shaped layout,
// slot reports, the empty-slot tooltip, the active weapon mark, following
// the controlled creature, and the honeycomb staying at the window's centre.
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/items/DebugInventoryPanel.h"

#include "ItemWindowFixture.h"

#include <cmath>

namespace {

using item_windows::ItemWindowTest;
using Slot = std::pair<uint64_t, uint32_t>;

// Slots are numbered from top to bottom, with the middle column between the two side columns. Ten
// slots put four in the middle and three on each side; seven put three in the middle and two on
// each side.
TEST(DebugInventoryPanelLayoutTest, TenAndSevenSlotsGiveTheBodyOutline) {
    // About 51.96, the distance between columns when neighbouring hexagon centres are 60 apart: a
    // side step of (51.96, 30) has the length sqrt(2700 + 900) = 60.
    const double side = 30 * std::sqrt(3.0);
    const std::vector<HexDraw::vec2d> ten{{0, 90},  {-side, 60},  {side, 60},  {0, 30},  {-side, 0},
                                          {side, 0}, {0, -30},    {-side, -60}, {side, -60}, {0, -90}};
    const std::vector<HexDraw::vec2d> seven{{0, 60},      {-side, 30}, {side, 30}, {0, 0},
                                            {-side, -30}, {side, -30}, {0, -60}};
    for (const auto& expected : {ten, seven}) {
        const auto offsets = DebugInventoryPanel::computeSlotOffsets(static_cast<int32_t>(expected.size()));
        // The sizes must match before the loop, which indexes both lists with the same i.
        ASSERT_EQ(offsets.size(), expected.size());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_NEAR(offsets[i].x, expected[i].x, 1e-9) << expected.size() << " slots, slot " << i;
            EXPECT_NEAR(offsets[i].y, expected[i].y, 1e-9) << expected.size() << " slots, slot " << i;
        }
    }
    EXPECT_TRUE(DebugInventoryPanel::computeSlotOffsets(0).empty());
}

// Gives the panel tests one creature with the ten-slot body inventory. Each test builds its own
// panel, because the container and the moment of destruction are part of what is tested.
class DebugInventoryPanelTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        me = addPlayer(700, ground);
    }
    // Needs a panel that has been given its centre. Positions are fractional and mouse events
    // carry whole pixels, so the centre is rounded: with the panel at 500, a side slot at 551.96
    // is pointed at as 552.
    void hoverSlot(const DebugInventoryPanel& panel, uint32_t slot) {
        const auto p = panel.getSlotPositions()[slot];
        moveMouse(static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y)));
    }
    HexCreature* me = nullptr;
};

TEST_F(DebugInventoryPanelTest, AnEmptyContainerShowsAndReportsNothing) {
    const uint64_t none = addContainer(0);
    DebugInventoryPanel panel(&world, interface.get(), me->getId(), none);
    panel.updateCenter({500, 500});
    // The pointer is exactly on the panel's centre, and with no slots there is still nothing to
    // hit.
    moveMouse(500, 500);
    EXPECT_TRUE(takeSlots().empty());
    EXPECT_FALSE(panel.hasSelection());
    EXPECT_TRUE(panel.getSlotPositions().empty());
}

TEST_F(DebugInventoryPanelTest, ReportsSlotsAndShowsTheEmptySlotKindAfterFortyTicks) {
    DebugInventoryPanel panel(&world, interface.get(), me->getId(), inventoryOf(me));
    panel.updateCenter({500, 500});
    // Slot 9 is the last of the body layout, the feet, 90 below the centre at (500, 410). Its kind
    // is what the tooltip names.
    hoverSlot(panel, 9);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{inventoryOf(me), 9}}));
    EXPECT_TRUE(panel.hasSelection());
    // Only the steady tick advances, so the delay does not depend on game time. The text is there
    // from the 41st tick on.
    steadyTicks(40);
    EXPECT_TRUE(panel.getTooltipTexts().empty()) << "40 ticks are not enough";
    steadyTicks(1);
    EXPECT_EQ(panel.getTooltipTexts(), (std::vector<std::string>{"Feet slot"}));
    // An occupied slot has no tooltip.
    makeIn("copper_hatchet", inventoryOf(me), 9);
    // The item silences the tooltip at once, with no mouse move or tick in between: the slot's
    // content is looked at when the texts are asked for.
    EXPECT_TRUE(panel.getTooltipTexts().empty());
    // Leaving every slot reports (0, 0) once.
    moveMouse(100, 100);
    moveMouse(110, 100);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}}));
    EXPECT_TRUE(panel.getTooltipTexts().empty());
}

// A panel closed under the pointer must not leave its slot announced: a
// drag let go afterwards would fall into a window that is gone.
TEST_F(DebugInventoryPanelTest, APanelDestroyedWhileHoveredAnnouncesThatThePointerLeft) {
    auto panel = std::make_unique<DebugInventoryPanel>(&world, interface.get(), me->getId(), inventoryOf(me));
    panel->updateCenter({500, 500});
    hoverSlot(*panel, 3);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{inventoryOf(me), 3}}));
    panel.reset();
    // The farewell report goes over the event bus, so it is drained before the recorder is read.
    drain();
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}}));

    // One that was not hovered says nothing.
    panel = std::make_unique<DebugInventoryPanel>(&world, interface.get(), me->getId(), inventoryOf(me));
    // This panel was never given a centre, and the pointer has not moved since it was built, so it
    // has no slot to take back.
    panel.reset();
    drain();
    EXPECT_TRUE(takeSlots().empty());
}

TEST_F(DebugInventoryPanelTest, TheActiveWeaponIsMarkedOnlyWithWeaponsInTwoHands) {
    DebugInventoryPanel panel(&world, interface.get(), me->getId(), inventoryOf(me));
    // Slot 5 is the second hand slot of the body layout. The value is written to the base and the
    // effective properties so that the two agree.
    me->setProperty(HexCreature::ACTIVE_WEAPON_SLOT, 5, HexCreature::BASE_PROPERTIES);
    me->setProperty(HexCreature::ACTIVE_WEAPON_SLOT, 5, HexCreature::EFFECTIVE_PROPERTIES);
    makeIn("copper_hatchet", inventoryOf(me), 4);
    // One weapon in slot 4 while slot 5 is empty: there is nothing to choose between, so no mark.
    EXPECT_EQ(panel.getHighlightedSlot(), -1);
    makeIn("stone_hoe", inventoryOf(me), 5); // a tool, no weapon
    EXPECT_EQ(panel.getHighlightedSlot(), -1);
    // Moves the hoe to the feet slot to free the hand for the cleaver. Hatchet and cleaver in
    // slots 4 and 5 are then the two weapons that the mark needs.
    mover->moveItem(container(inventoryOf(me))->getItemOnSlot(5), 1, inventoryOf(me), 9);
    makeIn("meat_cleaver", inventoryOf(me), 5);
    EXPECT_EQ(panel.getHighlightedSlot(), 5);
}

TEST_F(DebugInventoryPanelTest, TheWindowKeepsTheHoneycombCentredAndFollowsControlOnAClient) {
    HexCreature* other = addPlayer(701, ground);
    DebugInventoryMenu window(&world, interface.get(), me->getId());
    window.setBorders(HexDraw::vec2d{400, 400}, window.getDefaultSize());
    EXPECT_NEAR(window.getPanel().getSlotPositions()[0].y, window.getCenter().y + 90, 1e-9);
    // The centre moves to (800, 240), so the first slot must be at y = 240 + 90 = 330. The size
    // changes too, and the layout keeps its scale.
    window.setBorders(700, 900, 100, 380);
    EXPECT_NEAR(window.getPanel().getSlotPositions()[0].x, 800, 1e-9);
    EXPECT_NEAR(window.getPanel().getSlotPositions()[0].y, 330, 1e-9);
    // This world is a server: a remote player's control event changes nothing, the own player's does.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(5, other->getId()));
    drain();
    EXPECT_EQ(window.getPanel().getContainerId(), inventoryOf(me));
    // Player 0 is the own player. Container and creature id must both change, or the panel would
    // show one creature's items and act for another.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, other->getId()));
    drain();
    EXPECT_EQ(window.getPanel().getContainerId(), inventoryOf(other));
    EXPECT_EQ(window.getPanel().getCreatureId(), other->getId());
    EXPECT_EQ(window.getName(), "Inventory");
    // The window has a selection exactly while the pointer is on a slot.
    const auto head = window.getPanel().getSlotPositions()[0];
    moveMouse(static_cast<int32_t>(head.x), static_cast<int32_t>(head.y));
    EXPECT_TRUE(window.hasSelection());
    // 40 pixels up is still inside the window (370 of 380). Slot centres are 60 apart, so a slot
    // reaches about 30 up from its centre, and no other slot lies above the first.
    moveMouse(static_cast<int32_t>(head.x), static_cast<int32_t>(head.y) + 40);
    EXPECT_FALSE(window.hasSelection());
}

} // namespace
