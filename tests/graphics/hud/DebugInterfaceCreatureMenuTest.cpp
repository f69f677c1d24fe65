// The battle list: the visible creatures in order of appearance without the
// player's own, pointing and targeting, scrolling, and the target outline's
// owner.
#include "HudFixture.h"

#include "graphics/hud/DebugInterfaceCreatureMenu.h"

namespace hud_test {
namespace {

class DebugInterfaceCreatureMenuTest : public HudFixture {
protected:
    // The player must be under control before the interface is made, because the battle list takes
    // the controlled creature's id when it is created. The list belongs to the interface, so
    // battle is only a borrowed pointer.
    void SetUp() override {
        HudFixture::SetUp();
        controlPlayer();
        makeInterface();
        for (auto& menu : interface->getMenus()) {
            if (auto* found = dynamic_cast<DebugInterfaceCreatureMenu*>(menu.get())) battle = found;
        }
        ASSERT_NE(battle, nullptr);
        battle->setBorders(100, 300, 100, 275); // 200 x 175: five entries
    }
    // Each call sends the whole set of visible creatures, not a change to it, and drains the queue
    // so that the list is up to date on return.
    void see(const std::vector<uint64_t>& ids) {
        EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent(ids));
        drain();
    }
    // The middle of the k-th shown entry.
    std::pair<int32_t, int32_t> entry(int32_t k) const { return {200, 275 - 20 - 30 * k - 15}; }
    DebugInterfaceCreatureMenu* battle = nullptr;
};

TEST_F(DebugInterfaceCreatureMenuTest, ListsTheVisibleCreaturesInOrderOfAppearanceWithoutThePlayer) {
    EXPECT_EQ(battle->getShownEntries(), 5);
    see({7, PLAYER, 3, 9});
    EXPECT_EQ(battle->getCreatureIds(), (std::vector<uint64_t>{7, 3, 9}));
    // 7 is gone, and 3 still comes before 9 although the event names 9 first: the event's order
    // counts only for newcomers.
    see({9, 3, 11});
    EXPECT_EQ(battle->getCreatureIds(), (std::vector<uint64_t>{3, 9, 11})) << "stayers keep their places";
    see({7, 3, 9, 11});
    EXPECT_EQ(battle->getCreatureIds(), (std::vector<uint64_t>{3, 9, 11, 7})) << "a returner goes to the end";
}

TEST_F(DebugInterfaceCreatureMenuTest, PointingSelectsAndAPressTargetsThePointedCreatureOrNone) {
    see({21, 22, 23});
    record({HexEvent::MENU_CREATURE_SELECTED_EVENT, HexEvent::TARGET_REQUEST_EVENT});
    // Entry 1 is the second row, with its middle at 275 - 20 - 30 - 15 = 210. It spans y 195 to
    // 225, so the second move, to 212, stays on creature 22 and must send no further selection.
    auto [x, y] = entry(1);
    moveMouse(x, y);
    moveMouse(x + 3, y + 2);
    EXPECT_EQ(battle->getHoveredCreatureId(), 22u);
    press();
    moveMouse(200, 265); // the top band: no entry
    press();
    const auto events = take();
    // In order: 22 selected, 22 requested as target, the selection cleared to 0 in the top band,
    // and 0 requested as target.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), 22u) << "one event per change";
    EXPECT_EQ(events[1].type, HexEvent::TARGET_REQUEST_EVENT);
    EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::CREATURE_ID), PLAYER);
    EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::TARGET_ID), 22u);
    EXPECT_EQ(events[2].event->getValue<uint64_t>(HexEvent::CREATURE_ID), 0u);
    EXPECT_EQ(events[3].event->getValue<uint64_t>(HexEvent::TARGET_ID), 0u) << "a press on no entry clears the target";

    // Creature 21 is in the list, so only the id of the target's owner can be the reason to ignore
    // this event.
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(PLAYER + 1, 21));
    drain();
    EXPECT_EQ(battle->getTargetId(), 0u) << "another creature's target is not ours";
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(PLAYER, 23));
    drain();
    EXPECT_EQ(battle->getTargetId(), 23u);
}

TEST_F(DebugInterfaceCreatureMenuTest, TheWheelScrollsWithinTheListAndAShortListReturnsToTheTop) {
    see({1, 2, 3, 4, 5, 6, 7});
    // The pointer is put over the list first, so that the wheel is turned there. Four steps would
    // go to 4, but the offset stops at 7 - 5 = 2, where the last entry is in view.
    moveMouse(200, 200);
    for (int i = 0; i < 4; ++i) {
        EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, -1));
        drain();
    }
    EXPECT_EQ(battle->getScrollOffset(), 2) << "seven entries, five shown";
    see({1, 2, 3, 4, 5, 6}); // still longer than the view: the offset stays
    EXPECT_EQ(battle->getScrollOffset(), 2);
    see({1, 2, 3});
    EXPECT_EQ(battle->getScrollOffset(), 0);
}

} // namespace
} // namespace hud_test
