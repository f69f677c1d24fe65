/*
 * Runs the heal abilities on one creature in a test world and compares its resources and the
 * recorded events with values worked out by hand. The fixture adds the creature and moves time on;
 * a test then fills resources, registers a roll under a known id and starts the ability. Dice are
 * fixed to a single outcome before each use, so the sums are exact. Sharing an amount among
 * resources and clamping a sum are also tested directly, without an ability instance.
 */
#include "abilities/HealAbility.h"

#include "AbilityWorldFixture.h"
#include "abilities/HealConsumableAbility.h"
#include "abilities/HexHealDistribution.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using flat_world::EventRecorder;
using flat_world::Recorded;

constexpr uint64_t HEALER = 2301;
// An ability holds only this id and looks the roll up when used, so a test can register or replace
// the roll after constructing the ability.
constexpr uint64_t HEAL_ROLL = 7301;
// The two effect ids differ so that the event showing the number can be told from the one showing
// the plain effect.
constexpr uint64_t TEXT_EFFECT = 41;
constexpr uint64_t EFFECT = 42;

class HealAbilityTest : public AbilityWorldTest {
protected:
    // The base set-up has to run first, because the caster is placed in the world it prepares.
    void SetUp() override {
        AbilityWorldTest::SetUp();
        healer = addCaster(HEALER, HexCoord(8, 8, 1));
        runTick(START_TICK + 500); // past the first cooldown of fresh abilities
    }
    // Registering again under the same id replaces the earlier roll, which lets one test go from a
    // healing roll to a harmful one.
    void setRoll(const char* text) { world.getDiceRollManager()->registerRoll(HEAL_ROLL, HexDiceRoll::parse(text)); }
    // Sets the resource's maximum and current value (nothing blocked).
    void fill(C::Property current, int32_t max, int32_t now) {
        const C::TickingProperties& group = C::getTickingProperties(current);
        healer->setProperty(group.max, max, EFFECTIVE);
        healer->setProperty(current, now, EFFECTIVE);
    }
    // Calls the ability directly, without the request that a player's use would go through, then
    // drains the world so that the results can be read straight afterwards.
    void use(HexAbility* ability) {
        ability->execute(HEALER, HexCoord(0, 0, 0), HexFace::Face(6), 999);
        drain();
    }

    HexCreature* healer = nullptr;
};

// The amount is split evenly, the remainder goes one by one to the first properties, and what a
// full resource cannot take moves on. In the first row 10 splits into 5 and 5; health has room for
// 3, so its spare 2 raise stamina's gain to 7.
TEST_F(HealAbilityTest, DistributionSharesTheAmountAndPassesOnWhatDoesNotFit) {
    struct Case {
        std::string name;
        std::vector<std::pair<C::Property, int32_t>> rooms; // property, room (-1: not a resource)
        int amount;
        std::vector<int32_t> gains; // per listed property
        int given;
    };
    const C::Property H = C::CURRENT_HEALTH, S = C::CURRENT_STAMINA, B = C::CURRENT_BLUE_MANA;
    const std::vector<Case> cases = {
        {"room flows on", {{H, 3}, {S, 10}}, 10, {3, 7}, 10},
        {"remainder to the first", {{H, 9}, {S, 9}, {B, 9}}, 5, {2, 2, 1}, 5},
        {"too little for all", {{H, 9}, {S, 9}, {B, 9}}, 2, {1, 1, 0}, 2},
        {"everything full", {{H, 0}, {S, 0}}, 10, {0, 0}, 0},
        {"not a resource takes all", {{H, 2}, {C::LEVEL, -1}}, 10, {2, 8}, 10},
        {"nothing to give", {{H, 5}}, 0, {0}, 0},
        {"a negative amount", {{H, 5}}, -4, {0}, 0},
    };
    for (const Case& c : cases) {
        std::vector<C::Property> listed;
        std::vector<int32_t> before;
        for (auto [property, room] : c.rooms) {
            // Room is made by lowering the current value below a fixed maximum of 20: a room of 3
            // means 17 of 20. A property without a maximum is just set to 3 and can take any
            // amount, which is why LEVEL gains 8 in its row.
            if (room >= 0) fill(property, 20, 20 - room);
            else healer->setProperty(property, 3, EFFECTIVE);
            listed.push_back(property);
            // Read after the set-up above, so the difference checked later is the heal alone.
            before.push_back(value(healer, property));
        }
        // The return value is what was really handed out, so it is 0 when everything is full or
        // the amount is negative.
        EXPECT_EQ(HexHealDistribution::distributeHeal(healer, listed, c.amount), c.given) << c.name;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(value(healer, listed[i]) - before[i], c.gains[i]) << c.name << " #" << i;
        }
    }
}

TEST_F(HealAbilityTest, HealAddsItsRollAsRolledAndShowsIt) {
    HealAbility heal(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0, C::CURRENT_HEALTH, HEAL_ROLL,
                     TEXT_EFFECT, EFFECT);
    heal.setDiceType(HexCombatHandler::SPELL_DICE);
    fill(C::CURRENT_HEALTH, 10, 4);
    // Two one-sided dice give 2, plus 1 makes 3, which lifts health from 4 to 7, well below the
    // maximum of 10.
    setRoll("1+2d1"); // always 3
    EventRecorder events({E::DICE_USE_EVENT, E::TRIGGER_EFFECT_EVENT, E::ABILITY_USE_EVENT});
    use(&heal);
    EXPECT_EQ(value(healer, C::CURRENT_HEALTH), 7);
    const std::vector<Recorded> recorded = events.take();
    // The order is fixed as well as the count: the dice use, the text, the effect, and the ability
    // use last.
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].type, E::DICE_USE_EVENT);
    EXPECT_EQ(recorded[1].event->getValue<uint64_t>(E::EFFECT_ID), TEXT_EFFECT);
    EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), "3");
    EXPECT_EQ(recorded[1].event->getValue<HexCoord>(E::POS), healer->getPos());
    EXPECT_EQ(recorded[2].event->getValue<uint64_t>(E::EFFECT_ID), EFFECT);
    EXPECT_EQ(recorded[3].type, E::ABILITY_USE_EVENT);

    // A negative roll lowers the property, and the text says so.
    HealAbility curse(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 0, C::CURRENT_HEALTH, HEAL_ROLL,
                      TEXT_EFFECT, 0);
    setRoll("-2");
    use(&curse);
    EXPECT_EQ(value(healer, C::CURRENT_HEALTH), 5);
    // Holds only the events since the previous take, so the four from the first heal do not
    // reappear.
    const std::vector<Recorded> cursed = events.take();
    ASSERT_EQ(cursed.size(), 2u) << "no dice type, no effect: only the text and the use";
    EXPECT_EQ(cursed[0].event->getValue<std::string>(E::TEXT), "-2");
}

TEST_F(HealAbilityTest, APotionIsDrunkAndConsumedEvenAtFullHealth) {
    HexItem* potion = makeOn("healing_draught", HexCoord(9, 8, 1));
    auto* draught = dynamic_cast<HealConsumableAbility*>(world.getAbility(potion->getAbilities().at(0)));
    ASSERT_NE(draught, nullptr);
    // The shipped potion's roll is replaced by a constant 6 under the id its type uses, so the
    // result does not depend on dice.
    const uint64_t rollId = HexAbilityLibrary::getInstance()->getAbilityHealRollId(draught->getTypeId());
    world.getDiceRollManager()->registerRoll(rollId, HexDiceRoll::parse("6"));
    // Health has no room and stamina has 4. Of the 6 points each is offered 3; health passes its
    // share on, stamina stops at 20, and the last 2 are lost.
    fill(C::CURRENT_HEALTH, 10, 10);
    fill(C::CURRENT_STAMINA, 20, 16);
    EventRecorder events({E::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT, E::DICE_USE_EVENT, E::TRIGGER_EFFECT_EVENT});
    requestUse(HEALER, draught->getId());
    EXPECT_EQ(value(healer, C::CURRENT_HEALTH), 10);
    EXPECT_EQ(value(healer, C::CURRENT_STAMINA), 20) << "what health could not take went to stamina";
    const std::vector<Recorded> recorded = events.take();
    // Only guards the first index below. The exact count is checked later, so a surplus event does
    // not hide whether the consume request came first.
    ASSERT_GE(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, E::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::ABILITY_ID), draught->getId());
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), 0u);
    ASSERT_EQ(recorded.size(), 2u) << "no dice use for a potion";
    EXPECT_EQ(recorded[1].type, E::TRIGGER_EFFECT_EVENT);
    EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), "6") << "the text shows the roll";
}

} // namespace

// The sum has to be formed in a wider type or checked beforehand, since adding two extreme 32-bit
// values overflows, which is undefined behaviour. The last row, largest plus smallest, gives -1
// and must pass through unclamped.
TEST(HealAbilitySumTest, TheSumIsClampedToTheThirtyTwoBitRangeInsteadOfWrapping) {
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t before, amount, expected;
    } cases[] = {
        {4, 3, 7}, {5, -2, 3}, {MAX - 1, 5, MAX}, {MAX, MAX, MAX}, {MIN + 1, -5, MIN}, {MIN, MIN, MIN}, {MAX, MIN, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HealAbility::addHeal(c.before, c.amount), c.expected) << c.before << " + " << c.amount;
    }
}
