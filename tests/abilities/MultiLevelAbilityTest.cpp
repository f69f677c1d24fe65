/*
 * Tests an ability that gives its holder one extra ability, chosen by the sum of the levels
 * granted to it, and the items whose grants supply those levels. A grant changes the sum, the sum
 * picks an entry of the level table, and a change of the picked type swaps the extra ability on
 * the holder. The tests give levels directly by source id or move charms between inventories and
 * the ground, and then look at which abilities the creature lists. The ability types live in a
 * library shared by the whole process, so the tests use one common set.
 */
#include "abilities/MultiLevelAbility.h"

#include "CreatureControlFixture.h"
#include "abilities/MultiLevelGrantAbility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace creature_control;

constexpr uint64_t BEARER = 3401;
constexpr uint64_t HEIR = 3402;

// Test types in the process-wide library, defined once: levels 1 and 3, and
// levels 0 and 2, of two shipped heals, and grants of each.
struct TestTypes {
    uint64_t low = 0;        // second_wind
    uint64_t high = 0;       // minor_heal
    uint64_t levels13 = 0;   // 1: low, 3: high
    uint64_t levels02 = 0;   // 0: low, 2: high
    uint64_t grantTwo = 0;   // 2 levels of levels13
    uint64_t grantOne = 0;   // 1 level of levels13
    uint64_t grantZero = 0;  // 2 levels of levels02
};

const TestTypes& types() {
    static const TestTypes defined = [] {
        HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
        TestTypes t;
        t.low = library->getAbilityId("second_wind");
        t.high = library->getAbilityId("minor_heal");
        t.levels13 = library->defineAbility(
            "test_levels_1_3", {{"TYPE", "MULTILEVEL"}, {"ABILITY", "3, minor_heal"}, {"ABILITY", "1, second_wind"}});
        t.levels02 = library->defineAbility(
            "test_levels_0_2", {{"TYPE", "MULTILEVEL"}, {"ABILITY", "0, second_wind"}, {"ABILITY", "2, minor_heal"}});
        t.grantTwo = library->defineAbility(
            "test_grant_two", {{"TYPE", "MULTILEVELGRANT"}, {"ABILITY", "test_levels_1_3"}, {"GRANTED_LEVELS", "2"}});
        // No GRANTED_LEVELS here: a grant then counts for one level.
        t.grantOne = library->defineAbility("test_grant_one",
                                            {{"TYPE", "MULTILEVELGRANT"}, {"ABILITY", "test_levels_1_3"}});
        t.grantZero = library->defineAbility(
            "test_grant_zero", {{"TYPE", "MULTILEVELGRANT"}, {"ABILITY", "test_levels_0_2"}, {"GRANTED_LEVELS", "2"}});
        return t;
    }();
    return defined;
}

class MultiLevelAbilityTest : public CreatureControlTest {
protected:
    void SetUp() override {
        CreatureControlTest::SetUp();
        // In these tests 0 also stands for no extra ability, so a shipped type that is not found
        // must stop the test here. A failed assertion in SetUp keeps the test body from running.
        ASSERT_NE(types().low, 0u);
        ASSERT_NE(types().high, 0u);
        bearer = addCarrier(BEARER, HexCoord(5, 5, 1));
        heir = addCarrier(HEIR, HexCoord(6, 5, 1));
    }
    MultiLevelAbility* makeMultiLevel(uint64_t typeId) {
        // The cast gives null when the library makes another class for the type. The check is an
        // EXPECT because ASSERT_NE does not compile in a function that returns a value.
        auto* made = dynamic_cast<MultiLevelAbility*>(
            addAbility(HexAbilityLibrary::getInstance()->makeAbility(&world, typeId, 0)));
        EXPECT_NE(made, nullptr);
        return made;
    }
    // A charm (an item carrying a grant of the type) in the creature's inventory.
    MultiLevelGrantAbility* carryCharm(uint64_t grantType, HexCreature* creature, int32_t slot, HexItem*& charm) {
        auto* grant = dynamic_cast<MultiLevelGrantAbility*>(
            addToItem(HexAbilityLibrary::getInstance()->makeAbility(&world, grantType, 0), charm));
        EXPECT_NE(grant, nullptr);
        mover->moveItem(charm->getId(), 1, inventoryOf(creature), slot);
        drain();
        return grant;
    }
    // The creature's abilities of the type.
    std::vector<uint64_t> abilitiesOfType(const HexCreature* creature, uint64_t typeId) {
        std::vector<uint64_t> found;
        for (uint64_t id : creature->getAbilities()) {
            // isAbility is asked first, so an id the creature lists but the world does not know is
            // skipped.
            if (world.isAbility(id) && world.getAbility(id)->getTypeId() == typeId) found.push_back(id);
        }
        return found;
    }
    MultiLevelAbility* multiLevelOf(const HexCreature* creature, uint64_t typeId) {
        std::vector<uint64_t> found = abilitiesOfType(creature, typeId);
        // Null for none and also for two or more, so a second multi-level ability of the type
        // makes the callers' ASSERT_NE fail.
        return found.size() == 1 ? dynamic_cast<MultiLevelAbility*>(world.getAbility(found[0])) : nullptr;
    }

    HexCreature* bearer = nullptr;
    HexCreature* heir = nullptr;
};

TEST_F(MultiLevelAbilityTest, TheGreatestLevelTheSumReachesChoosesTheExtraAbility) {
    MultiLevelAbility* levels = makeMultiLevel(types().levels13);
    EXPECT_EQ(levels->getLevelAbilities(),
              (std::map<int32_t, uint64_t>{{1, types().low}, {3, types().high}}));
    EXPECT_EQ(levels->checkTargetConditions(BEARER, HexCoord(), HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
    bearer->addAbility(levels->getId());
    drain();
    ASSERT_EQ(levels->getCurrentCreatureId(), BEARER);

    // The greatest level not above the sum wins: 2 falls back to level 1, 7 stays at level 3, and
    // 0 and -1 are below the lowest level and give nothing.
    const std::pair<int32_t, uint64_t> cases[] = {
        {0, 0}, {1, types().low}, {2, types().low}, {3, types().high}, {7, types().high}, {-1, 0},
    };
    for (const auto& [sum, expected] : cases) {
        SCOPED_TRACE(sum);
        // The source id stays 99, so each call replaces the level of the one before. Were they
        // added up, the third round would have 0 + 1 + 2 = 3 and give the high ability instead of
        // the low one.
        levels->grantLevel(99, sum);
        drain();
        EXPECT_EQ(levels->getCurrentAbilityTypeId(), expected);
        EXPECT_EQ(abilitiesOfType(bearer, types().low).size(), expected == types().low ? 1u : 0u);
        EXPECT_EQ(abilitiesOfType(bearer, types().high).size(), expected == types().high ? 1u : 0u);
    }

    // A change that keeps the chosen type keeps the instance; one that
    // changes it gives a new instance and has the old one erased.
    levels->grantLevel(99, 1);
    const uint64_t first = levels->getCurrentAbilityId();
    // The sum goes from 1 to 2, which still means level 1. With the next source it is 3 and the
    // type changes. No drain comes between, so the choice is made inside grantLevel itself.
    levels->grantLevel(7, 1);
    EXPECT_EQ(levels->getCurrentAbilityId(), first);
    levels->grantLevel(8, 1);
    EXPECT_NE(levels->getCurrentAbilityId(), first);
    EXPECT_EQ(levels->getLevelSum(), 3);
    drain();
    runTick(now() + 1000);
    EXPECT_FALSE(world.isAbility(first));
    levels->removeLevel(8);
    levels->removeLevel(12345); // no such source: nothing but the update
    EXPECT_EQ(levels->getCurrentAbilityTypeId(), types().low);
}

TEST_F(MultiLevelAbilityTest, CharmsOfOneTypeAddUpOnOneMultiLevelAbilityThatLeavesWithTheLastCharm) {
    HexItem* twoCharm = nullptr;
    HexItem* oneCharm = nullptr;
    carryCharm(types().grantTwo, bearer, 0, twoCharm);
    carryCharm(types().grantOne, bearer, 1, oneCharm);
    nextTick();
    drain();
    MultiLevelAbility* levels = multiLevelOf(bearer, types().levels13);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->getLevelSum(), 3);
    EXPECT_EQ(levels->getLevelGrants().size(), 2u);
    EXPECT_EQ(abilitiesOfType(bearer, types().high).size(), 1u);

    // Laying the charm of 2 levels on the ground leaves 3 - 2 = 1, and the extra ability falls
    // back to level 1.
    mover->moveItem(twoCharm->getId(), 1, HexCoord(4, 4, 1), 0);
    drain();
    EXPECT_EQ(levels->getLevelSum(), 1);
    EXPECT_EQ(abilitiesOfType(bearer, types().high).size(), 0u);
    EXPECT_EQ(abilitiesOfType(bearer, types().low).size(), 1u);

    mover->moveItem(oneCharm->getId(), 1, HexCoord(4, 4, 1), 0);
    drain();
    EXPECT_TRUE(abilitiesOfType(bearer, types().levels13).empty());
    EXPECT_TRUE(abilitiesOfType(bearer, types().low).empty());
    EXPECT_EQ(levels->getCurrentCreatureId(), 0u);
}

TEST_F(MultiLevelAbilityTest, AnOwnMultiLevelAbilityGivesLevelZeroAndIsLostWithTheLastGrant) {
    MultiLevelAbility* own = makeMultiLevel(types().levels02);
    bearer->addAbility(own->getId());
    drain();
    // This table has an entry for level 0, so the ability gives something before any grant exists.
    EXPECT_EQ(abilitiesOfType(bearer, types().low).size(), 1u);

    HexItem* charm = nullptr;
    MultiLevelGrantAbility* grant = carryCharm(types().grantZero, bearer, 0, charm);
    nextTick();
    drain();
    // The grant finds the ability the bearer already has and adds its 2 levels there instead of
    // making another.
    EXPECT_EQ(grant->getTargetAbilityId(), own->getId());
    EXPECT_EQ(abilitiesOfType(bearer, types().high).size(), 1u);
    EXPECT_TRUE(abilitiesOfType(bearer, types().low).empty());

    mover->moveItem(charm->getId(), 1, HexCoord(4, 4, 1), 0);
    drain();
    // With the last grant the multi-level ability itself goes, even though the bearer had it
    // before the charm, and the level 0 ability goes with it.
    EXPECT_TRUE(abilitiesOfType(bearer, types().levels02).empty());
    EXPECT_TRUE(abilitiesOfType(bearer, types().low).empty());
    EXPECT_TRUE(abilitiesOfType(bearer, types().high).empty());
    EXPECT_EQ(grant->getTargetAbilityId(), 0u);
}

TEST_F(MultiLevelAbilityTest, TheExtraAbilityMovesWithTheMultiLevelAbility) {
    MultiLevelAbility* levels = makeMultiLevel(types().levels13);
    bearer->addAbility(levels->getId());
    drain();
    levels->grantLevel(1, 3);
    drain();
    ASSERT_EQ(abilitiesOfType(bearer, types().high).size(), 1u);

    // Given to the heir while the bearer still lists it: the bearer's extra
    // ability goes before the heir's is made.
    heir->addAbility(levels->getId());
    drain();
    // Both creatures list the ability now. The holder is the one that got it last, and one
    // instance has one extra ability to give.
    EXPECT_EQ(levels->getCurrentCreatureId(), HEIR);
    EXPECT_TRUE(abilitiesOfType(bearer, types().high).empty());
    EXPECT_EQ(abilitiesOfType(heir, types().high).size(), 1u);
    // The bearer's later removal changes nothing for the heir.
    bearer->removeAbility(levels->getId());
    drain();
    EXPECT_EQ(levels->getCurrentCreatureId(), HEIR);
    EXPECT_EQ(abilitiesOfType(heir, types().high).size(), 1u);

    heir->removeAbility(levels->getId());
    drain();
    EXPECT_EQ(levels->getCurrentCreatureId(), 0u);
    EXPECT_TRUE(abilitiesOfType(heir, types().high).empty());
    // Without a holder nothing is given, and the levels stay.
    levels->grantLevel(2, 1);
    // The sum is 3 + 1 = 4 and would reach level 3, but with no holder no extra ability is made.
    EXPECT_EQ(levels->getCurrentAbilityId(), 0u);
    EXPECT_EQ(levels->getLevelSum(), 4);
}

TEST_F(MultiLevelAbilityTest, ACharmHandedOverLeavesTheOldCarrierBeforeTheNewOneGainsLevels) {
    HexItem* charm = nullptr;
    MultiLevelGrantAbility* grant = carryCharm(types().grantTwo, bearer, 0, charm);
    nextTick();
    drain();
    MultiLevelAbility* first = multiLevelOf(bearer, types().levels13);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(abilitiesOfType(bearer, types().low).size(), 1u);

    mover->moveItem(charm->getId(), 1, inventoryOf(heir), 0);
    drain();
    EXPECT_EQ(grant->getCarryingCreatureId(), HEIR);
    EXPECT_TRUE(abilitiesOfType(bearer, types().levels13).empty());
    EXPECT_TRUE(abilitiesOfType(bearer, types().low).empty());
    MultiLevelAbility* second = multiLevelOf(heir, types().levels13);
    ASSERT_NE(second, nullptr);
    // The ability is not handed on with the charm: the heir gets an instance of its own, with the
    // charm's 2 levels.
    EXPECT_NE(second->getId(), first->getId());
    EXPECT_EQ(second->getLevelSum(), 2);
    EXPECT_EQ(abilitiesOfType(heir, types().low).size(), 1u);
    EXPECT_TRUE(first->isEmpty());
}

TEST_F(MultiLevelAbilityTest, ARestoredHolderKeepsItsExtraAbilityWhenTheGrantsReturn) {
    // As a loaded game has it: the creature lists the multi-level ability
    // and its extra ability, and the three current values come from the save.
    MultiLevelAbility* levels = makeMultiLevel(types().levels13);
    HexAbility* extra = addAbility(HexAbilityLibrary::getInstance()->makeAbility(&world, types().low, 0));
    // No grant is known yet, so the sum is 0, for which this table has no entry. The restored
    // values must stand until the charm brings the level back; then the sum 1 picks the type
    // already set and the instance is kept.
    levels->setCurrentCreatureId(BEARER);
    levels->setCurrentAbilityId(extra->getId());
    levels->setCurrentAbilityTypeId(types().low);
    bearer->setAllAbilities({levels->getId(), extra->getId()});
    HexItem* charm = nullptr;
    carryCharm(types().grantOne, bearer, 0, charm);
    nextTick();
    drain();
    EXPECT_EQ(levels->getLevelSum(), 1);
    EXPECT_EQ(levels->getCurrentAbilityId(), extra->getId());
    EXPECT_EQ(abilitiesOfType(bearer, types().low), (std::vector<uint64_t>{extra->getId()}));
}

TEST_F(MultiLevelAbilityTest, ShippedBoneCharmsTeachNecromancyByTheirNumber) {
    HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    const uint64_t necromancy = library->getAbilityId("necromancy");
    const uint64_t summon = library->getAbilityId("summon_minion");
    const uint64_t raise = library->getAbilityId("raise_skeleton");
    ASSERT_NE(necromancy, 0u);
    makeIn("bone_charm", inventoryOf(bearer), 0);
    nextTick();
    EXPECT_EQ(abilitiesOfType(bearer, necromancy).size(), 1u);
    EXPECT_EQ(abilitiesOfType(bearer, summon).size(), 1u);
    EXPECT_TRUE(abilitiesOfType(bearer, raise).empty());

    makeIn("bone_charm", inventoryOf(bearer), 1);
    nextTick();
    // The second charm adds to the necromancy ability already there, and the greater sum exchanges
    // the summoning for the raising of skeletons.
    EXPECT_EQ(abilitiesOfType(bearer, necromancy).size(), 1u);
    EXPECT_TRUE(abilitiesOfType(bearer, summon).empty());
    EXPECT_EQ(abilitiesOfType(bearer, raise).size(), 1u);
}

} // namespace
