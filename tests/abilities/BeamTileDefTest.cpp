/*
 * Checks how beam and raise abilities are read from their text and what they start out with,
 * without using any of them. The plain tests turn tile values into offsets and delays and place
 * them around an anchor by facing. The fixture tests define abilities in a library of their own
 * and look at the recorded throw timing, the start values, the errors and the plant lines. The
 * last test turns to the shared library and the definitions shipped with the program.
 */
#include "abilities/BeamTileDef.h"

#include "BeamWorldFixture.h"
#include "abilities/GenericBeamAbility.h"
#include "abilities/PlantRaiseAbility.h"
#include "abilities/StepDamageOverTimeAbility.h"
#include "plants/HexPlantLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using beam_world::effectId;

// A beam tile is a bracketed pair and a delay; a raise tile has a height as third number in the
// brackets. Spaces around the numbers are skipped, and offsets and heights may be negative.
TEST(BeamTileDefTest, TileValuesReadAsWritten) {
    struct Case {
        std::string text;
        HexCoord2d offset;
        int32_t delay;
    };
    for (const Case& c : std::vector<Case>{{"(0,1),10", {0, 1}, 10},
                                           {"(2,-1),0", {2, -1}, 0},
                                           {"(-1,2),25", {-1, 2}, 25},
                                           {"( -3 , 4 ), 7", {-3, 4}, 7}}) {
        const BeamTileDef tile = readBeamTileDef(c.text);
        EXPECT_EQ(tile.offset, c.offset) << c.text;
        EXPECT_EQ(tile.delay, c.delay) << c.text;
    }
    EXPECT_EQ(readRaiseTileDef("(0,1,1),5"), (RaiseTileDef{{0, 1, 1}, 5}));
    EXPECT_EQ(readRaiseTileDef("(0,2,1),30"), (RaiseTileDef{{0, 2, 1}, 30}));
    EXPECT_EQ(readRaiseTileDef("(-2,1,-1),0"), (RaiseTileDef{{-2, 1, -1}, 0}));
}

TEST(BeamTileDefTest, MalformedTileValuesFailWithAnError) {
    // Three numbers without brackets fail just like values with a part missing or no text at all.
    // The message is compared, so the exception is caught by hand.
    for (const std::string text : {"0,1,10", "(0,1)", "(0,1", ""}) {
        try {
            readBeamTileDef(text);
            ADD_FAILURE() << text << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Error. Wrong number of parameters for TILE_AND_DELAY.") << text;
        }
    }
    // When the shape is right but a number is not, the error comes from the number conversion:
    // nothing to convert or letters give invalid_argument, a value too large for an int gives
    // out_of_range. Both are logic errors in the standard library, so a handler for runtime_error
    // does not catch them.
    EXPECT_THROW(readBeamTileDef("(0,1),"), std::invalid_argument);
    EXPECT_THROW(readBeamTileDef("(a,1),3"), std::invalid_argument);
    EXPECT_THROW(readBeamTileDef("(0,99999999999),3"), std::out_of_range);
    // The beam form is refused for a raise because the height is missing.
    EXPECT_THROW(readRaiseTileDef("(0,1),3"), std::runtime_error);
    EXPECT_THROW(readRaiseTileDef("(0,1,x),3"), std::invalid_argument);
}

// Facing 2 leaves an offset as written, and each step of the facing turns it by a sixth of a
// circle. Three steps on, at 5, (0,1) has become (0,-1). The offset (0,0) stays on the anchor
// whatever the facing.
TEST(BeamTileDefTest, OffsetsTurnWithTheFacingAndRaisesKeepTheirHeight) {
    const HexCoord anchor(5, 5, 3);
    struct Case {
        int32_t facing;
        HexCoord2d offset;
        HexCoord2d expected; // from the anchor
    };
    for (const Case& c : std::vector<Case>{{2, {0, 1}, {0, 1}},
                                           {2, {-1, 2}, {-1, 2}},
                                           {5, {0, 1}, {0, -1}},
                                           {1, {0, 1}, {1, 0}},
                                           {0, {0, 1}, {1, -1}},
                                           {3, {0, 1}, {-1, 1}},
                                           {4, {0, 1}, {-1, 0}},
                                           {4, {0, 0}, {0, 0}}}) {
        EXPECT_EQ(placeBeamTile(anchor, c.facing, c.offset), anchor + HexCoord(c.expected.q, c.expected.r, 0))
            << "facing " << c.facing;
        // Turning acts on q and r alone. From the anchor's height of 3 the raises end at 2, 3 and
        // 5, while the beam tile above stays at 3.
        for (int32_t z : {-1, 0, 2}) {
            EXPECT_EQ(placeRaiseTile(anchor, c.facing, HexCoord(c.offset.q, c.offset.r, z)),
                      anchor + HexCoord(c.expected.q, c.expected.r, z))
                << "facing " << c.facing << " z " << z;
        }
    }
}

// Adds nothing of its own; the name groups the tests that need the loaded definitions and the
// fixture's library.
class BeamDefinitionTest : public beam_world::BeamWorldTest {};

TEST_F(BeamDefinitionTest, ThrowTimingComesFromTheFirstAnchorCell) {
    const uint64_t bolt = effectId("fire_bolt");
    const uint64_t warning = effectId("fire_warning");
    // The first line is not on the anchor and is passed over, the second gives the landing delay
    // of 12, and the third, also (0,0), comes too late to change it.
    const uint64_t twice = library.defineAbility("twice", {{"TYPE", "THROW_BEAM"},
                                                            {"PROJECTILE_EFFECT", "fire_bolt"},
                                                            {"PRE_ATTACK_EFFECT", "fire_warning"},
                                                            {"TILE_AND_DELAY", "(0,1),3"},
                                                            {"TILE_AND_DELAY", "(0,0),12"},
                                                            {"TILE_AND_DELAY", "(0,0),40"}});
    const std::optional<ThrowTiming> timing = library.getAbilityThrowTiming(twice);
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->projectile_effect, bolt);
    EXPECT_EQ(timing->pre_attack_effect, warning);
    EXPECT_EQ(timing->landing_delay, 12);

    // No line lies on (0,0), so nothing happens at the landing point itself and no timing is
    // recorded, although this is a throwing beam.
    const uint64_t offCentre =
        library.defineAbility("off_centre", {{"TYPE", "THROW_BEAM"}, {"TILE_AND_DELAY", "(0,1),3"}});
    EXPECT_FALSE(library.getAbilityThrowTiming(offCentre).has_value());
    // Only throwing beams record one.
    const uint64_t generic =
        library.defineAbility("generic", {{"TYPE", "GENERIC_BEAM"}, {"TILE_AND_DELAY", "(0,0),3"}});
    EXPECT_FALSE(library.getAbilityThrowTiming(generic).has_value());
}

TEST_F(BeamDefinitionTest, KindsFixTheirStartValuesAndRefuseATargetTypeKey) {
    struct Case {
        std::string kind;
        HexAbility::TargetType target;
        HexAbility::DelayGroup group;
        uint32_t cooldown;
        bool fromInventory;
    };
    const std::vector<Case> cases = {
        {"GENERIC_BEAM", HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 200, false},
        {"THROW_BEAM", HexAbility::TARGET_GROUND, HexAbility::ALL_GROUPS, 200, false},
        {"GENERIC_RAISE", HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 200, false},
        {"THROW_RAISE", HexAbility::TARGET_GROUND, HexAbility::ALL_GROUPS, 200, false},
        {"PLANT_RAISE", HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 200, true},
        {"DAMAGE_OVER_TIME_BEAM", HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 200, false},
    };
    for (const Case& c : cases) {
        // Only TYPE is given, so what the checks below read are the values the kind itself sets.
        const uint64_t typeId = library.defineAbility("plain_" + c.kind, {{"TYPE", c.kind}});
        std::unique_ptr<HexAbility> ability = library.makeAbility(&world, typeId, 0);
        EXPECT_EQ(ability->getTargetType(), c.target) << c.kind;
        EXPECT_EQ(ability->getDelayGroup(), c.group) << c.kind;
        EXPECT_EQ(ability->getCooldown(), c.cooldown) << c.kind;
        EXPECT_EQ(ability->isUsableFromInventory(), c.fromInventory) << c.kind;
        // TARGET_SELF is refused even for the kinds that already target the user, so it is the key
        // that is not allowed and not its value.
        EXPECT_THROW(library.defineAbility("targeted_" + c.kind, {{"TYPE", c.kind}, {"TARGET_TYPE", "TARGET_SELF"}}),
                     std::runtime_error)
            << c.kind;
    }
    // Kept out of the table because this kind cannot be defined from TYPE alone: it needs a damage
    // over time type. It also starts differently, with no target, no delay group and no cooldown.
    const uint64_t step = library.defineAbility(
        "plain_step", {{"TYPE", "STEP_DAMAGE_OVER_TIME"}, {"DAMAGE_OVER_TIME_TYPE", "burning"}});
    std::unique_ptr<HexAbility> hazard = library.makeAbility(&world, step, 0);
    EXPECT_EQ(hazard->getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(hazard->getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_EQ(hazard->getCooldown(), 0u);
}

TEST_F(BeamDefinitionTest, StepHazardNeedsItsDamageOverTimeType) {
    try {
        library.defineAbility("nameless", {{"TYPE", "STEP_DAMAGE_OVER_TIME"}, {"STEP_DAMAGE", "3"}});
        ADD_FAILURE() << "a hazard without its type was defined";
    } catch (const std::runtime_error& error) {
        // Searches for a part of the message, so text put in front of it, such as the ability's
        // name, does not matter.
        EXPECT_NE(std::string(error.what()).find("STEP_DAMAGE_OVER_TIME ability missing DAMAGE_OVER_TIME_TYPE"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_THROW(library.defineAbility("bad_damage", {{"TYPE", "STEP_DAMAGE_OVER_TIME"},
                                                      {"DAMAGE_OVER_TIME_TYPE", "burning"},
                                                      {"STEP_DAMAGE", "lots"}}),
                 std::invalid_argument);
}

TEST_F(BeamDefinitionTest, PlantLinesTakeTheLastStageUnlessTheyNameOne) {
    const int32_t last = static_cast<int32_t>(
        HexPlantLibrary::getInstance()->getPlantDef(HexPlantLibrary::getInstance()->getPlantId("wheat")).tiles.size() - 1);
    // With a single stage, last would be 0 and a default of the last stage could not be told from
    // a default of 0.
    ASSERT_GT(last, 0);
    using Plant = PlantRaiseAbility::RaisePlantDef;
    const uint64_t wheat = HexPlantLibrary::getInstance()->getPlantId("wheat");
    // The parts are plant, stage and a further number that is 0 when left out. A negative stage is
    // kept as written, parts after the third are ignored, and an unknown plant gives id 0 and no
    // exception.
    EXPECT_EQ(PlantRaiseAbility::readPlantDef("wheat"), (Plant{wheat, last, 0}));
    EXPECT_EQ(PlantRaiseAbility::readPlantDef(" wheat , 0 , 4 , ignored"), (Plant{wheat, 0, 4}));
    EXPECT_EQ(PlantRaiseAbility::readPlantDef("wheat,-2"), (Plant{wheat, -2, 0}));
    EXPECT_EQ(PlantRaiseAbility::readPlantDef("no_such_plant").plant_id, 0u);

    // A stage past the end is not an error: 99 is lowered to the last stage and a warning goes to
    // standard output. The capture has to be closed by GetCapturedStdout before the text can be
    // checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(PlantRaiseAbility::readPlantDef("wheat, 99"), (Plant{wheat, last, 0}));
    const std::string warning = testing::internal::GetCapturedStdout();
    EXPECT_NE(warning.find("Warning. "), std::string::npos) << warning;
    EXPECT_NE(warning.find("target_stage: 99 "), std::string::npos) << warning;
    EXPECT_NE(warning.find(" larger than maximum for plant wheat"), std::string::npos) << warning;
    EXPECT_THROW(PlantRaiseAbility::readPlantDef("wheat, soon"), std::invalid_argument);
}

TEST_F(BeamDefinitionTest, ShippedBeamsAndRaisesLoadWithTheirPatterns) {
    // The shared instance and not the fixture's own library, because only the shared one is asked
    // for shipped names. An id of 0 means that the name is unknown.
    HexAbilityLibrary* shipped = HexAbilityLibrary::getInstance();
    for (const std::string name : {"flame_wave", "fire_bomb", "searing_ray", "smouldering_embers", "stone_spikes",
                                   "rock_wall", "briar_hedge", "sudden_growth"}) {
        EXPECT_NE(shipped->getAbilityId(name), 0u) << name;
    }
    const std::optional<ThrowTiming> bomb = shipped->getAbilityThrowTiming(shipped->getAbilityId("fire_bomb"));
    ASSERT_TRUE(bomb.has_value());
    EXPECT_EQ(bomb->projectile_effect, effectId("fire_bolt"));
    EXPECT_EQ(bomb->landing_delay, 0);
}

} // namespace
