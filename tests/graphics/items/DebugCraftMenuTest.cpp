// The craft window: rows under the pointer, scrolling by wheel, and the
// craft request a click sends (or does not).
#include "graphics/items/DebugCraftMenu.h"

#include "ItemWindowFixture.h"
#include "graphics/interface/DebugScrollBar.h"
#include "items/ShippedLootAndCrafting.h"

#include <fstream>

namespace {

using item_windows::ItemWindowTest;

// A crafting list of the first n shipped recipes, added to the process-wide library once per n.
uint64_t listOfFirstRecipes(std::size_t n) {
    // The name carries n, so lists of different lengths live side by side in the library and a
    // second call with the same n finds the first one's list.
    const std::string name = "window_test_list_" + std::to_string(n);
    HexCraftingListLibrary* lists = HexCraftingListLibrary::getInstance();
    // Id 0 is read as "no list of that name", so only then is a file written and loaded.
    if (const uint64_t id = lists->getCraftingListId(name); id != 0) return id;
    const std::string path = ::testing::TempDir() + "/" + name + ".txt";
    {
        // The stream has a block of its own: its destructor flushes and closes the file before
        // loadCraftingListFile reads it below.
        std::ofstream file(path);
        file << name << "\n{\n";
        std::size_t written = 0;
        for (const auto& [id, def] : HexCraftingLibrary::getInstance()->getAllCraftings()) {
            // The count is compared before it grows, so for n = 3 three names are written and the
            // fourth pass breaks. A library with fewer than n recipes gives a shorter list without
            // complaint.
            if (written++ == n) break;
            file << "    " << HexCraftingLibrary::getInstance()->getCraftingName(id) << "\n";
        }
        file << "}\n";
    }
    lists->loadCraftingListFile(path);
    return lists->getCraftingListId(name);
}

// Opens craft windows with fixed ids and records the craft requests they send. The recipes are
// loaded before the world is set up, and the recorder is dropped before the base fixture is taken
// down.
class DebugCraftMenuTest : public ItemWindowTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        ItemWindowTest::SetUp();
        requests = std::make_unique<flat_world::EventRecorder>(
            std::vector<HexEvent::EventType>{HexEvent::CRAFT_REQUEST_EVENT});
    }
    void TearDown() override {
        requests.reset();
        ItemWindowTest::TearDown();
    }
    std::unique_ptr<DebugCraftMenu> open(uint64_t listId) {
        // Creature 700, ability 55 and item 66 are bare numbers here; takeRequestedCrafts checks
        // that the same three come back in each request.
        auto menu = std::make_unique<DebugCraftMenu>(&world, interface.get(), 700, 55, 66, listId);
        // Left, right, bottom, top: 520 wide and 565 high, the window's default size. The y axis
        // points up, so rows are counted down from 790.
        menu->setBorders(200, 720, 225, 790);
        interface->getMenus().clear();
        return menu;
    }
    // Empties the recorder and returns the recipe ids in the order they were sent, so a second
    // call sees only what came after the first.
    std::vector<uint64_t> takeRequestedCrafts() {
        std::vector<uint64_t> crafts;
        for (const auto& entry : requests->take()) {
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID), 700u);
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::ABILITY_ID), 55u);
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::ITEM_ID), 66u);
            crafts.push_back(entry.event->getValue<uint64_t>(HexEvent::CRAFT_ID));
        }
        return crafts;
    }
    // A point inside the list, x in the middle of the rows, y `below` pixels under the first row's top.
    void pointAtList(const DebugCraftMenu& menu, int32_t below) { moveMouse(300, menu.getMaxY() - 15 - below); }

    std::unique_ptr<flat_world::EventRecorder> requests;
};

// Of the 565 pixels of height, 15 lie above the first row; the other 550 hold eleven rows of 50.
// Fifteen recipes therefore leave 15 - 11 = 4 steps to scroll.
TEST_F(DebugCraftMenuTest, ElevenRowsShowAndFifteenRecipesScrollFromZeroToFour) {
    const uint64_t list = listOfFirstRecipes(15);
    // Stops here if the library had fewer than 15 recipes, since the offsets below are worked out
    // from that number.
    ASSERT_EQ(HexCraftingListLibrary::getInstance()->getCraftingList(list).size(), 15u);
    auto menu = open(list);
    EXPECT_EQ(menu->getMaxShownEntries(), 11);
    menu->updateScrollBar();
    EXPECT_EQ(menu->getScrollBar().getMaxOffset(), 4);
    pointAtList(*menu, 10);
    for (int i = 0; i < 6; ++i) {
        EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, -3));
        drain();
    }
    EXPECT_EQ(menu->getScrollBar().getOffset(), 4) << "one step per event, clamped";
    // An amount of 2 moves the list back by one: 4 becomes 3, not 2. Only the direction of the
    // wheel counts.
    EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, 2));
    drain();
    EXPECT_EQ(menu->getScrollBar().getOffset(), 3);
    moveMouse(5, 5); // off the window: the wheel does nothing
    EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, 1));
    drain();
    EXPECT_EQ(menu->getScrollBar().getOffset(), 3);
}

TEST_F(DebugCraftMenuTest, RowsUnderThePointer) {
    auto menu = open(listOfFirstRecipes(15));
    pointAtList(*menu, 10);
    EXPECT_EQ(menu->getHoveredRow(), 0);
    EXPECT_TRUE(menu->hasSelection());
    // The top edge itself is outside the list; the first row begins below it.
    pointAtList(*menu, 0);
    EXPECT_EQ(menu->getHoveredRow(), -1) << "exactly on maxY - 15";
    pointAtList(*menu, 60);
    EXPECT_EQ(menu->getHoveredRow(), 1);
    // By height alone this point would be in row 1 (100 - 15 = 85 pixels down), so the -1 comes
    // from its x.
    moveMouse(menu->getMaxX() - 3, menu->getMaxY() - 100);
    EXPECT_EQ(menu->getHoveredRow(), -1) << "over the scroll bar";
}

TEST_F(DebugCraftMenuTest, AClickOnARowRequestsItsRecipeAndPastTheListNothing) {
    const uint64_t list = listOfFirstRecipes(15);
    const auto& recipes = HexCraftingListLibrary::getInstance()->getCraftingList(list);
    auto menu = open(list);
    // 60 pixels down is row 1, which is recipes[1] while nothing is scrolled. With an offset of 2
    // the same pointer position gives 1 + 2 = 3.
    pointAtList(*menu, 60);
    press();
    release();
    EXPECT_EQ(takeRequestedCrafts(), (std::vector<uint64_t>{recipes[1]}));
    EXPECT_FALSE(menu->hasCloseRequest()) << "the window stays open";
    // Scrolled by two, the same row is the fourth recipe.
    EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, -1));
    EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, -1));
    drain();
    press();
    release();
    EXPECT_EQ(takeRequestedCrafts(), (std::vector<uint64_t>{recipes[3]}));

    auto shortMenu = open(listOfFirstRecipes(3));
    // Both windows have the same borders. If the long one stayed open, it would answer the click
    // below with a recipe of its own.
    menu.reset();
    // 260 pixels down is row 5. The row comes from the position alone, so it is reported although
    // the list ends at index 2; the click is what must check the list's length.
    pointAtList(*shortMenu, 5 * 50 + 10);
    EXPECT_EQ(shortMenu->getHoveredRow(), 5);
    press();
    release();
    EXPECT_TRUE(takeRequestedCrafts().empty());
}

TEST_F(DebugCraftMenuTest, AReleaseOverARowCraftsOnlyWhenThePressBeganOnThatRow) {
    auto menu = open(listOfFirstRecipes(15));
    // A drag begun elsewhere (another window's title, an item) and let go
    // over a row; then a press on one row let go over another.
    moveMouse(900, 100);
    // x = 900 is right of the window's edge at 720, so this press begins on no row.
    press();
    pointAtList(*menu, 60);
    release();
    pointAtList(*menu, 10);
    press();
    pointAtList(*menu, 60);
    release();
    // One check covers both drags: off the window to row 1, and row 0 to row 1.
    EXPECT_TRUE(takeRequestedCrafts().empty());
}

TEST_F(DebugCraftMenuTest, AnUnknownListShowsNoRowsAndSendsNothing) {
    // No list was loaded under this id, so the pointer is over the first row's place but there is
    // no recipe to request. The title and default size do not depend on the list.
    auto menu = open(987654);
    pointAtList(*menu, 10);
    press();
    release();
    EXPECT_TRUE(takeRequestedCrafts().empty());
    EXPECT_EQ(menu->getName(), "Crafting");
    EXPECT_EQ(menu->getDefaultSize(), (HexDraw::vec2d{520, 565}));
}

} // namespace
