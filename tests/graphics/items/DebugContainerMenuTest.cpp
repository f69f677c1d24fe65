// The container window's layout (slot offsets, the height by slot count),
// its slot reports to the interface handler and its name.
#include "graphics/items/DebugContainerMenu.h"

#include "ItemWindowFixture.h"
#include "graphics/items/ItemSlotDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

using item_windows::ItemWindowTest;
using Slot = std::pair<uint64_t, uint32_t>;

// Slots come in threes, a left and right pair and then a middle one half a row lower. The middle
// slot adds 30 px and the next pair another 30, while the second slot of a pair adds nothing: 3
// slots need 135, and 4 and 5 both need 165.
TEST(DebugContainerMenuLayoutTest, HeightFollowsTheSlotCount) {
    const std::vector<std::pair<int32_t, int32_t>> table{{0, 105}, {1, 105}, {2, 105}, {3, 135},
                                                         {4, 165}, {5, 165}, {6, 195}, {7, 225}};
    for (const auto& [slots, height] : table) {
        EXPECT_EQ(DebugContainerMenu::computeHeight(slots), height) << slots << " slots";
    }
}

// Offsets are taken from the window's centre with y growing upwards. The columns stand 30 × √3,
// about 51.96, to either side; the middle slot is 30 lower than its pair and the next pair 60
// lower. The first row lies 60 under the top edge: 165 / 2 - 60 = 22.5.
TEST(DebugContainerMenuLayoutTest, FiveSlotsFormTwoRowsWithTheMiddleHalfARowLower) {
    const auto offsets = DebugContainerMenu::computeSlotOffsets(5);
    const std::vector<HexDraw::vec2d> expected{
        {-51.96, 22.5}, {51.96, 22.5}, {0, -7.5}, {-51.96, -37.5}, {51.96, -37.5}};
    // Asserted rather than expected, because the loop below reads both lists by the same index.
    ASSERT_EQ(offsets.size(), expected.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_NEAR(offsets[i].x, expected[i].x, 0.01) << i;
        EXPECT_NEAR(offsets[i].y, expected[i].y, 1e-9) << i;
    }
    // A single slot stays in the left column instead of being centred, at 105 / 2 - 60 = -7.5.
    const auto one = DebugContainerMenu::computeSlotOffsets(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x, -30 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(one[0].y, -7.5, 1e-9);
    EXPECT_TRUE(DebugContainerMenu::computeSlotOffsets(0).empty());
}

TEST(DebugContainerMenuLayoutTest, EveryRowLiesInsideTheWindowUnderItsTopBarAndAboveItsBottomBorder) {
    // The slot hexagons reach 26 px above and below their centres; the top
    // bar takes 30 px and the skin's bottom border about 15 at 1200 pixels.
    const double reach = 30 * ItemSlotDrawing::SQRT3 / 2;
    // Starts at one because the last check reads offsets[0], which an empty container does not
    // have.
    for (int32_t slots = 1; slots <= 15; ++slots) {
        const double half = DebugContainerMenu::computeHeight(slots) / 2;
        const auto offsets = DebugContainerMenu::computeSlotOffsets(slots);
        double highest = -1e9;
        double lowest = 1e9;
        for (const HexDraw::vec2d& offset : offsets) {
            highest = std::max(highest, offset.y + reach);
            lowest = std::min(lowest, offset.y - reach);
        }
        // The first row's centre is 60 under the top edge and the hexagon reaches about 26 up,
        // which leaves some 34 px for the 30 px bar. A change to the row offset or the height has
        // to keep both this margin and the one at the bottom.
        EXPECT_LE(highest, half - 30) << slots << " slots: the top row clears the top bar";
        EXPECT_GE(lowest, -half + 16) << slots << " slots: the bottom row clears the bottom border";
        // The first row keeps its place under the top edge whatever the count.
        EXPECT_NEAR(half - offsets[0].y, 60, 0.5) << slots << " slots";
    }
}

// Opens container windows over a test world. Tests hold the window by pointer so that they can
// close it at a chosen moment and see what its closing reports.
class DebugContainerMenuTest : public ItemWindowTest {
protected:
    std::unique_ptr<DebugContainerMenu> open(uint64_t containerId, uint64_t itemId) {
        auto menu = std::make_unique<DebugContainerMenu>(&world, interface.get(), containerId, itemId);
        // The borders come before updateSlots() because the layout keeps their centre and width
        // and replaces just the height: for five slots the 200 px given here become 164.
        menu->setBorders(300, 570, 300, 500);
        menu->updateSlots();
        return menu;
    }
};

TEST_F(DebugContainerMenuTest, LayingOutKeepsTheCentreAndWidthAndMovesTheSlotsWithTheWindow) {
    const uint64_t chest = addContainer(5);
    auto menu = open(chest, 0);
    EXPECT_EQ(menu->getMaxY() - menu->getMinY(), 164); // 165 / 2 on each side of the centre
    EXPECT_EQ(menu->getMinX(), 300);
    EXPECT_EQ(menu->getMaxX(), 570);
    const HexDraw::vec2d centre = menu->getCenter();
    ASSERT_EQ(menu->getSlotCentres().size(), 5u);
    EXPECT_NEAR(menu->getSlotCentres()[2].y - centre.y, -7.5, 1e-9);
    // The new borders keep the height of 164, so the slots should follow the centre without
    // another call to updateSlots().
    menu->setBorders(600, 870, 100, 264);
    EXPECT_NEAR(menu->getSlotCentres()[2].x, menu->getCenter().x, 1e-9);
    EXPECT_NEAR(menu->getSlotCentres()[2].y, menu->getCenter().y - 7.5, 1e-9);
}

TEST_F(DebugContainerMenuTest, ContainerInfoReLaysTheSlotsOut) {
    const uint64_t chest = addContainer(2);
    auto menu = open(chest, 0);
    EXPECT_EQ(menu->getSlotCentres().size(), 2u);
    // The container is replaced before the event goes out, so that the world and the event agree
    // on seven slots when the window handles it.
    containers->replaceContainer(std::make_unique<HexContainer>(chest, 7, &world));
    EventHandler::addEvent(HexEvent::makeContainerInfoEvent(chest, std::vector<uint64_t>(7, 0),
                                                            std::vector<HexContainer::ContainerSlotType>(7)));
    // The event is queued, so the window has its new layout only after this.
    drain();
    EXPECT_EQ(menu->getSlotCentres().size(), 7u);
    // 225 / 2 is 112 in whole pixels, and twice that is 224.
    EXPECT_EQ(menu->getMaxY() - menu->getMinY(), 224);
}

TEST_F(DebugContainerMenuTest, ReportsTheSlotUnderThePointerOnlyWhenItChanges) {
    const uint64_t chest = addContainer(5);
    auto menu = open(chest, 0);
    const auto centres = menu->getSlotCentres();
    // Pointer positions are whole pixels while slot centres can end in a half, so the target is
    // rounded; the half pixel is far inside the 30 px radius.
    const auto at = [&](int slot, double dx, double dy) {
        moveMouse(static_cast<int32_t>(std::lround(centres[slot].x + dx)),
                  static_cast<int32_t>(std::lround(centres[slot].y + dy)));
    };
    at(2, 0, 0);
    at(2, 3, 3); // same slot: nothing
    // takeSlots() hands over the reports gathered since its last call and clears them, so two
    // moves on one slot show up as a single entry here.
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{chest, 2}}));
    EXPECT_TRUE(menu->hasSelection());
    at(4, 0, 0);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{chest, 4}}));
    moveMouse(10, 10);
    moveMouse(20, 10);
    // The pair of zeros means no slot. The second move outside adds nothing, since the hover did
    // not change again.
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}}));
    EXPECT_FALSE(menu->hasSelection());
}

TEST(ItemSlotHoverTest, ThePointerMustBeStrictlyWithinThirtyPixelsAndTheLastSlotWins) {
    const std::vector<HexDraw::vec2d> centres{{100, 100}, {160, 100}};
    struct Case {
        int32_t x;
        int32_t y;
        int32_t slot;
    };
    // The pairs at 29 and 30 px along the axes pin the strict comparison, the diagonal ones that
    // the area is a circle and not a square. A slot of -1 means none.
    const std::vector<Case> cases{
        {130, 100, -1}, // exactly 30 px from both centres: neither
        {129, 100, 0},  {131, 100, 1}, {100, 129, 0}, {100, 130, -1}, {70, 100, -1}, {71, 100, 0},
        {121, 121, 0},  // 29.7 px on the diagonal
        {122, 122, -1}, // 31.1 px
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemSlotDrawing::findHoveredSlot(centres, c.x, c.y), c.slot) << c.x << "," << c.y;
    }
    // Overlapping circles: the later slot wins.
    EXPECT_EQ(ItemSlotDrawing::findHoveredSlot({{0, 0}, {10, 0}}, 5, 0), 1);
    EXPECT_EQ(ItemSlotDrawing::findHoveredSlot({}, 0, 0), -1);
}

TEST_F(DebugContainerMenuTest, ClosingWhileASlotIsHoveredReportsNoSlot) {
    const uint64_t chest = addContainer(3);
    auto menu = open(chest, 0);
    const auto c = menu->getSlotCentres()[1];
    moveMouse(static_cast<int32_t>(c.x), static_cast<int32_t>(c.y));
    // Throws away the report of the hover itself, so that the check below sees just what closing
    // posts.
    takeSlots();
    menu.reset();
    drain();
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}}));
    // The pointer still rests where the slot is, but this window has had no pointer move, so it
    // has no hovered slot to give up.
    auto other = open(chest, 0);
    other.reset();
    drain();
    EXPECT_TRUE(takeSlots().empty()) << "nothing hovered, nothing posted";
}

// Two open windows side by side, the chest's subscribed before the bag's. A
// pointer move from a slot of the bag straight onto a slot of the chest
// makes both windows speak in one dispatch, the chest first: its slot must
// stay the last word, or a drag from the bag would be dropped on nothing.
TEST_F(DebugContainerMenuTest, APointerMovedFromOneWindowsSlotOntoAnothersEndsOnTheSlotItEntered) {
    const uint64_t chest = addContainer(3);
    const uint64_t bag = addContainer(3);
    auto chestMenu = open(chest, 0);
    auto bagMenu = std::make_unique<DebugContainerMenu>(&world, interface.get(), bag, 0);
    // Set to the right of the chest's window, which ends at x 570, so that no point lies in both.
    bagMenu->setBorders(700, 970, 300, 500);
    bagMenu->updateSlots();
    const auto to = [this](const HexDraw::vec2d& centre) {
        moveMouse(static_cast<int32_t>(std::lround(centre.x)), static_cast<int32_t>(std::lround(centre.y)));
    };
    to(bagMenu->getSlotCentres()[1]);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{bag, 1}}));
    // The chest reports its slot first. The bag then finds that the last report is not its own, so
    // it clears its hover silently instead of posting zeros over the chest's slot.
    to(chestMenu->getSlotCentres()[2]);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{chest, 2}})) << "the bag's leaving is not announced after it";
    EXPECT_FALSE(bagMenu->hasSelection()) << "the bag's window knows the pointer left it";
    // In this direction the chest speaks first as the one being left, while its own slot is still
    // the last report, so its zeros go out and the bag's slot follows.
    to(bagMenu->getSlotCentres()[0]);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}, {bag, 0}})) << "left first, then entered";
    to(chestMenu->getSlotCentres()[0]);
    moveMouse(10, 10);
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{chest, 0}, {0, 0}})) << "off every slot: none";
    // Closing a window whose slot is no longer the last word changes nothing.
    to(bagMenu->getSlotCentres()[2]);
    to(chestMenu->getSlotCentres()[1]);
    takeSlots();
    // The bag lost its hover when the pointer went to the chest, so closing it must not wipe out
    // the chest's slot. Closing the chest further down does post zeros, as its slot is the current
    // one.
    bagMenu.reset();
    drain();
    EXPECT_TRUE(takeSlots().empty());
    chestMenu.reset();
    drain();
    EXPECT_EQ(takeSlots(), (std::vector<Slot>{{0, 0}}));
}

TEST_F(DebugContainerMenuTest, TheNameIsTheCarryingItemsTypeWithBlanksAndACapital) {
    HexItem* chest = makeOn("wooden_chest", ground);
    // The container id selects the slots and the item id the item whose type gives the name:
    // wooden_chest becomes Wooden chest, with the underscore turned into a blank and just the
    // first letter raised.
    auto menu = open(chest->getContainerId(), chest->getId());
    EXPECT_EQ(menu->getName(), "Wooden chest");
    EXPECT_EQ(menu->getDescription(), "");
    EXPECT_EQ(menu->getDefaultSize(), (HexDraw::vec2d{270, 200}));
}

} // namespace
