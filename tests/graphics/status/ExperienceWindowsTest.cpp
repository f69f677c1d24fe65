// The experience and training windows' arithmetic: progress within a level,
// the wrapping of a roll's formula, the pie's sectors and which one the
// pointer is on, and the training window following the controlled creature.
#include "StatusFixture.h"

#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace status_test {
namespace {

constexpr double PI = 3.141592653589793;

TEST(ExperienceMenuTest, TheBarShowsProgressWithinTheCurrentLevel) {
    struct Case {
        int32_t level, experience;
        float fraction;
    };
    // Level 0 runs from 0 to 60, so 30 is half. Level 1 runs from 60 to 180, so 120 gives (120 -
    // 60) / 120 = 0.5. Experience below or above the level's range is held at 0 or 1.
    for (const Case& c : {Case{0, 30, 0.5f}, Case{1, 60, 0}, Case{1, 120, 0.5f}, Case{1, 20, 0}, Case{1, 180, 1},
                          Case{1, 5000, 1}}) {
        EXPECT_FLOAT_EQ(DebugExperienceMenu::progressFraction(c.level, c.experience), c.fraction)
            << "level " << c.level << " with " << c.experience;
    }
}

TEST(ExperienceMenuTest, FormulaTermsWrapAtTheWidthAndALeadingPlusStays) {
    // A fixed width per character makes the wrapping predictable without loading a font.
    const auto tenPerCharacter = [](const std::string& text) { return 10.0f * static_cast<float>(text.size()); };
    using Lines = std::vector<std::string>;
    // 13 characters are 130 wide and fit into 160.
    EXPECT_EQ(DebugExperienceMenu::wrapFormula("2+3d6+1d4+1d8", 160, tenPerCharacter), (Lines{"2+3d6+1d4+1d8"}));
    // The first line is 50 wide at a limit of 25, so the width is no hard limit for a line. The
    // plus at which a line breaks is dropped.
    EXPECT_EQ(DebugExperienceMenu::wrapFormula("2+3d6+1d4+1d8", 25, tenPerCharacter),
              (Lines{"2+3d6", "1d4", "1d8"}));
    EXPECT_EQ(DebugExperienceMenu::wrapFormula("12d100", 5, tenPerCharacter), (Lines{"12d100"}))
        << "a lone wide term keeps a line";
    EXPECT_EQ(DebugExperienceMenu::wrapFormula("+1d6+2", 160, tenPerCharacter), (Lines{"+1d6+2"}));
    EXPECT_TRUE(DebugExperienceMenu::wrapFormula("", 160, tenPerCharacter).empty());
}

// Fills the ten scores in the order of the properties below. It takes at most ten values, since
// both arrays are indexed without a check.
HexEvent::ExperienceStatScores scores(std::initializer_list<int32_t> values) {
    const HexCreature::Property order[10] = {
        HexCreature::MAX_HEALTH,     HexCreature::MAX_STAMINA,    HexCreature::MAX_BLUE_MANA,
        HexCreature::MAX_RED_MANA,   HexCreature::MAX_BROWN_MANA, HexCreature::MAX_WHITE_MANA,
        HexCreature::MAX_BLACK_MANA, HexCreature::MEELE_DICE_LEVEL, HexCreature::RANGED_DICE_LEVEL,
        HexCreature::SPELL_DICE_LEVEL};
    HexEvent::ExperienceStatScores out{};
    int i = 0;
    for (int32_t v : values) out[i] = {order[i], v}, ++i;
    // Carries on from where the given values ended, so an entry without a value still names its
    // property, with score 0.
    for (; i < 10; ++i) out[i] = {order[i], 0};
    return out;
}

TEST(TrainingMenuTest, SectorsSplitTheCircleByScoreAndTheFirstTwoAreLarger) {
    using S = DebugExperienceStatScoreMenu;
    // The scores add up to 10, so health takes 5/10 of the circle up to PI, stamina 3/10 up to 1.6
    // PI and blue mana 2/10 up to 2 PI.
    const auto sectors = S::computeSectors(scores({5, 3, 2}), 185);
    // Statistics with score 0 keep an empty sector, so a sector's index is also the index of its
    // score.
    ASSERT_EQ(sectors.size(), 10u);
    EXPECT_FLOAT_EQ(sectors[0].start, 0);
    EXPECT_NEAR(sectors[0].end, PI, 1e-6);
    EXPECT_NEAR(sectors[1].end, 1.6 * PI, 1e-6);
    EXPECT_NEAR(sectors[2].end, 2 * PI, 1e-6);
    // The first two sectors reach 0.42 of 185, the others 0.4.
    EXPECT_FLOAT_EQ(sectors[0].radius, 77.7f);
    EXPECT_FLOAT_EQ(sectors[2].radius, 74.0f);
    EXPECT_TRUE(S::computeSectors(scores({}), 185).empty()) << "all zero: nothing drawn";

    struct Case {
        double dx, dy;
        int hovered;
    };
    // Angles start at the top and run clockwise, with dy upwards: (50, 0) is at 0.5 PI in sector
    // 0, (-76, 0) at 1.5 PI in sector 1, and (-20, 50) at about 1.88 PI in sector 2. Straight up,
    // 77.5 is within the radius of 77.7 and 78 is outside, which gives -1.
    for (const Case& c : {Case{50, 0, 0}, Case{76, 0, 0}, Case{-76, 0, 1}, Case{0, 76, 0}, Case{0, 77.5, 0},
                          Case{0, 78, -1}, Case{-20, 50, 2}}) {
        EXPECT_EQ(S::hoveredSector(sectors, c.dx, c.dy), c.hovered) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(S::statName(HexCreature::SPELL_DICE_LEVEL), "Magic Skill");
    // A property that is not trained has an empty name.
    EXPECT_EQ(S::statName(HexCreature::LEVEL), "");
}

// The tests above need only static functions. Following the controlled creature takes a world, an
// interface and the event queue, hence the fixture.
class TrainingMenuFollowTest : public StatusFixture {};

TEST_F(TrainingMenuFollowTest, ScoresOfTheShownCreatureOnlyAndAChangeOfControlEmptiesTheChart) {
    DebugExperienceStatScoreMenu menu(&world, interface.get(), CREATURE);
    menu.setBorders(500, 700, 500, 700);
    EXPECT_FLOAT_EQ(menu.getChartRadius(), 185);
    // An event for another creature must leave the chart empty, although the window receives
    // events of this type.
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(CREATURE + 1, scores({1})));
    drain();
    EXPECT_FALSE(menu.hasScores());
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(CREATURE, scores({5, 3, 2})));
    drain();
    ASSERT_TRUE(menu.hasScores());
    EXPECT_EQ(menu.getScores()[1].score, 3);

    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(4, CREATURE + 1));
    drain();
    EXPECT_TRUE(menu.hasScores()) << "a remote player's control on a server changes nothing";
    // Connection 0 is the local player. Taking over another creature changes the id and drops the
    // old scores, so the chart never shows one creature's training under another's id.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, CREATURE + 1));
    drain();
    EXPECT_EQ(menu.getCreatureId(), CREATURE + 1);
    EXPECT_FALSE(menu.hasScores());
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(CREATURE, scores({9})));
    drain();
    EXPECT_FALSE(menu.hasScores()) << "the old creature's scores no longer count";
    // The filter now goes by the new id, so the same kind of event that was refused at the start
    // is accepted.
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(CREATURE + 1, scores({9})));
    drain();
    EXPECT_TRUE(menu.hasScores());
}

} // namespace
} // namespace status_test
