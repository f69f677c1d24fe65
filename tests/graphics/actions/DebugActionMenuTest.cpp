// The action menu without a window: which actions a right click offers for
// what lies under the pointer, how the column is laid out and kept on the
// screen, how it opens and closes, and the requests each action posts,
// "Use on" with its second click included.
#include "graphics/actions/DebugActionMenu.h"
#include "graphics/view/PointerPick.h"

#include "ActionWorldFixture.h"
#include "control/HexMinimapMarkerManager.h"
#include "creatures/HexCreatureMasterManager.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/items/SlotHoverAnnouncer.h"

#include "TestPaths.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using action_world::UseRequest;
using flat_world::EventRecorder;
using A = DebugActionMenu::Action;
using Actions = std::vector<A>;

class DebugActionMenuTest : public action_world::ActionWorldTest {
protected:
    void SetUp() override {
        action_world::ActionWorldTest::SetUp();
        // Every character 10 font units wide; skin borders of 8 pixels (6 once trimmed).
        InterfaceMetrics::setTextWidthSource([](const std::string& text) { return 10.0f * text.size(); });
        InterfaceMetrics::setSkinBorderSource([this](double) {
            const double texel = 1920 * InterfaceMetrics::TEXEL_PER_WIDTH;
            return std::array<double, 4>{8 + 2 * texel, 8 + 2 * texel, 8 + 2 * texel, 8 + 2 * texel};
        });
        player = addPlayer(PLAYER, HexCoord(5, 5, 1));
        other = addCreature(OTHER, HexCoord(6, 5, 1));
        // The interface settles the focus from the pointer: the menu stands in its list.
        interface->getMenus().push_back(std::make_unique<DebugActionMenu>(&world, interface.get(), PLAYER));
        menu = static_cast<DebugActionMenu*>(interface->getMenus().back().get());
        menu->setBorders(960, 960, 540, 540);
    }
    void TearDown() override {
        interface->getMenus().clear();
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setSkinBorderSource({});
        action_world::ActionWorldTest::TearDown();
    }
    // Right click at (x, y) while the pointer is on the tile and face.
    Actions openAt(const HexCoord& tile, int32_t face, double x = 400, double y = 600) {
        if (menu->isOpen()) press(HexInputLibrary::ACTION);
        mouseTo(x, y);
        pointAt(tile, face);
        // As the interface would post it for a window under the pointer.
        if (overWindow) mouseOverWindow(true);
        press(HexInputLibrary::ACTION);
        return shown();
    }
    Actions shown() const {
        Actions actions;
        if (!menu->isOpen()) return actions;
        for (const auto& [action, centre] : menu->getActiveActions()) actions.push_back(action);
        return actions;
    }
    // Moves onto the button of the action and clicks it.
    void choose(A action) {
        for (const auto& [shownAction, centre] : menu->getActiveActions()) {
            if (shownAction != action) continue;
            mouseTo(centre.x, centre.y);
            press(HexInputLibrary::SELECT);
            release(HexInputLibrary::SELECT);
            return;
        }
        ADD_FAILURE() << "action " << action << " not shown";
    }
    void mouseOverWindow(bool over) {
        EventHandler::addEvent(HexEvent::makeMouseOverMenuEvent(over));
        drain();
    }

    HexCreature* player = nullptr;
    HexCreature* other = nullptr;
    DebugActionMenu* menu = nullptr; // owned by the interface
    bool overWindow = false;         // the pointer is over some other window
    const HexCoord grass{5, 6, 1};
};

TEST_F(DebugActionMenuTest, OpenGroundOffersLookAndMoveToOnTheTopFaceOnly) {
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::MOVE_TO}));
    EXPECT_EQ(openAt(grass, 2), (Actions{A::LOOK}));
    // A door (no item, no creature) can be used, whatever face is pointed.
    terrain->setTile(HexCoord(7, 7, 2), HexTileLibrary::getInstance()->getTileId("wooden_door_closed"));
    EXPECT_EQ(openAt(HexCoord(7, 7, 2), 3), (Actions{A::LOOK, A::USE}));
    EventRecorder recorder({HexEvent::TILE_USE_REQUEST_EVENT});
    choose(A::USE);
    const auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(7, 7, 2));
    EXPECT_EQ(entries[0].event->getValue<int32_t>(HexEvent::TILE_FACE), 3);
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(DebugActionMenuTest, CreaturesOfferInfoAttackRenameAndCraftByWhoTheyAre) {
    selectCreature(PLAYER);
    EXPECT_EQ(openAt(grass, 2), (Actions{A::LOOK, A::INFO}));
    HexAbility* woodworking = giveAbility(player, "woodworking");
    ASSERT_EQ(woodworking->getTargetType(), HexAbility::TARGET_CRAFT);
    EXPECT_EQ(openAt(grass, 2), (Actions{A::LOOK, A::INFO, A::CRAFT}));

    world.getControlCreatureManager()->restoreEnslavement(PLAYER, OTHER, 0, {}, 0);
    selectCreature(OTHER);
    EXPECT_EQ(openAt(grass, 2), (Actions{A::LOOK, A::INFO, A::ATTACK, A::RENAME}));

    EventRecorder recorder({HexEvent::TARGET_REQUEST_EVENT, HexEvent::OPEN_RENAME_MENU_EVENT,
                            HexEvent::LOOK_AT_CREATURE_REQUEST_EVENT, HexEvent::ABILITY_USE_REQUEST_EVENT});
    choose(A::ATTACK);
    auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), PLAYER);
    EXPECT_EQ(entries[0].event->getValue<uint64_t>(HexEvent::TARGET_ID), OTHER);
    openAt(grass, 2);
    choose(A::LOOK);
    entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, HexEvent::LOOK_AT_CREATURE_REQUEST_EVENT);
    // Craft chosen for another creature (not offered, but executable): nothing.
    menu->executeAction(A::CRAFT, 0);
    drain();
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(DebugActionMenuTest, ItemActionsFollowTheOrderOfTheItemsAbilitiesEachOnce) {
    HexItem* flask = makeOn("healing_draught", grass);
    const uint64_t drink = flask->getAbilities()[0];
    HexAbility* build = makeAbility("build_scaffolding");
    HexAbility* build2 = makeAbility("build_scaffolding");
    flask->setAllAbilities({build->getId(), drink, build2->getId()});
    selectItem(flask->getId());
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::USE_ON, A::USE, A::MOVE_TO}));
    flask->setAllAbilities({drink, build->getId()});
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::USE, A::USE_ON, A::MOVE_TO}));

    EventRecorder recorder(
        {HexEvent::ABILITY_USE_REQUEST_EVENT, HexEvent::CURSOR_UPDATE_EVENT, HexEvent::LOOK_AT_ITEM_REQUEST_EVENT});
    choose(A::USE);
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, drink, HexCoord(), 6, 0}}));

    // "Use on" twice: both items' aimed abilities wait for the second click.
    openAt(grass, 6);
    choose(A::USE_ON);
    EXPECT_EQ(recorder.take().size(), 1u) << "the crosshair";
    openAt(grass, 6);
    menu->executeAction(A::USE_ON, 0); // a second "Use on" before the second click
    drain();
    recorder.take();
    EXPECT_EQ(menu->getPendingTargetAbilities(), (std::vector<uint64_t>{build->getId(), build->getId()}));
    const HexCoord target(6, 6, 1);
    pointAt(target, 6);
    release(HexInputLibrary::SELECT);
    const auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(action_world::useRequestOf(*entries[0].event), (UseRequest{PLAYER, build->getId(), target, 6, 0}));
    EXPECT_EQ(entries[1].event->getValue<int32_t>(HexEvent::CURSOR_TYPE), 0);
    EXPECT_TRUE(menu->getPendingTargetAbilities().empty());
}

// The README tells a player how to craft at a station: the action it names
// is one the station's menu offers, and choosing it uses the station's first
// crafting ability (whose use opens the crafting window).
TEST_F(DebugActionMenuTest, TheReadmesWayToCraftAtAStationIsAnActionOfItsMenu) {
    std::ifstream file(std::string(QUILLMARSH_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file.is_open());
    std::string readme;
    for (std::string word; file >> word;) readme += word + ' ';
    const std::string lead = "right click the station and choose ";
    const size_t at = readme.find(lead);
    ASSERT_NE(at, std::string::npos) << "the README says how to craft at a station";
    const size_t start = at + lead.size();
    const std::string named = readme.substr(start, readme.find_first_of(" ,.", start) - start);

    for (const auto& [station, cell] : {std::pair<const char*, HexCoord>{"cauldron", grass},
                                        std::pair<const char*, HexCoord>{"workbench", HexCoord(4, 6, 1)}}) {
        HexItem* item = makeOn(station, cell);
        selectItem(item->getId());
        const Actions offered = openAt(cell, 6);
        const auto chosen = std::find_if(offered.begin(), offered.end(),
                                         [&](A action) { return DebugActionMenu::getLabel(action) == named; });
        ASSERT_NE(chosen, offered.end()) << station << " offers no \"" << named << "\"";
        EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
        choose(*chosen);
        const std::vector<UseRequest> uses = takeUseRequests(recorder);
        ASSERT_EQ(uses.size(), 1u) << station;
        EXPECT_EQ(uses[0].abilityId, item->getAbilities().front()) << station;
        EXPECT_EQ(world.getAbility(uses[0].abilityId)->getTargetType(), HexAbility::TARGET_CRAFT) << station;
    }
}

TEST_F(DebugActionMenuTest, TheBarTheMinimapAndEmptyWindowsNarrowTheChoice) {
    selectCreature(OTHER);
    EventHandler::addEvent(HexEvent::makeAbilitySelectedSlotEvent(3));
    drain();
    EXPECT_EQ(openAt(grass, 6), Actions{}) << "over an ability bar slot: no menu";
    EventHandler::addEvent(HexEvent::makeAbilitySelectedSlotEvent(-1));
    drain();

    const HexCoord mapPos(9, 9, 1);
    EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(true, mapPos, false, HexCoord()));
    drain();
    EXPECT_EQ(openAt(grass, 6), (Actions{A::MOVE_TO, A::ADD_MARKER}));
    EventRecorder recorder({HexEvent::CREATURE_PATH_MOVE_REQUEST});
    choose(A::MOVE_TO);
    auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<HexCoord>(HexEvent::POS), mapPos) << "the minimap position";
    EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(true, mapPos, true, HexCoord(9, 8, 1)));
    drain();
    world.getMinimapMarkerManager()->addMarker(HexCoord(9, 8, 1), 5);
    EXPECT_EQ(openAt(grass, 6), (Actions{A::MOVE_TO, A::REMOVE_MARKER}));
    choose(A::REMOVE_MARKER);
    EXPECT_EQ(world.getMinimapMarkerManager()->getMarker(HexCoord(9, 8, 1)), 0u);
    EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(false, HexCoord(), false, HexCoord()));
    drain();

    overWindow = true;
    selectCreature(0);
    EXPECT_EQ(openAt(grass, 6), Actions{}) << "over a window with nothing under the pointer";
    const uint64_t bag = inventoryOf(player);
    pointAtSlot(bag, 2); // an empty slot
    selectCreature(OTHER);
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::INFO, A::ATTACK})) << "no tile actions over a window";

    // From the world the destination is the pointed tile itself.
    pointAtSlot(0, 0);
    overWindow = false;
    mouseOverWindow(false);
    selectCreature(0);
    openAt(grass, 6);
    choose(A::MOVE_TO);
    entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<HexCoord>(HexEvent::POS), grass);
}

TEST_F(DebugActionMenuTest, TheColumnHangsBelowThePointerAndStaysOnTheScreen) {
    openAt(grass, 6, 400, 600);
    EXPECT_EQ(menu->getMenuWidth(), 100) << "the shortest menu";
    auto actions = menu->getActiveActions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].second, (HexDraw::vec2d{450, 585}));
    EXPECT_EQ(actions[1].second, (HexDraw::vec2d{450, 555}));
    EXPECT_EQ(menu->getMinX(), 392);
    EXPECT_EQ(menu->getMaxX(), 508);
    EXPECT_EQ(menu->getMinY(), 532);
    EXPECT_EQ(menu->getMaxY(), 608);

    // Near the right and bottom edges the column moves in; the border ends at the edge.
    openAt(grass, 6, 1900, 20);
    EXPECT_EQ(menu->getMaxX(), 1920);
    EXPECT_EQ(menu->getMinY(), 0);
    // Near the left and top edges it is not moved.
    openAt(grass, 6, 2, 1079);
    EXPECT_EQ(menu->getMinX(), -6);

    // A weapon in a hand slot of the inventory widens the menu to its label.
    HexItem* dagger = makeIn("copper_sword", inventoryOf(player), 1);
    ASSERT_NE(dagger->getProperty(HexItem::ATTACK_TYPE), 0);
    overWindow = true;
    pointAtSlot(inventoryOf(player), 1);
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::USE_AS_PRIMARY_WEAPON}));
    EXPECT_EQ(menu->getMenuWidth(), static_cast<int32_t>(10 * 21 * 0.5 + 20));
    EventRecorder recorder({HexEvent::ACTIVE_WEAPON_REQUEST_EVENT});
    choose(A::USE_AS_PRIMARY_WEAPON);
    const auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<int32_t>(HexEvent::SLOT_NUM), 1);
}

TEST_F(DebugActionMenuTest, ClosingAndChoosingFollowTheButtons) {
    openAt(grass, 6, 400, 600);
    ASSERT_TRUE(menu->isOpen());
    press(HexInputLibrary::ACTION);
    EXPECT_FALSE(menu->isOpen()) << "a second right click closes without reopening";

    openAt(grass, 6, 400, 600);
    mouseTo(400, 602); // inside, on the skin border: no button
    release(HexInputLibrary::SELECT);
    EXPECT_TRUE(menu->isOpen());
    press(HexInputLibrary::CANCEL);
    EXPECT_TRUE(menu->isOpen()) << "Escape acts when it is let go";
    EventRecorder recorder({HexEvent::LOOK_AT_TILE_REQUEST_EVENT, HexEvent::CREATURE_PATH_MOVE_REQUEST});
    release(HexInputLibrary::CANCEL);
    EXPECT_FALSE(menu->isOpen()) << "Escape cancels the menu";
    EXPECT_TRUE(recorder.take().empty()) << "without acting";
    release(HexInputLibrary::CANCEL);
    EXPECT_FALSE(menu->isOpen()) << "and does not open a closed one";

    openAt(grass, 6, 400, 600);
    mouseTo(1000, 100);
    release(HexInputLibrary::SELECT);
    EXPECT_FALSE(menu->isOpen()) << "a release outside closes it";
    EXPECT_TRUE(recorder.take().empty());

    // A drag begun outside the menu (a window's title, an item) and let go
    // over an entry is no click on it.
    openAt(grass, 6, 400, 600);
    for (const auto& [shownAction, centre] : menu->getActiveActions()) {
        if (shownAction != A::LOOK) continue;
        mouseTo(1000, 100);
        press(HexInputLibrary::SELECT);
        mouseTo(centre.x, centre.y);
        release(HexInputLibrary::SELECT);
    }
    EXPECT_TRUE(recorder.take().empty()) << "the release that ended a drag ran the entry";

    openAt(grass, 6, 400, 600);
    choose(A::LOOK);
    const auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<HexCoord>(HexEvent::POS), grass);
    EXPECT_EQ(entries[0].event->getValue<int32_t>(HexEvent::TILE_FACE), 6);
}

TEST_F(DebugActionMenuTest, OpenAndReadAskForWhatTheItemHolds) {
    HexItem* bag = makeOn("leather_bag", grass);
    HexItem* stone = makeOn("healing_draught", HexCoord(6, 6, 1));
    stone->setAllAbilities({});
    EventRecorder recorder({HexEvent::CONTAINER_INFO_REQUEST_EVENT, HexEvent::OPEN_CONTAINER_REQUEST_EVENT,
                            HexEvent::ABILITY_USE_REQUEST_EVENT});
    selectItem(bag->getId());
    EXPECT_EQ(openAt(grass, 6), (Actions{A::LOOK, A::OPEN, A::MOVE_TO}));
    choose(A::OPEN);
    EXPECT_EQ(recorder.takeTypes(), (std::vector<HexEvent::EventType>{HexEvent::CONTAINER_INFO_REQUEST_EVENT,
                                                                      HexEvent::OPEN_CONTAINER_REQUEST_EVENT}));

    selectItem(stone->getId());
    openAt(HexCoord(6, 6, 1), 6);
    testing::internal::CaptureStdout();
    menu->executeAction(A::READ, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    drain();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_NE(printed.find("DebugActionMenu:executeAction:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("menu_selected_item_id: " + std::to_string(stone->getId()) + " \n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("found_read_ability: 0 \n"), std::string::npos) << printed;
}

} // namespace

namespace {

TEST_F(DebugActionMenuTest, AddMarkerShowsAGridOfSixToARowAndPlacesTheChosenMarkerWhereTheMenuOpened) {
    DebugActionMenu::setMarkerSource({[] { return std::vector<uint64_t>{11, 12, 13, 14, 15, 16, 17}; },
                                      [](uint64_t marker, int32_t) { return marker; }});
    interface->getMenus().clear();
    interface->getMenus().push_back(std::make_unique<DebugActionMenu>(&world, interface.get(), PLAYER));
    menu = static_cast<DebugActionMenu*>(interface->getMenus().back().get());
    DebugActionMenu::setMarkerSource({});

    const HexCoord mapPos(9, 9, 1);
    EventHandler::addEvent(HexEvent::makeMiniMapPosEvent(true, mapPos, false, HexCoord()));
    drain();
    EXPECT_EQ(openAt(grass, 6, 400, 600), (Actions{A::MOVE_TO, A::ADD_MARKER}));
    choose(A::ADD_MARKER);
    ASSERT_TRUE(menu->isOpen()) << "the menu stays open with the grid";
    const auto grid = menu->getActiveActions();
    ASSERT_EQ(grid.size(), 7u);
    const HexDraw::vec2d first = grid[0].second; // where "Add marker" was clicked
    EXPECT_EQ(grid[5].second, (first + HexDraw::vec2d{5 * 27, 0}));
    EXPECT_EQ(grid[6].second, (first + HexDraw::vec2d{0, 27})) << "the second row lies above the first";
    EXPECT_EQ(menu->getMaxX() - menu->getMinX(), 13 + 149 + 2 * 8) << "always six cells wide";
    EXPECT_EQ(menu->getMaxY() - menu->getMinY(), 2 * 27 + 2 * 8);

    // The last marker of the manager's list comes first; it lands at the map position.
    mouseTo(first.x, first.y);
    press(HexInputLibrary::SELECT);
    release(HexInputLibrary::SELECT);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(world.getMinimapMarkerManager()->getMarker(mapPos), 17u);
}

// A window in front of the menu that says which of its slots the pointer is
// on the moment it sees the pointer move, as the item windows do.
class SlotWindow : public DebugInterfaceMenuI {
public:
    explicit SlotWindow(uint64_t containerId) : DebugInterfaceMenuI(nullptr, true), containerId(containerId) {
        subscription = EventHandler::subscribeToEvent(
            HexEvent::MOUSE_MOVE_EVENT,
            [this](HexEvent* event) {
                const bool inside = checkFocus({static_cast<double>(event->getValue<int32_t>(HexEvent::POS_X)),
                                                static_cast<double>(event->getValue<int32_t>(HexEvent::POS_Y))});
                SlotHoverAnnouncer::announce(this, inside ? this->containerId : 0, inside ? 1 : 0);
            },
            "SlotWindow");
    }
    ~SlotWindow() override { SlotHoverAnnouncer::forget(this); }

private:
    uint64_t containerId;
    std::unique_ptr<EventSubscription> subscription;
};

TEST_F(DebugActionMenuTest, ARightClickThatArrivesWithTheMoveOntoAWindowBelongsToTheWindow) {
    HexItem* sword = makeIn("copper_sword", inventoryOf(player), 1);
    ASSERT_NE(sword, nullptr);
    auto& menus = interface->getMenus();
    menus.insert(menus.begin(), std::make_unique<SlotWindow>(inventoryOf(player)));
    menus.front()->setBorders(1000, 1200, 300, 500);
    mouseTo(400, 600);
    pointAt(grass, 6);

    // A slow frame: the move onto the window and the right click come in one
    // batch, so the window's announcements queue behind the click.
    EventHandler::addEvent(HexEvent::makeMouseMoveEvent(1100, 400));
    EventHandler::addEvent(HexEvent::makeInputActionEvent(HexInputLibrary::ACTION, HexInputLibrary::KEY_PRESS, 0));
    drain();
    const Actions actions = shown();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), A::MOVE_TO), 0) << "nothing for the tile behind the window";
    EXPECT_EQ(actions, (Actions{A::LOOK, A::USE_AS_PRIMARY_WEAPON})) << "the menu of the sword on the slot";
    press(HexInputLibrary::ACTION);
    menus.erase(menus.begin());
}

// The renderer picks the cell under the pointer as soon as the pointer moves;
// a right click that comes in one batch with the move is read before that
// pick's announcement. The menu is the one of the cell under the pointer at
// the click.
TEST_F(DebugActionMenuTest, ARightClickWithThePointersMoveOpensTheMenuOfTheCellUnderItNow) {
    mouseTo(400, 600);
    pointAt(grass, 6);
    const HexCoord wall(7, 6, 2);
    PointerPick::set(wall, HexFace::Face(3), {0, 0, 0});
    press(HexInputLibrary::ACTION);
    EXPECT_EQ(shown(), (Actions{A::LOOK})) << "a side face: no walking there";
    EventRecorder recorder({HexEvent::LOOK_AT_TILE_REQUEST_EVENT});
    choose(A::LOOK);
    auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<HexCoord>(HexEvent::POS), wall);

    PointerPick::clear();
}

} // namespace

// Backspace drops the controlled creature's target; before a creature is
// controlled (a name typed in the character creation window) it asks nothing
// of the server, which would refuse a request for creature 0.
TEST_F(DebugActionMenuTest, BackspaceClearsTheTargetOnlyOfAControlledCreature) {
    EventRecorder recorder({HexEvent::TARGET_REQUEST_EVENT});
    press(HexInputLibrary::TEXT_BACKSPACE);
    auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), PLAYER);
    EXPECT_EQ(entries[0].event->getValue<uint64_t>(HexEvent::TARGET_ID), 0u);

    interface->getMenus().clear();
    interface->getMenus().push_back(std::make_unique<DebugActionMenu>(&world, interface.get(), 0));
    press(HexInputLibrary::TEXT_BACKSPACE);
    EXPECT_TRUE(recorder.take().empty());
}
