// The status window without a display: which bar or icon the pointer is on,
// the tooltip's delay and lines, following the controlled creature, and the
// window growing with rows of effect icons.
#include "StatusFixture.h"

#include "graphics/status/DebugStatusMenu.h"
#include "graphics/status/StatusEffectIcons.h"

#include <gtest/gtest.h>

namespace status_test {
namespace {

using Lines = std::vector<std::string>;

// Holds a status window of fixed borders, so the pointer positions in the tests can be worked out
// by hand from its edges.
class DebugStatusMenuTest : public StatusFixture {
protected:
    void SetUp() override {
        StatusFixture::SetUp();
        menu = std::make_unique<DebugStatusMenu>(&world, interface.get(), CREATURE);
        // Left, right, bottom, top: the window is 200 wide and 260 high. Y counts upwards, so the
        // tests write a point under the top edge as 660 minus the distance.
        menu->setBorders(100, 300, 400, 660);
    }
    void TearDown() override {
        // The window was given plain pointers to the world and the interface, and the base class
        // drops the interface in its own TearDown, so the window has to go first.
        menu.reset();
        StatusFixture::TearDown();
    }
    // An effect of the icon that lasts from start to end (0: no end).
    void addIconEffect(uint64_t source, uint64_t icon, uint32_t start = 0, uint32_t end = 0) {
        // The source id is the key of the effect on the creature: the tests remove effects by it
        // and register descriptions under it, while the icon id only decides the grouping.
        HexCreature::StatEffect effect;
        effect.type = HexCreature::STAT_ICON;
        effect.iconId = icon;
        effect.startTick = start;
        effect.endTick = end;
        creature->addStatEffect(source, effect);
    }

    std::unique_ptr<DebugStatusMenu> menu;
};

TEST_F(DebugStatusMenuTest, RowsOfTwentyFivePixelsFromFifteenUnderTheTopEdgeAreTheBars) {
    struct Case {
        int below;
        int x;
        int bar;
    };
    // The bar is (below - 15) / 25 rounded down, for eight bars: 39 gives 24 / 25 = 0, 40 gives 1,
    // 214 gives 199 / 25 = 7, and 215 is past the last. The side borders at 100 and 300 do not
    // count as inside.
    for (const Case& c : {Case{14, 200, -1}, Case{15, 200, 0}, Case{39, 200, 0}, Case{40, 200, 1},
                          Case{214, 200, 7}, Case{215, 200, -1}, Case{20, 100, -1}, Case{20, 101, 0},
                          Case{20, 299, 0}, Case{20, 300, -1}}) {
        EXPECT_EQ(DebugStatusMenu::hoveredBarAt(100, 300, 660, c.x, 660 - c.below), c.bar)
            << c.below << " under the top at x " << c.x;
    }
    // 60 under the top is (60 - 15) / 25 = 1.8, so bar 1.
    moveMouse(200, 660 - 60);
    EXPECT_EQ(menu->getHoveredBar(), 1);
    EXPECT_TRUE(menu->hasSelection()) << "a press on a bar starts no drag";
    // Y 100 lies below the window's bottom edge at 400, which ends the hover.
    moveMouse(200, 100);
    EXPECT_FALSE(menu->hasSelection());
}

TEST_F(DebugStatusMenuTest, TheTooltipWaitsMoreThanFortySteadyTicksAndRestartsOnAnotherBar) {
    moveMouse(200, 660 - 20);
    for (int i = 0; i < 40; ++i) step();
    EXPECT_FALSE(menu->isTooltipShown()) << "exactly 40 ticks is not enough";
    // 22 under the top is still bar 0, so the next step is the 41st tick of the same hover.
    moveMouse(210, 660 - 22); // the same bar: the delay goes on
    step();
    EXPECT_TRUE(menu->isTooltipShown());
    // 45 under the top is (45 - 15) / 25 = 1.2, bar 1. The tooltip goes at once, without waiting
    // for a tick.
    moveMouse(210, 660 - 45); // another bar: the delay starts again
    EXPECT_FALSE(menu->isTooltipShown());
    for (int i = 0; i < 41; ++i) step();
    EXPECT_TRUE(menu->isTooltipShown());
}

TEST_F(DebugStatusMenuTest, BarTooltipLinesShowTheNumbersAndNutritionAsPercentages) {
    // The arguments are bar, current, maximum and blocked. Health may show a negative value, while
    // stamina is raised to 0. The "Blocked" line appears only when the blocked amount is not 0.
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(0, -3, 20, 0), (Lines{"Health", "Total: 20", "Current: -3"}));
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(1, -3, 20, 0), (Lines{"Stamina", "Total: 20", "Current: 0"}));
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(6, 5, 9, 2),
              (Lines{"Black Mana", "Total: 9", "Current: 5", "Blocked: 2"}));
    // Bar 7 shows shares of the maximum: 50 of 200 is 25%, 20 of 200 is 10%.
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(7, 50, 200, 20), (Lines{"Nutrition: 25%", "Blocked: 10%"}));
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(7, 50, 200, 0), (Lines{"Nutrition: 25%"}));
    EXPECT_EQ(DebugStatusMenu::barTooltipTexts(7, 50, 0, 5), (Lines{"Nutrition: 0%", "Blocked: 0%"}))
        << "no maximum: no division by zero";

    set(HexCreature::MAX_STAMINA, 40);
    set(HexCreature::BLOCKED_STAMINA, 10);
    set(HexCreature::CURRENT_STAMINA, 30);
    // No step follows the move: the lines depend on the hovered bar and the creature's present
    // values, not on the delay that governs showing them.
    moveMouse(200, 660 - 45);
    EXPECT_EQ(menu->currentTooltipTexts(), (Lines{"Stamina", "Total: 40", "Current: 30", "Blocked: 10"}));
}

TEST_F(DebugStatusMenuTest, OnAServerOnlyTheLocalPlayersControlMovesTheWindow) {
    // The first argument is the connection and the second the creature taken over. Connection 0 is
    // the local player.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(5, 777));
    drain();
    EXPECT_EQ(menu->getCreatureId(), CREATURE) << "connection 5 is a remote player";
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 777));
    drain();
    EXPECT_EQ(menu->getCreatureId(), 777u);
}

TEST_F(DebugStatusMenuTest, EffectIconsGroupHoverAndGrowTheWindow) {
    // Sources 100 to 109 carry icons 9000 to 9009, one group each, until source 99 adds a second
    // effect to 9003.
    for (uint64_t i = 0; i < 10; ++i) addIconEffect(100 + i, 9000 + i);
    addIconEffect(99, 9003);   // joins the group of 9003, ahead of it
    addIconEffect(98, 0);      // no icon
    menu->updateSize();
    EXPECT_EQ(menu->getMaxY(), 660) << "the top edge stays";
    // Ten icons make rows of 7 and 3. The first row is already part of the 260, so 260 + 22.33 =
    // 282.33 becomes 283, and the bottom edge moves down.
    EXPECT_EQ(menu->getMaxY() - menu->getMinY(), 283) << "260 + one more row of 22.33, rounded up";

    const auto positions = menu->getEffectIconPositions(10);
    ASSERT_EQ(positions.size(), 10u);
    // The first of seven icons sits three spacings of 25.784 left of the middle at x 200. The
    // eighth opens the second row at one and a half spacings left.
    EXPECT_NEAR(positions[0].x, 200 - 77.352, 1e-9);
    EXPECT_NEAR(positions[0].y, 660 - 233, 1e-9);
    EXPECT_NEAR(positions[7].x, 200 - 38.676, 1e-9);
    EXPECT_NEAR(positions[7].y, 660 - 233 - 22.328944, 1e-9);

    // Group order is first appearance by source id: 9003 (source 99) comes first.
    moveMouse(static_cast<int32_t>(positions[0].x), static_cast<int32_t>(positions[0].y) + 5);
    // Five pixels above the centre still hits the icon.
    EXPECT_EQ(menu->getHoveredIcon(), 9003u);
    EXPECT_TRUE(menu->hasSelection());
    // Source 103 carries icon 9003, as source 99 does, so this hover gathers both descriptions.
    // The line break splits the first one into two tooltip lines.
    world.getStatusEffectDescriptionManager()->addDescription(103, "Cold\nShivering");
    world.getStatusEffectDescriptionManager()->addDescription(99, "Wet");
    for (int i = 0; i < 41; ++i) step();
    ASSERT_TRUE(menu->isTooltipShown());
    EXPECT_EQ(menu->currentTooltipTexts(), (Lines{"Wet", "Cold", "Shivering"}))
        << "both effects of the icon, the lower source id first, a line each";

    // Within the same icon the delay goes on; onto the next icon it restarts.
    moveMouse(static_cast<int32_t>(positions[0].x) + 3, static_cast<int32_t>(positions[0].y));
    EXPECT_TRUE(menu->isTooltipShown());
    moveMouse(static_cast<int32_t>(positions[1].x), static_cast<int32_t>(positions[1].y));
    // Source 100 comes next after the group that source 99 opened, so the second position belongs
    // to 9000.
    EXPECT_EQ(menu->getHoveredIcon(), 9000u);
    EXPECT_FALSE(menu->isTooltipShown());

    // The effects end: the window shrinks back and the hovered icon clears on the next move.
    for (uint64_t i = 0; i < 10; ++i) creature->removeStatEffect(100 + i);
    creature->removeStatEffect(99);
    menu->updateSize();
    EXPECT_EQ(menu->getMaxY() - menu->getMinY(), 260);
    // The pointer has not moved since, so the window may still hold 9000 as hovered. The lines
    // must cope with an icon that no effect carries any more.
    EXPECT_TRUE(menu->currentTooltipTexts().empty()) << "an icon that has gone has no lines";
    moveMouse(static_cast<int32_t>(positions[1].x), static_cast<int32_t>(positions[1].y));
    // 0 means no icon, which fits because effects with icon id 0 are never shown.
    EXPECT_EQ(menu->getHoveredIcon(), 0u);
}

} // namespace
} // namespace status_test
