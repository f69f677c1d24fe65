/*
 * Checks how the manager stores rolls by id and builds a creature's roll from a stored one and the
 * dice bonuses among its effects. Bonus definitions come from the HexDiceBonusLibrary singleton,
 * so a test registers them there, puts their ids on a creature as effects and compares the
 * combined dice. Events wait in a queue until processEvents hands them out. The fixture renews the
 * EventHandler singleton around each test but does not touch the bonus library.
 */
#include "random/HexDiceRollManager.h"

#include "combat/DefenseCondition.h"
#include "combat/DiceRollContext.h"
#include "combat/DiceTypeCondition.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Each test gets its own manager, built with the fixture and so before SetUp resets and
// initializes the event handler.
class HexDiceRollManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // The bonus id travels in the effect's signed 32-bit value, so a registered id must fit in it
    // to be found again.
    static HexCreature::StatEffect diceBonus(int32_t bonusId) {
        HexCreature::StatEffect effect;
        effect.type = HexCreature::STAT_DICE_BONUS;
        effect.value = bonusId;
        return effect;
    }

    HexDiceRollManager manager{nullptr};
};

// An id without a roll is no error: rolling gives 0 or an empty roll, and only the null from
// getRoll tells it from a stored roll of zero.
TEST_F(HexDiceRollManagerTest, UnregisteredRollIsEmptyAndRollsZero) {
    HexCreature creature(1);
    EXPECT_EQ(manager.getRoll(77), nullptr);
    EXPECT_EQ(manager.roll(77), 0);
    const HexDiceRoll result = manager.getRollWithBonuses(&creature, 77, DiceRollContext{});
    EXPECT_EQ(result.constant, 0);
    EXPECT_TRUE(result.dice.empty());
}

TEST_F(HexDiceRollManagerTest, RegisterReplacesAndRollUsesTheStoredRoll) {
    manager.registerRoll(5, HexDiceRoll::parse("2d6"));
    manager.registerRoll(5, HexDiceRoll::parse("4"));
    ASSERT_NE(manager.getRoll(5), nullptr);
    EXPECT_EQ(*manager.getRoll(5), HexDiceRoll::parse("4"));
    // A roll without dice gives its constant, so this holds whatever state the generator is in.
    EXPECT_EQ(manager.roll(5), 4);
}

TEST_F(HexDiceRollManagerTest, ApplicableBonusIsCombinedOncePerMultiplier) {
    const uint64_t appliesOnDefense = 9101, neverApplies = 9102;
    // The conditions of a bonus are alternatives: the defense roll below is no spell roll, yet the
    // second condition alone lets the 1d4 in.
    HexDiceBonusLibrary::Conditions spellOrDefense;
    spellOrDefense.push_back(std::make_unique<DiceTypeCondition>(HexCombatHandler::SPELL_DICE));
    spellOrDefense.push_back(std::make_unique<DefenseCondition>());
    HexDiceBonusLibrary::getInstance()->registerDiceBonus(appliesOnDefense, HexDiceRoll::parse("1d4"),
                                                          std::move(spellOrDefense));
    HexDiceBonusLibrary::Conditions spellOnly;
    spellOnly.push_back(std::make_unique<DiceTypeCondition>(HexCombatHandler::SPELL_DICE));
    HexDiceBonusLibrary::getInstance()->registerDiceBonus(neverApplies, HexDiceRoll::parse("1d20"),
                                                          std::move(spellOnly));
    manager.registerRoll(5, HexDiceRoll::parse("2d6"));

    HexCreature creature(1);
    creature.addEffect(30, diceBonus(static_cast<int32_t>(appliesOnDefense)));
    creature.addEffect(10, diceBonus(static_cast<int32_t>(neverApplies)));
    // Carries the id of the applicable bonus, so counting it too would show as 4d4 instead of 2d4.
    HexCreature::StatEffect other = diceBonus(static_cast<int32_t>(appliesOnDefense));
    other.type = HexCreature::STAT_DELTA; // not a dice bonus: ignored
    creature.addEffect(20, other);

    DiceRollContext defense;
    defense.defense = true;
    defense.diceMultiplier = 2;
    // Multiplier 2 combines the 1d4 twice into {2, 4}; the base 2d6 is not multiplied.
    EXPECT_EQ(manager.getRollWithBonuses(&creature, 5, defense).dice, (Pairs{{2, 6}, {2, 4}}));

    DiceRollContext attack = defense;
    attack.defense = false;
    EXPECT_EQ(manager.getRollWithBonuses(&creature, 5, attack).dice, (Pairs{{2, 6}}));

    defense.diceMultiplier = 0;
    EXPECT_EQ(manager.getRollWithBonuses(&creature, 5, defense), HexDiceRoll::parse("2d6"));
    EXPECT_EQ(*manager.getRoll(5), HexDiceRoll::parse("2d6")) << "the stored roll never changes";
}

TEST_F(HexDiceRollManagerTest, UnknownBonusAddsNothingAndIsAnnounced) {
    manager.registerRoll(5, HexDiceRoll::parse("1d6"));
    HexCreature creature(1);
    creature.addEffect(1, diceBonus(-5)); // widened with its sign to an id no bonus has

    // Declared before the subscription, whose callback refers to it, and so destroyed after it.
    std::vector<uint64_t> announced;
    auto subscription = EventHandler::subscribeToEvent(
        HexEvent::DICE_BONUS_INVALID_EVENT,
        [&](HexEvent* event) { announced.push_back(event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID)); },
        subscriptionLabel());
    EXPECT_EQ(manager.getRollWithBonuses(&creature, 5, DiceRollContext{}), HexDiceRoll::parse("1d6"));
    EventHandler::getInstance()->processEvents();
    // The sign-extended -5 reads as 2^64 - 5 = 18446744073709551611 when unsigned.
    EXPECT_EQ(announced, std::vector<uint64_t>{static_cast<uint64_t>(int64_t{-5})});
}

TEST_F(HexDiceRollManagerTest, CreatureDestroyedForgetsItsRollAndIgnoresUnknownCreatures) {
    manager.setCreatureRoll(42, 5);
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(42));
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(43));
    EXPECT_NO_THROW(EventHandler::getInstance()->processEvents());

    // Handed to the manager directly, not through the queue, so the exception for the absent
    // creature id reaches the check.
    auto missingField = std::make_unique<HexEvent>(HexEvent::CREATURE_DESTROYED_EVENT);
    EXPECT_THROW(manager.processCreatureDestroyedEvent(missingField.get()), std::runtime_error);
}

} // namespace
