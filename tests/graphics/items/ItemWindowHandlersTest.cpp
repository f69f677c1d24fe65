// The window handlers: opening and toggling windows by their events, the
// reach rule of container and crafting windows, close requests taking the
// item subscriptions with them, following the controlled creature, stacking
// by id, and the creature information handler's one window per creature.
#include "graphics/items/DebugBookMenuHandler.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugCraftMenuHandler.h"
#include "graphics/items/DebugCreatureInfoMenuHandler.h"
#include "graphics/items/DebugRenameMenuHandler.h"

#include "ItemWindowFixture.h"

namespace {

using item_windows::ItemWindowTest;

// Drives the handlers through the events that open windows and looks at the windows they hold. The
// handlers are locals of each test, so they are gone before TearDown destroys the interface and
// the world they point to.
class ItemWindowHandlersTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        me = addPlayer(700, ground);
    }
    // Creature 700 is the controlled one by default. The same event opens a closed window and
    // closes an open one, so a repeated call is a toggle.
    void openContainer(uint64_t containerId, uint64_t itemId, uint64_t creatureId = 700) {
        EventHandler::addEvent(HexEvent::makeOpenContainerEvent(containerId, creatureId, itemId));
        drain();
    }
    // Moves the creature as the movement handler does, announcing its new cell.
    void step(HexCreature* creature, const HexCoord& to) {
        world.setCreature(creature, to);
        drain();
    }
    HexCreature* me = nullptr;
};

TEST_F(ItemWindowHandlersTest, TheSameOpeningEventTogglesAContainerWindow) {
    DebugContainerMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* chest = makeOn("wooden_chest", {6, 5, 1});
    const uint64_t box = chest->getContainerId();
    openContainer(box, chest->getId());
    ASSERT_NE(handler.getMenu(box), nullptr);
    EXPECT_EQ(handler.getMenu(box)->getSlotCentres().size(), 12u);
    // One open container window watches its item with four subscriptions. They must go when the
    // window goes, or the handler would keep reacting to an item it no longer shows.
    EXPECT_EQ(handler.countItemSubscriptions(chest->getId()), 4u);
    EXPECT_EQ(handler.getOccupiedAreas().size(), 1u);
    openContainer(box, chest->getId());
    EXPECT_EQ(handler.getMenu(box), nullptr);
    EXPECT_EQ(handler.countItemSubscriptions(chest->getId()), 0u);
    openContainer(box, chest->getId());
    EXPECT_NE(handler.getMenu(box), nullptr);
    // Another creature's opening event is not ours.
    openContainer(addContainer(2), 0, 999);
    // Only the chest's window is open: the event for creature 999 added none.
    EXPECT_EQ(handler.getOpenContainers().size(), 1u);
}

TEST_F(ItemWindowHandlersTest, WalkingAwayClosesTheChestWindowButOpeningDoesNotTestReach) {
    DebugContainerMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* chest = makeOn("wooden_chest", {6, 5, 1});
    HexItem* far = makeOn("wooden_chest", {12, 12, 1});
    openContainer(chest->getContainerId(), chest->getId());
    openContainer(far->getContainerId(), far->getId());
    EXPECT_EQ(handler.getOpenContainers().size(), 2u) << "opening does not test reach";
    // A step makes the handler test the reach of its open windows. The near chest passes and the
    // one at {12, 12, 1} fails, although it was the step and not the chest that changed.
    step(me, {5, 6, 1}); // still next to the chest
    EXPECT_NE(handler.getMenu(chest->getContainerId()), nullptr);
    EXPECT_EQ(handler.getMenu(far->getContainerId()), nullptr);
    EXPECT_EQ(handler.countItemSubscriptions(far->getId()), 0u);
    // Now the chest at {6, 5, 1} is out of reach as well, so its window closes too.
    step(me, {5, 9, 1});
    EXPECT_EQ(handler.getMenu(chest->getContainerId()), nullptr);
}

TEST_F(ItemWindowHandlersTest, BagsInTheInventoryStayReachableAndASelfHoldingContainerDoesNotLoop) {
    DebugContainerMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* bag = makeIn("leather_bag", inventoryOf(me), 4); // a hand slot carries it
    openContainer(bag->getContainerId(), bag->getId());
    ASSERT_NE(handler.getMenu(bag->getContainerId()), nullptr) << bag->getContainerId();
    // The bag must really be carried in the hand slot; otherwise the step below would test a bag
    // lying somewhere else.
    EXPECT_EQ(container(inventoryOf(me))->getItemOnSlot(4), bag->getId());
    // Reach follows the bag to the inventory that holds it. That inventory belongs to the creature
    // itself, so the distance walked does not matter.
    step(me, {9, 9, 1});
    EXPECT_NE(handler.getMenu(bag->getContainerId()), nullptr);
    // A chest whose container names itself through its own slot: the reach walk ends.
    HexItem* chest = makeOn("wooden_chest", {9, 10, 1});
    container(chest->getContainerId())->setItemOnSlot(0, chest->getId());
    openContainer(chest->getContainerId(), chest->getId());
    // The creature is set on the cell it already stands on, next to the chest at {9, 10, 1}. The
    // window has to survive this, and a walk from container to holder that never ended would hang
    // the test.
    step(me, {9, 9, 1});
    EXPECT_NE(handler.getMenu(chest->getContainerId()), nullptr);
    EXPECT_EQ(handler.getOpenContainers().size(), 2u);
    // The self-reference is taken out again before the world is taken down.
    container(chest->getContainerId())->setItemOnSlot(0, 0);
}

TEST_F(ItemWindowHandlersTest, TheCloseButtonTakesTheItemSubscriptionsWithIt) {
    DebugContainerMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* chest = makeOn("wooden_chest", {6, 5, 1});
    openContainer(chest->getContainerId(), chest->getId());
    // Sets a flag only. The window and its subscriptions go when the handler looks at the flag in
    // checkCloseRequests().
    handler.getMenu(chest->getContainerId())->setCloseRequest();
    handler.checkCloseRequests();
    EXPECT_TRUE(handler.getOpenContainers().empty());
    EXPECT_EQ(handler.countItemSubscriptions(chest->getId()), 0u);
    openContainer(chest->getContainerId(), chest->getId());
    // Had closing left the first set behind, the count would now be 8.
    EXPECT_EQ(handler.countItemSubscriptions(chest->getId()), 4u) << "one set after reopening";
}

TEST_F(ItemWindowHandlersTest, ControlEventsOfRemotePlayersOnAServerAreIgnored) {
    HexCreature* other = addPlayer(701, ground);
    // This name hides the fixture's member of the same name for the rest of the test; addPlayer
    // above still uses the member.
    DebugContainerMenuHandler containers(&world, interface.get(), me->getId());
    DebugCraftMenuHandler crafts(&world, interface.get(), me->getId());
    // The first argument tells whose control changed: 5 is a remote player, 0 the own player. On a
    // server both kinds arrive, and only the second may switch the handlers.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(5, other->getId()));
    drain();
    EXPECT_EQ(containers.getCreatureId(), me->getId());
    EXPECT_EQ(crafts.getCreatureId(), me->getId());
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, other->getId()));
    drain();
    EXPECT_EQ(containers.getCreatureId(), other->getId());
    EXPECT_EQ(crafts.getCreatureId(), other->getId());
    HexItem* chest = makeOn("wooden_chest", {6, 5, 1});
    // The opening event is compared with the creature controlled now, so the former creature's
    // event opens nothing and the new one's does.
    openContainer(chest->getContainerId(), chest->getId(), me->getId());
    EXPECT_TRUE(containers.getOpenContainers().empty()) << "the old creature's events no longer open windows";
    openContainer(chest->getContainerId(), chest->getId(), other->getId());
    EXPECT_EQ(containers.getOpenContainers().size(), 1u);
}

TEST_F(ItemWindowHandlersTest, WindowsStackByIdForTheFocus) {
    DebugContainerMenuHandler handler(&world, interface.get(), me->getId());
    // With no window open there is nothing to focus, and the call says so by returning false.
    EXPECT_FALSE(handler.checkFocus({500, 500}));
    EXPECT_TRUE(handler.getOccupiedAreas().empty());
    const uint64_t low = addContainer(3);
    const uint64_t high = addContainer(3);
    // The larger id is opened first, so an order by time of opening would put the other window on
    // top and fail the test.
    openContainer(high, 0);
    openContainer(low, 0);
    // The two areas overlap from x = 500 to 670. The point (550, 450) is in both and must go to
    // the larger id; (450, 450) is only in the lower window.
    handler.getMenu(low)->setBorders(400, 670, 400, 535);
    handler.getMenu(high)->setBorders(500, 770, 400, 535);
    EXPECT_TRUE(handler.checkFocus({550, 450}));
    EXPECT_TRUE(handler.getMenu(high)->isFocused());
    EXPECT_FALSE(handler.getMenu(low)->isFocused()) << "the larger id lies on top";
    EXPECT_TRUE(handler.checkFocus({450, 450}));
    EXPECT_TRUE(handler.getMenu(low)->isFocused());
    handler.removeFocus();
    EXPECT_FALSE(handler.getMenu(low)->isFocused());
}

TEST_F(ItemWindowHandlersTest, ACraftingWindowTogglesAndClosesWhenItsItemIsOutOfReach) {
    DebugCraftMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* bench = makeOn("wooden_chest", {6, 5, 1});
    // Craft windows are told apart by the ability, not by the item, so abilities 31 and 32 give
    // two windows. The creature must be the controlled one.
    const auto openCraft = [&](uint64_t item, uint64_t ability) {
        EventHandler::addEvent(HexEvent::makeOpenCraftingEvent(me->getId(), item, ability, 1));
        drain();
    };
    openCraft(bench->getId(), 31);
    openCraft(0, 32);
    ASSERT_NE(handler.getMenu(31), nullptr);
    EXPECT_EQ(handler.getMenu(31)->getSize(), (HexDraw::vec2d{520, 565}));
    // A craft window watches its item with three subscriptions, where a container window has four.
    EXPECT_EQ(handler.countItemSubscriptions(bench->getId()), 3u);
    EXPECT_EQ(handler.getOpenAbilities().size(), 2u);
    // The step tests both windows. The bench is still next to the creature, while the window
    // opened with item 0 has nothing it could reach.
    step(me, {5, 6, 1});
    EXPECT_NE(handler.getMenu(31), nullptr);
    EXPECT_EQ(handler.getMenu(32), nullptr) << "item 0 is never reachable";
    step(me, {5, 9, 1});
    EXPECT_EQ(handler.getMenu(31), nullptr);
    EXPECT_EQ(handler.countItemSubscriptions(bench->getId()), 0u);
    // Reopening and repeating the event shows the toggle after a close by distance: the second
    // event closes what the first opened.
    openCraft(bench->getId(), 31);
    openCraft(bench->getId(), 31);
    EXPECT_TRUE(handler.getOpenAbilities().empty());
}

// Two crafting windows on one workbench share its watch: closing one must
// leave the other watching, so that the bench carried off still closes it.
TEST_F(ItemWindowHandlersTest, ClosingOneCraftingWindowKeepsTheWatchOfAnotherOnTheSameItem) {
    DebugCraftMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* bench = makeOn("wooden_chest", {6, 5, 1});
    const auto toggleCraft = [&](uint64_t ability) {
        EventHandler::addEvent(HexEvent::makeOpenCraftingEvent(me->getId(), bench->getId(), ability, 1));
        drain();
    };
    toggleCraft(31);
    toggleCraft(33);
    // The subscriptions belong to the item and not to the window: two windows on one bench give 3,
    // not 6.
    EXPECT_EQ(handler.countItemSubscriptions(bench->getId()), 3u) << "one set for the item";
    toggleCraft(31);
    ASSERT_EQ(handler.getMenu(31), nullptr);
    ASSERT_NE(handler.getMenu(33), nullptr);
    // Still the full set, because window 33 needs it. It is removed with the last window on the
    // item.
    EXPECT_EQ(handler.countItemSubscriptions(bench->getId()), 3u);
    // The bench goes far away while the creature stands still.
    mover->moveItem(bench->getId(), 1, HexCoord(5, 12, 1), 0);
    drain();
    // No step was made, so only the watch on the bench can have closed this window.
    EXPECT_EQ(handler.getMenu(33), nullptr);
    EXPECT_EQ(handler.countItemSubscriptions(bench->getId()), 0u);
}

TEST_F(ItemWindowHandlersTest, BookWindowsToggleAndPrintWhatTheyDo) {
    DebugBookMenuHandler handler(&world, interface.get(), me->getId());
    HexItem* manual = make("adventuring_manual");
    // at(0) throws if the manual has no ability, which ends the test before stdout is captured.
    const uint64_t ability = manual->getAbilities().at(0);
    // Collects all that is printed until GetCapturedStdout(), from other code too, so the checks
    // look for parts of the text and not for the whole.
    testing::internal::CaptureStdout();
    EventHandler::addEvent(HexEvent::makeOpenBookEvent(me->getId(), ability));
    drain();
    // The same event again closes the book window; the text searched for below has one message for
    // each of the two events.
    EventHandler::addEvent(HexEvent::makeOpenBookEvent(me->getId(), ability));
    drain();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DebugBookMenuHandler:processOpenBookEvent:"), std::string::npos) << out;
    EXPECT_NE(out.find("ability_id: " + std::to_string(ability) + " main_creature_id: 700 creating menu"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("menu already open, closing it"), std::string::npos) << out;
    EXPECT_TRUE(handler.getOpenBooks().empty());
    EXPECT_FALSE(handler.isOccupyingArea()) << "book windows are not counted when new windows are placed";
}

TEST_F(ItemWindowHandlersTest, ARenameRequestAlwaysReplacesTheRenameWindow) {
    DebugRenameMenuHandler handler(&world, interface.get(), me->getId());
    addPlayer(701, ground);
    // Listening starts before the first window opens, so that window's claim of the focus is
    // recorded too.
    flat_world::EventRecorder focus({HexEvent::TEXT_INPUT_FOCUS_EVENT});
    EventHandler::addEvent(HexEvent::makeOpenRenameMenuEvent(me->getId(), 701));
    drain();
    ASSERT_NE(handler.getMenu(), nullptr);
    // The id is copied, because the window itself is destroyed by the next request.
    const uint64_t first = handler.getMenu()->getId();
    EventHandler::addEvent(HexEvent::makeOpenRenameMenuEvent(me->getId(), 701));
    drain();
    ASSERT_NE(handler.getMenu(), nullptr);
    // A new window with a new id: this handler replaces where the container, craft and book
    // handlers toggle.
    EXPECT_NE(handler.getMenu()->getId(), first);
    std::vector<std::string> seen;
    for (const auto& entry : focus.take()) {
        const auto requester = entry.event->getValue<uint64_t>(HexEvent::REQUESTER_ID);
        seen.push_back((requester == first ? "old " : "new ") +
                       std::to_string(entry.event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS)));
    }
    // The old window's release comes before the new window's claim, so the new one stays open.
    EXPECT_EQ(seen, (std::vector<std::string>{"old 1", "old 0", "new 1"}));
    // A rename window closes when another input claims the focus. This one was not disturbed,
    // because the old window had already let go when it opened.
    EXPECT_FALSE(handler.getMenu()->hasCloseRequest());
}

TEST_F(ItemWindowHandlersTest, OneInformationWindowPerCreature) {
    DebugCreatureInfoMenuHandler handler(&world, interface.get());
    EventHandler::addEvent(HexEvent::makeSelectedCreatureInfoEvent(700));
    drain();
    ASSERT_NE(handler.getMenu(700), nullptr);
    EXPECT_EQ(handler.getMenu(700)->getSize(), (HexDraw::vec2d{400, 400}));
    // Moves the window off the place it was opened at, so that a second placement by the handler
    // would be noticed.
    handler.getMenu(700)->setBorders(10, 410, 10, 410);
    DebugCreatureInfoMenu* first = handler.getMenu(700);
    EventHandler::addEvent(HexEvent::makeSelectedCreatureInfoEvent(700));
    drain();
    // The same object as before: a repeated event neither closes the window nor builds a new one.
    EXPECT_EQ(handler.getMenu(700), first);
    EXPECT_EQ(first->getMinX(), 10) << "the open window stays where it is";
    // No creature 701 was added in this test; the handler opens a window for the id all the same.
    EventHandler::addEvent(HexEvent::makeSelectedCreatureInfoEvent(701));
    drain();
    EXPECT_EQ(handler.getOpenCreatures(), (std::vector<uint64_t>{700, 701}));
    first->setCloseRequest();
    // Destroys the window that first points to, so the pointer must not be used after this line.
    handler.checkCloseRequests();
    EXPECT_EQ(handler.getOpenCreatures(), (std::vector<uint64_t>{701}));
}

} // namespace
