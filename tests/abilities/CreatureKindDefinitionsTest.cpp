// The definition keys of the creature-control and multi-level kinds, read by
// their loaders into libraries of the tests' own.
#include "abilities/ControlCreatureAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/MultiLevelAbility.h"
#include "abilities/MultiLevelGrantAbility.h"
#include "abilities/RaiseCreatureAbility.h"
#include "abilities/SummonMinionAbility.h"
#include "behavior/HexBrainLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Entries = HexFileLoader::Entries;

// The error text defining the entry raises; "" when it loads.
std::string defineError(HexAbilityLibrary& library, const std::string& name, const Entries& entries) {
    // An entry that loads gives "", which matches none of the errors expected here, so a single
    // comparison covers both the failure and its text.
    try {
        library.defineAbility(name, entries);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Makes an ability through the library and returns it as its concrete kind, so that a test can
// reach getters the base class lacks. A definition that makes another kind records a failure and
// gives null; callers stop on that with ASSERT_NE. EXPECT_NE is used here because gtest's ASSERT
// macros need a function that returns void.
template <typename Kind>
std::unique_ptr<Kind> build(const HexAbilityLibrary& library, uint64_t typeId) {
    // A null world is enough, since these tests read settings back and never execute the ability.
    std::unique_ptr<HexAbility> made = library.makeAbility(nullptr, typeId, 0);
    auto* kind = dynamic_cast<Kind*>(made.get());
    EXPECT_NE(kind, nullptr);
    if (kind == nullptr) return nullptr;
    // Ownership moves only after the cast has succeeded. On the wrong kind made still holds the
    // object and deletes it; without this release two pointers would delete the same object.
    made.release();
    return std::unique_ptr<Kind>(kind);
}

uint64_t slaveBrain() { return HexBrainLibrary::getInstance()->getBrainId("slave_brain"); }

TEST(CreatureKindDefinitionsTest, ControlAndSummonStartFromTheirDefaults) {
    HexAbilityLibrary library;
    const uint64_t plain = library.defineAbility("plain", {{"TYPE", "CONTROL_CREATURE"}});
    std::unique_ptr<ControlCreatureAbility> control = build<ControlCreatureAbility>(library, plain);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTargetType(), HexAbility::TARGET_CREATURE);
    EXPECT_EQ(control->getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_EQ(control->getCooldown(), 200u);
    EXPECT_FALSE(control->isUsableFromInventory());
    EXPECT_EQ(control->getMaxRange(), 1);
    EXPECT_EQ(control->getVariableManaCostFactor(), 0.0);
    // Without a BRAIN key the ability takes slave_brain, while a missing EFFECT stays 0.
    EXPECT_EQ(control->getBrainId(), slaveBrain());
    EXPECT_EQ(control->getEffectId(), 0u);
    EXPECT_FALSE(library.hasVariableManaCost(plain));

    const uint64_t summonType = library.defineAbility("summon", {{"TYPE", "SUMMON_MINION"}});
    std::unique_ptr<SummonMinionAbility> summon = build<SummonMinionAbility>(library, summonType);
    ASSERT_NE(summon, nullptr);
    EXPECT_EQ(summon->getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_EQ(summon->getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_EQ(summon->getCooldown(), 200u);
    EXPECT_FALSE(summon->isUsableFromInventory());
    EXPECT_EQ(summon->getTeleportOutEffectId(), 0u);
}

TEST(CreatureKindDefinitionsTest, ControlKeysAndTheVariableManaCostRegistry) {
    HexAbilityLibrary library;
    // Good values are mixed with names that find nothing. An unknown brain or effect doesn't stop
    // the definition from loading; the brain then reads back as 0.
    const uint64_t half = library.defineAbility(
        "half", {{"TYPE", "CONTROL_CREATURE"}, {"MAX_RANGE", "4"}, {"VARIABLE_MANA_COST_FACTOR", "0.5"},
                 {"BRAIN", " no_such_brain "}, {"EFFECT", "no_such_effect"}, {"USABLE_FROM_INVENTORY", "1"}});
    std::unique_ptr<ControlCreatureAbility> control = build<ControlCreatureAbility>(library, half);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getMaxRange(), 4);
    EXPECT_EQ(control->getVariableManaCostFactor(), 0.5);
    EXPECT_EQ(control->getBrainId(), 0u);
    EXPECT_TRUE(control->isUsableFromInventory());
    EXPECT_TRUE(library.hasVariableManaCost(half));
    const uint64_t negative =
        library.defineAbility("negative", {{"TYPE", "CONTROL_CREATURE"}, {"VARIABLE_MANA_COST_FACTOR", "-2"}});
    // A factor has to be above zero to register the type: 0.5 did, while the default 0.0 and this
    // -2 don't, though -2 still loads.
    EXPECT_FALSE(library.hasVariableManaCost(negative));

    struct Case {
        Entries entries;
        std::string error;
    };
    // A kind accepts only the keys it reads: MAX_RANGE loads for CONTROL_CREATURE above but is
    // unknown to SUMMON_MINION. The number error is the bare text of std::stod, without the
    // ability prefix, because that exception passes through unchanged.
    const Case cases[] = {
        {{{"TYPE", "CONTROL_CREATURE"}, {"TARGET_TYPE", "TARGET_SELF"}}, "ability \"bad\": unknown property \"TARGET_TYPE\""},
        {{{"TYPE", "CONTROL_CREATURE"}, {"VARIABLE_MANA_COST_FACTOR", "much"}}, "stod"},
        {{{"TYPE", "SUMMON_MINION"}, {"MAX_RANGE", "2"}}, "ability \"bad\": unknown property \"MAX_RANGE\""},
    };
    for (const Case& c : cases) {
        HexAbilityLibrary fresh;
        EXPECT_EQ(defineError(fresh, "bad", c.entries), c.error);
    }
}

TEST(CreatureKindDefinitionsTest, RaiseReadsWeightedCreaturesAndGetsItsOwnZeroExperienceRoll) {
    HexAbilityLibrary library;
    // CREATURE may be repeated, and the entries keep their order. The weight after the comma is
    // optional: "skeleton" gets 1.0 and "goblin, 3" gets 3.0.
    const uint64_t first = library.defineAbility(
        "first", {{"TYPE", "RAISE_CREATURE"}, {"CREATURE", "skeleton"}, {"CREATURE", "goblin, 3"},
                  {"ITEM_LIST", "no_such_list"}, {"MAX_RANGE", "2"}});
    const uint64_t second = library.defineAbility("second", {{"TYPE", "RAISE_CREATURE"}, {"CREATURE", "skeleton"}});
    std::unique_ptr<RaiseCreatureAbility> raise = build<RaiseCreatureAbility>(library, first);
    ASSERT_NE(raise, nullptr);
    ASSERT_EQ(raise->getRaisableCreatures().size(), 2u);
    EXPECT_EQ(raise->getRaisableCreatures()[0].weight, 1.0);
    EXPECT_EQ(raise->getRaisableCreatures()[1].weight, 3.0);
    EXPECT_EQ(raise->getItemListId(), 0u);
    EXPECT_EQ(raise->getMaxRange(), 2);
    EXPECT_EQ(raise->getBrainId(), slaveBrain());
    EXPECT_EQ(raise->getTargetType(), HexAbility::TARGET_ITEM);
    EXPECT_EQ(raise->getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_TRUE(raise->isUsableFromInventory());

    // The roll can be reached by type id and is carried by the made ability as well. The two types
    // must not share one, or changing the roll of the first would change the second; it starts as
    // the constant 0.
    const uint64_t roll = library.getAbilityExperienceRollId(first);
    EXPECT_NE(roll, 0u);
    EXPECT_EQ(raise->getExperienceRollId(), roll);
    EXPECT_NE(library.getAbilityExperienceRollId(second), roll);
    EXPECT_EQ(library.getAbilityDiceRolls().at(roll), HexDiceRoll::parse("0"));

    const std::string prefix = "ability \"bad\": ";
    struct Case {
        Entries entries;
        std::string error;
    };
    // Weights must be above zero, so 0 and -2 are both refused, and the message repeats the entry
    // as written, spacing included. The first case shows that other valid keys don't make up for a
    // missing CREATURE.
    const Case cases[] = {
        {{{"TYPE", "RAISE_CREATURE"}, {"ITEM_LIST", "remains"}, {"MAX_RANGE", "3"}},
         prefix + "RAISE_CREATURE ability missing CREATURE"},
        {{{"TYPE", "RAISE_CREATURE"}, {"CREATURE", "skeleton, 0"}},
         prefix + "RAISE_CREATURE creature weight must be positive: skeleton, 0"},
        {{{"TYPE", "RAISE_CREATURE"}, {"CREATURE", "skeleton,-2"}},
         prefix + "RAISE_CREATURE creature weight must be positive: skeleton,-2"},
        {{{"TYPE", "RAISE_CREATURE"}, {"CREATURE", "skeleton, heavy"}}, "stod"},
        {{{"TYPE", "RAISE_CREATURE"}, {"CREATURE", ""}}, prefix + "RAISE_CREATURE ability has an empty CREATURE"},
    };
    for (const Case& c : cases) {
        HexAbilityLibrary fresh;
        EXPECT_EQ(defineError(fresh, "bad", c.entries), c.error);
        EXPECT_EQ(fresh.getAbilityExperienceRollId(1), 0u) << "no roll for a failed definition";
    }
}

TEST(CreatureKindDefinitionsTest, MultiLevelKeepsItsLevelsInOrderAndResolvesNamesLate) {
    HexAbilityLibrary library;
    // The entries are out of order, repeat level 2 and name abilities that aren't defined yet. The
    // map comes out sorted by level, and the later entry for a level wins: 2 is first summon, then
    // control. The name "nothing" is never defined, so level 1 maps to 0; -1 is accepted as a
    // level.
    const uint64_t levels = library.defineAbility(
        "levels", {{"TYPE", "MULTILEVEL"}, {"ABILITY", "5, later"}, {"ABILITY", "2, summon"},
                   {"ABILITY", "1, nothing"}, {"ABILITY", "2, control"}, {"ABILITY", "-1, summon"}});
    // These follow the multi-level definition, so its names can only be found if they are resolved
    // after defineAbility has returned.
    const uint64_t summon = library.defineAbility("summon", {{"TYPE", "SUMMON_MINION"}});
    const uint64_t control = library.defineAbility("control", {{"TYPE", "CONTROL_CREATURE"}});
    const uint64_t later = library.defineAbility("later", {{"TYPE", "SUMMON_MINION"}});

    const std::map<int32_t, uint64_t> expected{{-1, summon}, {1, 0}, {2, control}, {5, later}};
    std::unique_ptr<MultiLevelAbility> multi = build<MultiLevelAbility>(library, levels);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->getLevelAbilities(), expected);
    EXPECT_EQ(multi->getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(multi->getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_EQ(multi->getCooldown(), 0u);
    const std::map<int32_t, uint64_t>& looked = library.getMultilevelAbilityAbilities(levels);
    EXPECT_EQ(looked, expected);
    // Repeated lookups return the same map object, not a fresh copy.
    EXPECT_EQ(&library.getMultilevelAbilityAbilities(levels), &looked);
    // A type of another kind and an id that was never defined both give an empty map instead of an
    // error.
    EXPECT_TRUE(library.getMultilevelAbilityAbilities(summon).empty());
    EXPECT_TRUE(library.getMultilevelAbilityAbilities(999).empty());

    const uint64_t grantType = library.defineAbility("grant", {{"TYPE", "MULTILEVELGRANT"}, {"ABILITY", "levels"}});
    std::unique_ptr<MultiLevelGrantAbility> grant = build<MultiLevelGrantAbility>(library, grantType);
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(grant->getTargetAbilityTypeId(), levels);
    EXPECT_EQ(grant->getGrantedLevels(), 1);
    EXPECT_EQ(grant->getTargetType(), HexAbility::TARGET_NONE);
    // The check answers ABILITY_PASSIVE without needing a world, which build passes as null.
    EXPECT_EQ(grant->checkTargetConditions(1, HexCoord(), HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);

    const std::string wrong = "ability \"bad\": Error. Wrong number of parameters for MULTILEVEL.";
    // An entry needs exactly two parts around a comma; three, one and an empty value fail alike.
    // The valid "1, ok" before it shows that one bad entry discards the whole definition,
    // including levels already read.
    for (const char* value : {"1, a, b", "1", ""}) {
        HexAbilityLibrary fresh;
        EXPECT_EQ(defineError(fresh, "bad", {{"TYPE", "MULTILEVEL"}, {"ABILITY", "1, ok"}, {"ABILITY", value}}),
                  wrong)
            << value;
        EXPECT_TRUE(fresh.getMultilevelAbilityAbilities(1).empty()) << "a failed entry records no levels";
    }
    // A level that isn't a number lets the text of std::stoi through without the ability prefix,
    // unlike the wrong-count message above.
    HexAbilityLibrary fresh;
    EXPECT_EQ(defineError(fresh, "bad", {{"TYPE", "MULTILEVEL"}, {"ABILITY", "one, summon"}}), "stoi");
    EXPECT_EQ(defineError(fresh, "worse", {{"TYPE", "MULTILEVELGRANT"}, {"GRANTED_LEVELS", "x"}}), "stoi");
}

} // namespace
