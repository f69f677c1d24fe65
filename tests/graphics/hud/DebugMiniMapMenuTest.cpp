// The minimap without a window: its view quantities, its controls (press and
// release on the same control), the path move and the leaving report, and the
// rules that decide how a column is drawn.
#include "HudFixture.h"

#include "control/HexExploredMap.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "terrain/HexTileLibrary.h"

namespace hud_test {
namespace {

// Checks the minimap's logic through its getters, its posted events and its column and marker
// lookups, reading no pixels back. Each test starts from a fresh interface in which the player's
// creature is controlled and the minimap has been found among the menus. Input tests go through
// the fixture's pointer and action helpers, so a click must land where the control currently
// stands. The column and marker tests call the lookups directly with their own data.
class DebugMiniMapMenuTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        controlPlayer();
        makeInterface();
        // The menu list holds base pointers, so the minimap is picked out by its dynamic type.
        for (auto& menu : interface->getMenus()) {
            if (auto* found = dynamic_cast<DebugMiniMapMenu*>(menu.get())) map = found;
        }
        // A fatal failure here keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_NE(map, nullptr);
    }
    void clickControl(DebugMiniMapMenu::Control control) {
        // The buttons are placed before the position is read, because the click goes to wherever
        // the control stands at that moment.
        map->placeControlButtons();
        const HexDraw::vec2d at = map->getControlButton(control).getPos();
        click(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    }
    // Borrowed from the interface, which owns the menu; it dangles once that menu is closed or
    // rebuilt.
    DebugMiniMapMenu* map = nullptr;
};

TEST_F(DebugMiniMapMenuTest, ViewRadiusAndPanStepFollowTheZoom) {
    EXPECT_EQ(map->getMinX(), 5);
    EXPECT_EQ(map->getMaxY(), 715);
    struct Case {
        int32_t zoom, base, radius, step;
    };
    // In each row the radius is the base count plus 3 and the step is a third of the radius,
    // rounded down: 11 + 3 = 14, and 14 / 3 gives 4.
    for (const Case& c : {Case{0, 66, 69, 23}, Case{2, 33, 36, 12}, Case{5, 11, 14, 4}}) {
        // changeZoom takes a difference, not an index, so the current index is subtracted to reach
        // the wanted one.
        map->changeZoom(c.zoom - map->getZoomIndex());
        EXPECT_EQ(map->getBaseCount(), c.base) << c.zoom;
        EXPECT_EQ(map->getViewRadius(), c.radius) << c.zoom;
        EXPECT_EQ(map->getPanStep(), c.step) << c.zoom;
    }
    // Already at index 5, the last one, so ten more steps are clamped.
    map->changeZoom(10);
    EXPECT_EQ(map->getZoomIndex(), 5);
    // One step more than the limit of 64, to show that the offset stops there.
    for (int i = 0; i < 65; ++i) map->changeViewHeight(1);
    EXPECT_EQ(map->getHeightOffset(), 64);
    // The view height has a cap of its own: 2 + 64 would be 66, but 63 comes back.
    EXPECT_EQ(map->getViewHeight(2), 63);
}

TEST_F(DebugMiniMapMenuTest, AControlActsOnAReleaseOverTheControlItWasPressedOn) {
    moveMouse(100, 600); // the map window takes the focus
    clickControl(DebugMiniMapMenu::ZOOM_IN);
    // One click adds one step, from the starting index 2.
    EXPECT_EQ(map->getZoomIndex(), 3);
    // Pressed on "+", released on "-": nothing.
    map->placeControlButtons();
    const HexDraw::vec2d in = map->getControlButton(DebugMiniMapMenu::ZOOM_IN).getPos();
    const HexDraw::vec2d out = map->getControlButton(DebugMiniMapMenu::ZOOM_OUT).getPos();
    moveMouse(static_cast<int32_t>(in.x), static_cast<int32_t>(in.y));
    press();
    moveMouse(static_cast<int32_t>(out.x), static_cast<int32_t>(out.y));
    release();
    EXPECT_EQ(map->getZoomIndex(), 3);

    EXPECT_FALSE(map->isControlActive(DebugMiniMapMenu::RECENTER)) << "centred: the recenter hexagon is away";
    clickControl(DebugMiniMapMenu::PAN_2);
    // This control pans along r alone by one full pan step, which takes the view off centre and so
    // brings up the recenter control.
    EXPECT_EQ(map->getViewOffset().r, map->getPanStep());
    EXPECT_TRUE(map->isControlActive(DebugMiniMapMenu::RECENTER));
    clickControl(DebugMiniMapMenu::RECENTER);
    EXPECT_TRUE(map->isViewCentered());
    clickControl(DebugMiniMapMenu::HEIGHT_DOWN);
    EXPECT_EQ(map->getHeightOffset(), -1);
}

TEST_F(DebugMiniMapMenuTest, PathMoveOverTheMapOnlyAndLeavingReportsOnce) {
    // Both kinds are recorded into one list, so the order between them is checked too.
    record({HexEvent::CREATURE_PATH_MOVE_REQUEST, HexEvent::MINI_MAP_POS_EVENT});
    moveMouse(105, 615);
    // Without this check, a pointer that missed the map would show up only later, as a missing
    // path move.
    ASSERT_TRUE(map->isMouseOnMap());
    action(HexInputLibrary::PATH_MOVE, HexInputLibrary::KEY_PRESS);
    map->placeControlButtons();
    const HexDraw::vec2d in = map->getControlButton(DebugMiniMapMenu::ZOOM_IN).getPos();
    moveMouse(static_cast<int32_t>(in.x), static_cast<int32_t>(in.y));
    action(HexInputLibrary::PATH_MOVE, HexInputLibrary::KEY_PRESS); // over a control: nothing
    moveMouse(600, 300);
    // A second move outside the map must not post another leaving report.
    moveMouse(610, 300);
    action(HexInputLibrary::PATH_MOVE, HexInputLibrary::KEY_PRESS); // outside: nothing
    const auto events = take();
    // Three presses and two moves outside leave one path request and one invalid position.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, HexEvent::CREATURE_PATH_MOVE_REQUEST);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), PLAYER);
    EXPECT_EQ(events[1].type, HexEvent::MINI_MAP_POS_EVENT);
    EXPECT_FALSE(events[1].event->getValue<bool>(HexEvent::VALID));
}

TEST_F(DebugMiniMapMenuTest, AColumnShowsItsTopSolidTileWhenExploredAndSubstitutesOutsideTheTerrain) {
    // The flat world: dirt at 0, grass at 1, open air above.
    const HexCoord2d column(8, 8);
    EXPECT_EQ(DebugMiniMapMenu::getDrawHeight(terrain, column, 10), 1) << "the air is looked through";
    // A start below the lowest layer is answered with layer 0.
    EXPECT_EQ(DebugMiniMapMenu::getDrawHeight(terrain, column, -1), 0);

    const std::pair<HexCoord2d, int32_t> creature{HexCoord2d(5, 5), 1};
    HexExploredMap* explored = world.getExploredMap();
    auto look = map->lookAtColumn(terrain, explored, column, 3, 3, creature);
    EXPECT_EQ(look.cell, HexCoord(8, 8, 1));
    EXPECT_EQ(look.shade, DebugMiniMapMenu::Shade::BLACK) << "unexplored";
    // Marks the cell the look reported, the grass at height 1, not the view height of 3.
    explored->markExplored({8, 8, 1});
    look = map->lookAtColumn(terrain, explored, column, 3, 3, creature);
    EXPECT_EQ(look.shade, DebugMiniMapMenu::Shade::FULL);
    EXPECT_EQ(look.typeRow, flat_world::tileId("grass"));
    // This column was not marked explored above, yet it is white: the creature's own column takes
    // precedence over black.
    EXPECT_EQ(map->lookAtColumn(terrain, explored, {5, 5}, 3, 3, creature).shade, DebugMiniMapMenu::Shade::WHITE);

    // Outside the terrain: dirt, halved, up to a raw view height of 28; ocean in full colour above.
    const HexCoord2d outside(-20, 3);
    look = map->lookAtColumn(terrain, explored, outside, 28, 28, creature);
    EXPECT_EQ(look.typeRow, HexTileLibrary::getInstance()->getDirtTileId());
    EXPECT_EQ(look.shade, DebugMiniMapMenu::Shade::HALF);
    look = map->lookAtColumn(terrain, explored, outside, 40, 40, creature);
    EXPECT_EQ(look.typeRow, HexTileLibrary::getInstance()->getOceanTileId());
    EXPECT_EQ(look.shade, DebugMiniMapMenu::Shade::FULL) << "never black, explored or not";
    // The substitute cell's height is capped: a view height of 40 gives 31.
    EXPECT_EQ(look.cell.z, 31);
}

TEST_F(DebugMiniMapMenuTest, ThePointerFindsTheNearestMarkerWithinItsBox) {
    // The order is min x, max x, min y, max y, which makes a map 200 px square.
    map->setBorders(5, 205, 515, 715);
    // Two markers near the world origin; the one nearer the point wins.
    const std::vector<std::pair<HexCoord, uint64_t>> markers{{{0, 0, 1}, 1}, {{1, 0, 1}, 1}};
    const auto near0 = map->findSelectedMarker(markers, {0.5, 0});
    EXPECT_TRUE(near0.found);
    EXPECT_EQ(near0.cell, HexCoord(0, 0, 1));
    // The second marker is chosen although the first comes earlier in the list, so distance
    // decides and not order.
    const auto near1 = map->findSelectedMarker(markers, {1.2, 0});
    EXPECT_EQ(near1.cell, HexCoord(1, 0, 1));
    // With no marker near enough the result says so in its found flag, which callers must check
    // before using the cell.
    EXPECT_FALSE(map->findSelectedMarker(markers, {40, 40}).found);
}

} // namespace
} // namespace hud_test
