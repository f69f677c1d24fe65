// The heads-up layout: which windows, in which order and where, at 1280 x 720
// and after a resize; the windows of other folders stand in as plain windows
// of their default sizes, registered as those folders register theirs.
#include "HudFixture.h"

#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/hud/DebugFpsMenu.h"
#include "graphics/hud/DebugHudLayout.h"
#include "graphics/hud/DebugInfoMessageMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/hud/DebugMenuSelectorMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/hud/DebugRulerMenuHandler.h"
#include "graphics/interface/MenuPlacement.h"

#include <algorithm>
#include <array>
#include <set>

namespace hud_test {
namespace {

using K = DebugHudWindowKinds;

// A window of another folder: only its default size matters to the layout.
template <int KindNumber>
class StandIn : public DebugInterfaceMenuI {
public:
    StandIn(HexWorld* world, HexDraw::vec2d defaultSize) : DebugInterfaceMenuI(world, true), defaultSize(defaultSize) {}
    HexDraw::vec2d getDefaultSize() override { return defaultSize; }

private:
    HexDraw::vec2d defaultSize;
};

template <int KindNumber>
void registerStandIn(HexDraw::vec2d defaultSize) {
    K::set(static_cast<K::Kind>(KindNumber),
           K::entryFor<StandIn<KindNumber>>([defaultSize](HexWorld* world, DebugInterface*, uint64_t) {
               // The size is captured by value because this runs later, when the interface makes
               // its windows and registerStandIn has long returned.
               return std::make_unique<StandIn<KindNumber>>(world, defaultSize);
           }));
}

// Call this before makeInterface, because the windows are made from the entries registered by
// then. These eleven kinds and the seven real windows of this folder fill all eighteen rows.
void registerEveryOtherWindow() {
    registerStandIn<K::ACTION_MENU>({200, 100});
    registerStandIn<K::ABILITY_BAR>({200, 100});
    registerStandIn<K::STATUS>({200, 260});
    registerStandIn<K::INVENTORY>({200, 280});
    registerStandIn<K::EXPERIENCE>({200, 200});
    registerStandIn<K::TRAINING>({200, 200});
    registerStandIn<K::CONTAINER_HANDLER>({200, 100});
    registerStandIn<K::CREATURE_INFO_HANDLER>({200, 100});
    registerStandIn<K::CRAFT_HANDLER>({200, 100});
    registerStandIn<K::BOOK_HANDLER>({200, 100});
    registerStandIn<K::RENAME_HANDLER>({200, 100});
}

using Rect = std::array<int32_t, 4>; // minX, maxX, minY, maxY

Rect rectOf(const DebugInterfaceMenuI& window) {
    return {window.getMinX(), window.getMaxX(), window.getMinY(), window.getMaxY()};
}

// The layout's table for a W x H screen, index by index, with the four
// windows of the right-hand column (status, inventory, battle list,
// experience) as given; the console ends left of the right-hand column.
std::array<Rect, K::KIND_COUNT> expectedRects(int32_t W, int32_t H, const std::array<Rect, 4>& column) {
    // Halves are whole numbers, so a 1281 x 721 screen has its middle at 640, 360. Y grows
    // upwards: the rate counter at 5 to 30 stands at the bottom and the window selector at H - 55
    // to H - 5 at the top.
    const int32_t cx = W / 2;
    const int32_t cy = H / 2;
    // Rows that take no room on the screen are expected as a single point, with equal minimum and
    // maximum, in the middle of the screen.
    const Rect point{cx, cx, cy, cy};
    return {{point, point, {W - 205, W - 5, 5, 30}, {W - 205, W - 5, H - 55, H - 5},
             {cx - 400, cx + 400, H - 100, H - 10}, column[0], column[1], column[2], column[3], {5, 205, 10, 210},
             {5, 205, H - 205, H - 5}, point, point, point, point, point, point, {300, std::min(1300, W - 215), 10, 160}}};
}

class DebugHudLayoutTest : public HudFixture {};

TEST_F(DebugHudLayoutTest, EveryWindowStandsWhereTheLayoutPutsItAndFollowsAResize) {
    controlPlayer();
    registerEveryOtherWindow();
    makeInterface(1280, 720);
    struct Case {
        int32_t W, H;
        // At 1280 x 720 the selector ends at y 665, so with gaps of 10 px the status window takes
        // 655 to 395 and the inventory 385 to 105. The battle list, 175 px high, would then end at
        // -80, so it moves left to x 865 to 1065. The ability bar reaches x 1040 there and its
        // strip begins at y 620, so the list starts at 610. At 1200 x 675 the bar reaches x 1000,
        // past the first column's left edge at 995, so even the status window starts under it, at
        // 565.
        std::array<Rect, 4> column;
    };
    // The column goes on to the left when the next window would reach the
    // bottom, and under the ability bar where the two meet.
    const std::vector<Case> cases{
        {1920, 1080, {{{1715, 1915, 755, 1015}, {1715, 1915, 465, 745}, {1715, 1915, 280, 455}, {1715, 1915, 70, 270}}}},
        {1280, 720, {{{1075, 1275, 395, 655}, {1075, 1275, 105, 385}, {865, 1065, 435, 610}, {865, 1065, 225, 425}}}},
        {1600, 900, {{{1395, 1595, 575, 835}, {1395, 1595, 285, 565}, {1395, 1595, 100, 275}, {1185, 1385, 590, 790}}}},
        {1281, 721, {{{1076, 1276, 396, 656}, {1076, 1276, 106, 386}, {866, 1066, 436, 611}, {866, 1066, 226, 426}}}},
        {1200, 675, {{{995, 1195, 305, 565}, {995, 1195, 15, 295}, {785, 985, 390, 565}, {785, 985, 180, 380}}}},
    };
    for (const Case& c : cases) {
        const int32_t W = c.W;
        const int32_t H = c.H;
        // One interface goes through all the sizes, larger and smaller in turn, so a place that
        // depended on the size before would show up here.
        interface->setSize(W, H, W, H);
        auto& menus = interface->getMenus();
        // This has to stop the test, since the loop below indexes the list up to KIND_COUNT. With
        // every kind registered, a row's index is also the number of its kind.
        ASSERT_EQ(menus.size(), static_cast<size_t>(K::KIND_COUNT)) << W << "x" << H;
        const auto expected = expectedRects(W, H, c.column);
        for (int32_t k = 0; k < K::KIND_COUNT; ++k) {
            ASSERT_NE(menus[k], nullptr);
            EXPECT_TRUE(K::get(static_cast<K::Kind>(k)).isKind(menus[k].get())) << "row " << k << " is its kind";
            EXPECT_EQ(rectOf(*menus[k]), expected[k]) << "row " << k << " at " << W << "x" << H;
        }
    }
    // The rows of this folder are the real windows.
    auto& menus = interface->getMenus();
    EXPECT_NE(dynamic_cast<DebugInfoMessageMenu*>(menus[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<DebugFpsMenu*>(menus[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<DebugMenuSelectorMenu*>(menus[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<DebugInterfaceCreatureMenu*>(menus[7].get()), nullptr);
    EXPECT_NE(dynamic_cast<DebugMiniMapMenu*>(menus[10].get()), nullptr);
    EXPECT_NE(dynamic_cast<DebugRulerMenuHandler*>(menus[15].get()), nullptr);
    auto* console = dynamic_cast<DebugConsoleMenu*>(menus[17].get());
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->isOpen()) << "the console starts hidden";
    auto* battle = dynamic_cast<DebugInterfaceCreatureMenu*>(menus[7].get());
    EXPECT_EQ(battle->getMainCreatureId(), PLAYER) << "made with the controlled creature";
}

TEST_F(DebugHudLayoutTest, FromTwelveHundredBySixHundredSeventyFiveUpEveryWindowOpensWholeOnTheScreenAndApart) {
    controlPlayer();
    registerEveryOtherWindow();
    makeInterface(1200, 675);
    // The sizes start at the smallest supported one and mix narrow, tall screens with wide, low
    // ones, because the height decides where the column breaks and the width whether it meets the
    // ability bar.
    for (auto [W, H] : {std::pair{1200, 675}, std::pair{1200, 1000}, std::pair{1210, 700}, std::pair{1366, 768},
                        std::pair{1440, 900}, std::pair{1200, 2000}, std::pair{2560, 1440}, std::pair{3840, 1100}}) {
        interface->setSize(W, H, W, H);
        const auto& menus = interface->getMenus();
        for (size_t i = 0; i < menus.size(); ++i) {
            const Rect r = rectOf(*menus[i]);
            if (r[0] == r[1]) continue; // a handler's point
            EXPECT_TRUE(r[0] >= 0 && r[1] <= W && r[2] >= 0 && r[3] <= H)
                << "row " << i << " at " << W << "x" << H << ": " << r[0] << ".." << r[1] << ", " << r[2] << ".." << r[3];
            // The ability bar takes the pointer only over its slots, in the
            // middle of its strip; at 1200 px its strip's end meets the minimap's.
            const auto apartFromOthers = [&](size_t row) {
                // Windows that occupy no area may lie under others. At 1200 x 675 the layout's
                // table puts the rate counter at y 5 to 30 and the inventory from y 15 in the same
                // column, so this check can hold only if one of them is left out.
                return menus[row]->isOccupyingArea() && row != static_cast<size_t>(K::ABILITY_BAR);
            };
            if (!apartFromOthers(i)) continue;
            // Starting at i + 1 compares each pair once. The point test above covers only row i,
            // so row j needs its own.
            for (size_t j = i + 1; j < menus.size(); ++j) {
                const Rect o = rectOf(*menus[j]);
                if (!apartFromOthers(j) || o[0] == o[1]) continue;
                // Two rectangles are apart when one ends before the other begins on either axis.
                // The comparisons include equality, so windows that share just an edge pass.
                const bool apart = r[1] <= o[0] || o[1] <= r[0] || r[3] <= o[2] || o[3] <= r[2];
                EXPECT_TRUE(apart) << "rows " << i << " and " << j << " overlap at " << W << "x" << H;
            }
        }
        auto* battle = dynamic_cast<DebugInterfaceCreatureMenu*>(menus[K::BATTLE_LIST].get());
        ASSERT_NE(battle, nullptr);
        // Five entries of 30 px and the 20 px band above them need 170 of the list's 175 px, so a
        // list cut short to fit the screen would show fewer.
        EXPECT_EQ(battle->getShownEntries(), 5) << W << "x" << H;
    }
}

TEST_F(DebugHudLayoutTest, AResizeKeepsTheWindowsAtTheirPlacesAndNoWorldMakesNone) {
    // Without the windows of the other folders, their rows are left out and
    // the column stacks the windows it has: the battle list goes under the selector.
    using K = DebugHudWindowKinds;
    for (const K::Kind kind : {K::ACTION_MENU, K::ABILITY_BAR, K::STATUS, K::INVENTORY, K::EXPERIENCE, K::TRAINING,
                               K::CONTAINER_HANDLER, K::CREATURE_INFO_HANDLER, K::CRAFT_HANDLER, K::BOOK_HANDLER,
                               K::RENAME_HANDLER}) {
        // Entries are set on the type and not on the fixture, so they are emptied here to make the
        // result independent of what was registered before. It must happen before makeInterface.
        K::set(kind, {});
    }
    controlPlayer();
    makeInterface(1280, 720);
    auto& menus = interface->getMenus();
    // Eighteen kinds less the eleven emptied ones. Left-out rows leave no gap, so an index is no
    // longer a kind number: the battle list moves from row 7 to row 3.
    ASSERT_EQ(menus.size(), 7u);
    EXPECT_EQ(rectOf(*menus[3]), (Rect{1075, 1275, 480, 655})) << "battle list right under the selector";
    std::vector<Rect> places;
    std::set<uint64_t> ids;
    for (auto& menu : menus) {
        places.push_back(rectOf(*menu));
        ids.insert(menu->getId());
    }
    // Going to another size and back must give the same rectangles, and the ids tell windows that
    // were moved from windows that were made again.
    interface->setSize(1600, 900, 1600, 900);
    interface->setSize(1280, 720, 1280, 720);
    ASSERT_EQ(menus.size(), 7u);
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(rectOf(*menus[i]), places[i]);
        EXPECT_EQ(ids.count(menus[i]->getId()), 1u) << "row " << i << " is the window it was";
    }
    // Setting the world the interface already has still replaces the windows. The list owns them,
    // so raw pointers taken from it earlier must not be used after this; the reference to the list
    // itself stays usable.
    interface->setWorld(interface->getWorld());
    for (auto& menu : menus) EXPECT_EQ(ids.count(menu->getId()), 0u) << "a world set makes every window anew";
    interface->setWorld(nullptr);
    EXPECT_TRUE(interface->getMenus().empty());
}

} // namespace
} // namespace hud_test

namespace hud_test {
namespace {

TEST(DebugHudLayoutConsoleTest, TheConsoleStaysOnTheScreenWhateverItsWidth) {
    struct Case {
        int32_t width;
        std::pair<int32_t, int32_t> range;
    };
    // At 1200 px the right end is 1200 - 215 = 985, left of the column. At 600 px that rule would
    // leave only 300 to 385, so the expected range starts at a quarter of the width and ends 5 px
    // before the edge. The widths 2 and 1 still give a range one pixel wide, neither empty nor
    // reversed.
    for (const Case& c : {Case{1920, {300, 1300}}, Case{1200, {300, 985}}, Case{1024, {300, 809}},
                          Case{600, {150, 595}}, Case{2, {0, 1}}, Case{1, {0, 1}}}) {
        EXPECT_EQ(DebugHudLayout::consoleRange(c.width), c.range) << c.width;
    }
}

} // namespace
} // namespace hud_test

namespace hud_test {
namespace {

class DebugHudPlacementTest : public HudFixture {};

TEST_F(DebugHudPlacementTest, AtTwelveHundredBySixHundredSeventyFiveNoWindowOpensWithItsTitleBarUnderTheHud) {
    controlPlayer();
    registerEveryOtherWindow();
    makeInterface(1200, 675);
    const HexDraw::vec2d screen = interface->getSize();
    // The areas are collected once, since the loops below only ask for positions and open no
    // window.
    const auto areas = interface->collectOccupiedAreas();
    // The crafting window, a container window, the inventory window.
    for (const HexDraw::vec2d size : {HexDraw::vec2d{520, 565}, HexDraw::vec2d{270, 195}, HexDraw::vec2d{200, 280}}) {
        for (const bool nearMouse : {false, true}) {
            moveMouse(600, 300);
            // The position is the middle of the new window, which is why the bounds below add and
            // subtract half its size.
            const HexDraw::vec2d c = nearMouse ? interface->findNewMenuPositionNearMouse(size)
                                               : interface->findNewMenuPosition(size);
            EXPECT_TRUE(MenuPlacement::isTitleBarFree(screen, size, areas, c))
                << size.x << " x " << size.y << (nearMouse ? " near the pointer" : "") << " at " << c.x << ", "
                << c.y;
            EXPECT_TRUE(c.x - size.x / 2 >= 0 && c.x + size.x / 2 <= screen.x && c.y - size.y / 2 >= 0 &&
                        c.y + size.y / 2 <= screen.y)
                << size.x << " x " << size.y << (nearMouse ? " near the pointer" : "") << " lies on the screen at "
                << c.x << ", " << c.y;
        }
    }
}

} // namespace
} // namespace hud_test
