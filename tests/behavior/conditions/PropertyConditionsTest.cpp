/*
 * Checks the conditions that are true while a creature's property lies within a range, given
 * either as fixed bounds or as fractions of a reference value. Health moves by itself as ticks
 * pass, so the condition computes the tick of its next re-check from the value and its rate; a
 * property that does not tick is judged again only when it is updated. The helpers change the
 * creature and then drain the queue, so the condition has seen the change before a test reads its
 * score or re-check tick.
 */
#include "behavior/BrainTestSupport.h"
#include "behavior/conditions/ConditionPropertyRange.h"
#include "behavior/conditions/ConditionPropertyRatioRange.h"

using namespace brain_test;

namespace {

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

class PropertyConditionsTest : public BrainWorldTest {
protected:
    // Dereferences the lookup directly, so CREATURE must be in the world before any of the helpers
    // below is used.
    HexCreature& creature() { return *world.getCreature(CREATURE); }

    // Health of the test creature: max, regeneration per 65536 ticks, current (anchored now).
    void setHealth(int32_t max, int32_t regen, int32_t current) {
        // The maximum goes in before the current value, because current health is capped by it.
        creature().setProperty(HexCreature::MAX_HEALTH, max, EFFECTIVE);
        creature().setProperty(HexCreature::HEALTH_REGEN, regen, EFFECTIVE);
        creature().setProperty(HexCreature::CURRENT_HEALTH, current, EFFECTIVE);
        drain();
    }
    void set(HexCreature::Property property, int32_t value, HexCreature::PropertyType type = EFFECTIVE) {
        creature().setProperty(property, value, type);
        drain();
    }
    template <typename Condition>
    Condition& init(std::unique_ptr<Condition>& condition) {
        condition->initialize(CREATURE, [this](unsigned long long, int score) { reports.push_back({now(), score}); });
        return *condition;
    }

    std::vector<std::pair<uint32_t, int>> reports; // (tick, score)
};

} // namespace

TEST_F(PropertyConditionsTest, ARisingValueIsRecheckedExactlyWhereItCrossesEachBound) {
    setHealth(200, 65536, 40);  // one unit per tick
    const uint32_t t = now();
    auto condition = std::make_unique<ConditionPropertyRange>(&world, HexCreature::CURRENT_HEALTH, 50, 100);
    init(condition);
    EXPECT_EQ(condition->getScore(), -1);
    // The re-check falls one tick after the value meets the bound: 40 reaches 50 at t + 10 and is
    // checked at t + 11.
    EXPECT_EQ(condition->getRecheckTick(), t + 11);
    runTicks(70);
    // The value stands at 100 at t + 60, which is still inside, and at 101 at t + 61, where false
    // is reported.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t + 11, 1}, {t + 61, -1}}));
    EXPECT_EQ(condition->getName(), "ConditionPropertyRange");
}

TEST_F(PropertyConditionsTest, AFallingValueReportsTrueAtOnceAndFalseWhereItLeaves) {
    setHealth(200, -65536, 60);
    const uint32_t t = now();
    auto condition = std::make_unique<ConditionPropertyRange>(&world, HexCreature::CURRENT_HEALTH, 50, 100);
    init(condition);
    // A range that holds from the start is reported while initialize is still running, so the
    // callback must be ready for use by then.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t, 1}})) << "reported from initialize";
    runTicks(100);
    // Falling by one per tick, 60 becomes 50 at t + 10, still inside, and 49 at t + 11.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t, 1}, {t + 11, -1}}));
}

TEST_F(PropertyConditionsTest, OnlyTheWatchedPropertiesOfTheCreatureReEvaluate) {
    setHealth(200, 65536, 40);
    const uint32_t t = now();
    auto condition = std::make_unique<ConditionPropertyRange>(&world, HexCreature::CURRENT_HEALTH, 50, 100);
    init(condition);
    ASSERT_EQ(condition->getRecheckTick(), t + 11);
    set(HexCreature::MAX_STAMINA, 70);
    // Stamina has no part in the watched value, so the planned re-check stays where it was.
    EXPECT_EQ(condition->getRecheckTick(), t + 11);
    set(HexCreature::HEALTH_REGEN, 2 * 65536);  // the re-check moves: 40 + 2 per tick reaches 50 after 5
    EXPECT_EQ(condition->getRecheckTick(), t + 6);
    set(HexCreature::BLOCKED_HEALTH, 5, BASE);  // a base change re-evaluates too
    set(HexCreature::MAX_HEALTH, 30);            // capped at 30: the value can never reach 50
    EXPECT_TRUE(reports.empty());
    set(HexCreature::CURRENT_HEALTH, 75);
    EXPECT_EQ(reports.size(), 0u) << "clamped to max minus blocked, still below 50";
    // The 5 blocked went into the base values and takes nothing off the effective ones, so 75 is
    // held to 30 and not to 25.
    EXPECT_EQ(creature().getProperty(HexCreature::CURRENT_HEALTH, EFFECTIVE), 30);
}

TEST_F(PropertyConditionsTest, ANonTickingPropertyIsEvaluatedOnItsUpdatesOnly) {
    set(HexCreature::LEVEL, 3);
    auto condition = std::make_unique<ConditionPropertyRange>(&world, HexCreature::LEVEL, 5, 9);
    init(condition);
    // A re-check tick of 0 means that none is planned.
    EXPECT_EQ(condition->getRecheckTick(), 0u);
    set(HexCreature::LEVEL, 4);
    EXPECT_TRUE(reports.empty()) << "an unchanged score is not reported";
    set(HexCreature::LEVEL, 5);
    set(HexCreature::LEVEL, 9);
    set(HexCreature::LEVEL, 10);
    runTicks(5);
    // Level 5 enters the range, 9 is still inside because the upper bound is included, and 10
    // leaves it, which makes two reports.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().second, -1);
    EXPECT_EQ(condition->getRecheckTick(), 0u);
}

TEST_F(PropertyConditionsTest, RatioBoundsAreTruncatedFractionsOfTheReference) {
    setHealth(15, 0, 7);
    // Current health is measured against the maximum: 15 times 0.0 and 0.5 gives a range of 0 to
    // 7.
    auto health = std::make_unique<ConditionPropertyRatioRange>(&world, HexCreature::CURRENT_HEALTH, 0.0, 0.5);
    init(health);
    EXPECT_EQ(health->getScore(), 1) << "high is 7, 7.5 truncated";
    set(HexCreature::CURRENT_HEALTH, 8);
    EXPECT_EQ(health->getScore(), -1);

    // A non-ticking property is measured against its own base value.
    set(HexCreature::LEVEL, 3, BASE);
    set(HexCreature::LEVEL, 3);
    auto level = std::make_unique<ConditionPropertyRatioRange>(&world, HexCreature::LEVEL, 1.0, 10.0);
    init(level);
    EXPECT_EQ(level->getName(), "ConditionPropertyRatioRange");
    // With a base of 3 the ratios 1.0 and 10.0 give a range of 3 to 30, both ends included. The
    // values 31 and 2 lie just outside, and 29 shows that the score recovers.
    const std::vector<std::pair<int32_t, int>> cases = {{3, 1}, {30, 1}, {31, -1}, {2, -1}, {29, 1}};
    for (auto [value, expected] : cases) {
        set(HexCreature::LEVEL, value);
        EXPECT_EQ(level->getScore(), expected) << value;
    }
    // A reference of 0 leaves only 0 inside.
    set(HexCreature::LEVEL, 0, BASE);
    // The effective level is still 29 here, so the change of the base value alone turns the score
    // false.
    EXPECT_EQ(level->getScore(), -1);
    set(HexCreature::LEVEL, 0);
    EXPECT_EQ(level->getScore(), 1);
}

TEST_F(PropertyConditionsTest, FarAwayBoundsNeedNo32BitProduct) {
    setHealth(100000, 65536, 10);
    const uint32_t t = now();
    auto condition = std::make_unique<ConditionPropertyRange>(&world, HexCreature::CURRENT_HEALTH, 50000, 60000);
    init(condition);
    // From 10 to 50000 takes 49990 ticks, plus one for the re-check. At 65536 per tick-rate unit
    // the product is 3276144640, more than a signed 32-bit integer can hold.
    EXPECT_EQ(condition->getRecheckTick(), t + 1 + 49990);
}
