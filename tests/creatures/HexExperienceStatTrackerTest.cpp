/*
 * Checks how world events turn into per-creature experience counters, how those counters become
 * scores, and when the scores are announced. An event is queued and drained, the tracker updates
 * the record of the creature it names, and a recorder catches the score event sent in response.
 * The counters add up, so a repeated measurement starts from a fresh record. Reading the recorder
 * empties it, so an announcement left unread shows up in the next check. Tests that depend on
 * ranking order reseed the shared random generator first.
 */
#include "creatures/HexExperienceStatTracker.h"

#include "../FlatWorldFixture.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using H = HexCombatHandler;
using T = HexExperienceStatTracker;

constexpr uint64_t FIGHTER = 4001;
constexpr uint64_t ENEMY = 4002;
constexpr uint64_t STRANGER = 4999; // never a creature of the world

class HexExperienceStatTrackerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        fighter = addCreature(FIGHTER, HexCoord(8, 8, 1));
        enemy = addCreature(ENEMY, HexCoord(9, 8, 1));
        // Both at full health: sampling them adds nothing to health_missing.
        announcements = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::EXPERIENCE_STAT_SCORE_EVENT});
    }

    T* tracker() { return world.getExperienceStatTracker(); }
    // The lookup throws when the id has no record, so reading stats also asserts that the creature
    // is tracked. Tests for an absent record count the id in the map instead.
    const T::ExperienceStats& stats(uint64_t id) { return tracker()->getAllCreaturesStats().at(id); }

    static void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        drain();
    }

    // The creatures announced since the last call, in order.
    std::vector<uint64_t> announced() {
        // Taking the recorded events empties the recorder, so each call covers only what came
        // after the previous one. A creature announced twice appears twice, which lets tests count
        // announcements.
        std::vector<uint64_t> ids;
        for (const Recorded& entry : announcements->take()) {
            ids.push_back(entry.event->getValue<uint64_t>(E::CREATURE_ID));
        }
        return ids;
    }

    // Only the effective value is written. A rebuild from the base values would replace it, so
    // this suits checks that read the value soon after.
    static void set(HexCreature* creature, C::Property property, int32_t value) {
        creature->setProperty(property, value, EFFECTIVE);
    }

    HexCreature* fighter = nullptr;
    HexCreature* enemy = nullptr;
    std::unique_ptr<EventRecorder> announcements;
};

TEST_F(HexExperienceStatTrackerTest, CreaturesAreTrackedFromCreationUntilDestructionAndRestoredRecordsStay) {
    EXPECT_EQ(tracker()->getAllCreaturesStats().count(FIGHTER), 1u);
    EXPECT_EQ(stats(FIGHTER), T::ExperienceStats{});

    T::ExperienceStats restored;
    restored.health_spent = 12;
    restored.spell_dice.uses = 3;
    // The record exists before the creation event arrives. Creation must therefore add a record
    // only where none is held, or the restored 12 and 3 would be reset to zero.
    tracker()->setCreatureStats(4100, restored);
    post(E::makeCreatureCreatedEvent(4100));
    EXPECT_EQ(stats(4100), restored);
    EXPECT_TRUE(announced().empty());

    world.destroyCreature(FIGHTER);
    drain();
    EXPECT_EQ(tracker()->getAllCreaturesStats().count(FIGHTER), 0u);
}

TEST_F(HexExperienceStatTrackerTest, HitsAndDefencesCountByDiceTypeAndSourceAndAnnounceBothSides) {
    // The two member pointers together name one counter: dicePart selects the dice block within
    // the record, and counter selects the field within that block.
    struct Case {
        bool hit;
        H::DiceType dice;
        H::AttackSource source;
        int32_t T::DiceStats::*counter; // null: nothing is counted
        T::DiceStats T::ExperienceStats::*dicePart;
    };
    const std::vector<Case> cases = {
        {true, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, &T::DiceStats::weapon_hits, &T::ExperienceStats::meele_dice},
        {true, H::RANGED_DICE, H::ABILITY_ATTACK_SOURCE, &T::DiceStats::ability_hits, &T::ExperienceStats::ranged_dice},
        {false, H::SPELL_DICE, H::WEAPON_ATTACK_SOURCE, &T::DiceStats::weapon_misses, &T::ExperienceStats::spell_dice},
        {false, H::MEELE_DICE, H::ABILITY_ATTACK_SOURCE, &T::DiceStats::ability_misses,
         &T::ExperienceStats::meele_dice},
        {true, H::NO_DICE, H::WEAPON_ATTACK_SOURCE, nullptr, nullptr},
        {false, H::NO_DICE, H::ABILITY_ATTACK_SOURCE, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hit) + " " + std::to_string(c.dice) + " " + std::to_string(c.source));
        tracker()->setCreatureStats(FIGHTER, {});
        tracker()->setCreatureStats(ENEMY, {});
        if (c.hit) {
            post(E::makeDamageEvent(FIGHTER, ENEMY, 4, 0, c.dice, c.source, false));
        } else {
            post(E::makeDefenseEvent(FIGHTER, ENEMY, 0, c.dice, c.source, 4, 6));
        }
        T::ExperienceStats expected;
        if (c.counter != nullptr) {
            (expected.*c.dicePart).*c.counter = 1;
        }
        EXPECT_EQ(stats(FIGHTER), expected);
        // The damage of 4 lands on the target's record as health spent; a defended attack costs
        // the target nothing. Both creatures are announced in either case, attacker first, even
        // when no dice counter moved.
        EXPECT_EQ(stats(ENEMY).health_spent, c.hit ? 4 : 0);
        EXPECT_EQ(announced(), (std::vector<uint64_t>{FIGHTER, ENEMY}));
    }
}

TEST_F(HexExperienceStatTrackerTest, DamageFromAnUntrackedAttackerStillCountsForTheTrackedTarget) {
    set(enemy, C::CURRENT_HEALTH, 5); // half of 10 missing: not sampled on a hit taken
    post(E::makeDamageEvent(STRANGER, ENEMY, 7, 0, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, false));
    // The event reports damage and leaves the creature's health alone: it is still 5 of 10 when
    // the defence below samples it, giving (10 - 5) * 100 / 10 = 50.
    EXPECT_EQ(stats(ENEMY).health_spent, 7);
    EXPECT_EQ(stats(ENEMY).health_missing, 0);
    EXPECT_EQ(announced(), std::vector<uint64_t>{ENEMY});

    // A defence samples the defender.
    post(E::makeDefenseEvent(STRANGER, ENEMY, 0, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, 3, 5));
    EXPECT_EQ(stats(ENEMY).health_missing, 50);
    EXPECT_EQ(announced(), std::vector<uint64_t>{ENEMY});

    // Nothing about creatures without a record.
    post(E::makeDamageEvent(STRANGER, 4998, 7, 0, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, false));
    post(E::makeStaminaUseEvent(STRANGER, 5));
    post(E::makeDiceUseEvent(STRANGER, H::MEELE_DICE));
    post(E::makeExperienceRewardEvent(STRANGER, 5));
    EXPECT_TRUE(announced().empty());
}

TEST_F(HexExperienceStatTrackerTest, SamplingAddsMissingPercentagesAndOnlyTheStaminaShortfallBeyondHalf) {
    struct Case {
        int32_t health, stamina, blue, black; // current values out of 100, 100, 100, 200
        int32_t healthMissing, staminaMissing, blueMissing, blackMissing;
    };
    // Black mana at 199 of 200 is half a percent short, which truncates to 0, while 50 of 200
    // gives 75. Stamina adds twice the shortfall past 50, so an empty bar adds 2 * (100 - 50) =
    // 100 and the scale still ends at 100.
    const std::vector<Case> cases = {
        {100, 100, 100, 200, 0, 0, 0, 0},
        {30, 30, 25, 50, 70, 40, 75, 75},  // stamina at 30 %: 70 missing, 2 * (70 - 50)
        {99, 60, 100, 199, 1, 0, 0, 0},    // stamina at 60 %: nothing
        {0, 0, 0, 0, 100, 100, 100, 100},
    };
    set(fighter, C::MAX_HEALTH, 100);
    set(fighter, C::MAX_STAMINA, 100);
    set(fighter, C::MAX_BLUE_MANA, 100);
    set(fighter, C::MAX_BLACK_MANA, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // Sampling adds to the totals already held. Without this reset the third row would read 70
        // + 1 = 71 for health instead of 1.
        tracker()->setCreatureStats(FIGHTER, {});
        set(fighter, C::CURRENT_HEALTH, c.health);
        set(fighter, C::CURRENT_STAMINA, c.stamina);
        set(fighter, C::CURRENT_BLUE_MANA, c.blue);
        set(fighter, C::CURRENT_BLACK_MANA, c.black);
        tracker()->sampleMissingStats(FIGHTER);
        const T::ExperienceStats& record = stats(FIGHTER);
        EXPECT_EQ(record.health_missing, c.healthMissing);
        EXPECT_EQ(record.stamina_missing, c.staminaMissing);
        // Colours without a maximum add nothing.
        EXPECT_EQ(record.mana_missing, (std::array<int32_t, 5>{c.blueMissing, 0, 0, 0, c.blackMissing}));
    }
    // A reward samples and announces. The values go into the base too, which
    // the server rebuilds the effective ones from, and the fighter stays alive.
    for (auto [property, value] : {std::pair{C::MAX_HEALTH, 100}, std::pair{C::CURRENT_HEALTH, 30},
                                   std::pair{C::MAX_STAMINA, 100}, std::pair{C::CURRENT_STAMINA, 100}}) {
        fighter->setProperty(property, value, C::BASE_PROPERTIES);
        set(fighter, property, value);
    }
    tracker()->setCreatureStats(FIGHTER, {});
    post(E::makeExperienceRewardEvent(FIGHTER, 1));
    EXPECT_EQ(stats(FIGHTER).health_missing, 70);
    EXPECT_EQ(announced(), std::vector<uint64_t>{FIGHTER});
}

TEST_F(HexExperienceStatTrackerTest, StaminaManaAndDiceUseAreCounted) {
    set(fighter, C::MAX_RED_MANA, 40);
    post(E::makeStaminaUseEvent(FIGHTER, 13));
    post(E::makeManaUseEvent(FIGHTER, RED, 10));   // 25 % of 40
    post(E::makeManaUseEvent(FIGHTER, RED, 3));    // 7.5 %, truncated
    post(E::makeManaUseEvent(FIGHTER, WHITE, 10)); // no white maximum: nothing, still announced
    post(E::makeDiceUseEvent(FIGHTER, H::SPELL_DICE));
    post(E::makeDiceUseEvent(FIGHTER, H::NO_DICE));
    const T::ExperienceStats& record = stats(FIGHTER);
    EXPECT_EQ(record.stamina_spent, 13);
    // Mana is recorded as a percentage of the colour's maximum, not in points: 10 of 40 adds 25
    // and 3 of 40 adds 7, so red holds 32. White has no maximum to divide by and stays 0.
    EXPECT_EQ(record.mana_spent, (std::array<int32_t, 5>{0, 32, 0, 0, 0}));
    EXPECT_EQ(record.spell_dice.uses, 1);
    // Six events give six announcements, so an event that moves no counter, such as the white mana
    // or the NO_DICE use, still announces the creature.
    EXPECT_EQ(announced().size(), 6u);

    // Colours index an array of five, so 5 is the first value out of range. The event is built by
    // hand and passed straight to the handler so that the exception reaches the test without going
    // through the queue.
    HexEvent badColour(E::MANA_USE_EVENT);
    badColour.addValue<uint64_t>(E::CREATURE_ID, FIGHTER);
    badColour.addValue<int32_t>(E::MANA_COLOR, 5);
    badColour.addValue<int32_t>(E::MANA_VALUE, 1);
    // EXPECT_THROW checks only the type. The inner handler compares the message and then rethrows;
    // without the rethrow the outer check would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                tracker()->processManaUseEvent(&badColour);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Invalid mana color.");
                throw;
            }
        },
        std::runtime_error);
}

TEST(HexExperienceStatScores, EachScoreWeighsItsCounters) {
    // The divisions are on integers and truncate: 59 / 5 gives 11 and 99 / 10 gives 9. For mana
    // the two counters are summed first, (15 + 16) / 10 = 3, where dividing each one first would
    // give 2.
    T::ExperienceStats record;
    record.health_missing = 59;   // / 5
    record.stamina_missing = 99;  // / 10
    record.mana_spent[RED] = 15;  // (spent + missing) / 10
    record.mana_missing[RED] = 16;
    // The braces fill the dice counters in declaration order. Setting each to 1 makes the total
    // the sum of the weights, while the ranged record isolates the first and last: 2 * 5 + 1 * 10
    // = 20.
    record.meele_dice = {1, 1, 1, 1, 1};  // 5 + 25 + 10 + 25 + 10
    record.ranged_dice = {2, 0, 0, 0, 1}; // 10 + 10
    record.spell_dice = {1, 1, 1, 1, 1};  // 5 + 25 + 15 + 50 + 15
    EXPECT_EQ(T::getHealthScore(record), 11);
    EXPECT_EQ(T::getStaminaScore(record), 9);
    EXPECT_EQ(T::getManaScore(record, RED), 3);
    EXPECT_EQ(T::getManaScore(record, BLUE), 0);
    EXPECT_EQ(T::getMeeleDiceScore(record), 75);
    EXPECT_EQ(T::getRangedDiceScore(record), 20);
    EXPECT_EQ(T::getSpellDiceScore(record), 110);
    // health_spent and stamina_spent enter no score.
    record.health_spent = 1000;
    record.stamina_spent = 1000;
    EXPECT_EQ(T::getHealthScore(record), 11);
    EXPECT_EQ(T::getStaminaScore(record), 9);
}

TEST_F(HexExperienceStatTrackerTest, RankingIsByScoreWithTiesInTheShuffledOrderOfNineDraws) {
    const std::array<C::Property, 10> tableOrder = {C::MAX_HEALTH,     C::MAX_STAMINA,      C::MAX_BLUE_MANA,
                                                    C::MAX_RED_MANA,   C::MAX_BROWN_MANA,   C::MAX_WHITE_MANA,
                                                    C::MAX_BLACK_MANA, C::MEELE_DICE_LEVEL, C::RANGED_DICE_LEVEL,
                                                    C::SPELL_DICE_LEVEL};
    // All scores 0: the order is the shuffle of the table's order.
    HexRandom::seed(12345);
    const T::ScoredProperties zero = tracker()->getScoredProperties(FIGHTER);
    HexRandom::seed(12345);
    // The expected order is produced by repeating the same shuffle from the same seed. The draw
    // after it marks the generator's position, which a ranking that used more or fewer numbers
    // would not reach.
    std::array<C::Property, 10> shuffled = tableOrder;
    HexRandom::shuffle(shuffled.begin(), shuffled.end());
    const uint32_t afterNine = HexRandom::getGenerator()();
    HexRandom::seed(12345);
    tracker()->getScoredProperties(FIGHTER);
    EXPECT_EQ(HexRandom::getGenerator()(), afterNine) << "a ranking draws exactly nine numbers";
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(zero[i].first, shuffled[i]);
        EXPECT_EQ(zero[i].second, 0);
    }

    // Scores sort the ranking; the two equal ones keep their shuffled order.
    T::ExperienceStats record;
    // The scores come from 100 / 5, 1 * 50 and 2 * 10, which leaves health and melee tied at 20
    // and below spell.
    record.health_missing = 100;                 // 20
    record.spell_dice.ability_misses = 1;        // 50
    record.meele_dice.uses = 2;                  // 20
    tracker()->setCreatureStats(FIGHTER, record);
    HexRandom::seed(777);
    const T::ScoredProperties ranked = tracker()->getScoredProperties(FIGHTER);
    HexRandom::seed(777);
    shuffled = tableOrder;
    HexRandom::shuffle(shuffled.begin(), shuffled.end());
    // The winner of the tie depends on the seed, so the test reads which of the two stands earlier
    // in the repeated shuffle instead of fixing an order.
    const auto healthAt = std::find(shuffled.begin(), shuffled.end(), C::MAX_HEALTH);
    const auto meleeAt = std::find(shuffled.begin(), shuffled.end(), C::MEELE_DICE_LEVEL);
    EXPECT_EQ(ranked[0], (T::ScoredProperty{C::SPELL_DICE_LEVEL, 50}));
    EXPECT_EQ(ranked[1].first, healthAt < meleeAt ? C::MAX_HEALTH : C::MEELE_DICE_LEVEL);
    EXPECT_EQ(ranked[2].first, healthAt < meleeAt ? C::MEELE_DICE_LEVEL : C::MAX_HEALTH);
    EXPECT_EQ(ranked[1].second, 20);
    EXPECT_EQ(ranked[2].second, 20);
    EXPECT_EQ(ranked[3].second, 0);

    // An untracked creature ranks (VALID, 0) ten times, without a draw.
    HexRandom::seed(5);
    const T::ScoredProperties untracked = tracker()->getScoredProperties(STRANGER);
    const uint32_t firstDraw = HexRandom::getGenerator()();
    HexRandom::seed(5);
    EXPECT_EQ(HexRandom::getGenerator()(), firstDraw);
    for (const T::ScoredProperty& pair : untracked) {
        EXPECT_EQ(pair, (T::ScoredProperty{C::VALID, 0}));
    }
}

TEST_F(HexExperienceStatTrackerTest, ResetZeroesTheRecordAndAnnouncesTenZeroScores) {
    T::ExperienceStats record;
    record.meele_dice.weapon_hits = 9;
    tracker()->setCreatureStats(FIGHTER, record);
    tracker()->resetStats(FIGHTER);
    drain();
    EXPECT_EQ(stats(FIGHTER), T::ExperienceStats{});
    const std::vector<Recorded> sent = announcements->take();
    ASSERT_EQ(sent.size(), 1u);
    const auto scores = sent[0].event->getValue<E::ExperienceStatScores>(E::EXPERIENCE_STAT_SCORES);
    // The set drops duplicates, so a size of ten proves that ten different properties were
    // announced rather than one repeated.
    std::set<C::Property> properties;
    for (const E::ExperienceStatScore& score : scores) {
        EXPECT_EQ(score.score, 0);
        properties.insert(score.property);
    }
    EXPECT_EQ(properties.size(), 10u);

    tracker()->resetStats(STRANGER);
    tracker()->sendStatUpdateEvent(STRANGER);
    drain();
    EXPECT_TRUE(announced().empty());
}

// A player who takes a creature over (a stored player logging in to a loaded
// world) is told the scores the creature holds, without waiting for it to
// train: best first, ties in property order, and no draw from the shared
// generator, so a log-in leaves the simulation's random sequence alone.
TEST_F(HexExperienceStatTrackerTest, TakingControlAnnouncesTheHeldScoresWithoutADraw) {
    T::ExperienceStats record;
    // The scores are 31 * 25 = 775 for melee, 200 / 10 = 20 for blue and 100 / 5 = 20 for health,
    // so the last two tie.
    record.meele_dice.weapon_misses = 31; // melee 775
    record.mana_missing[BLUE] = 200;      // blue 20
    record.health_missing = 100;          // health 20
    tracker()->setCreatureStats(FIGHTER, record);
    HexRandom::seed(99);
    const uint32_t firstDraw = HexRandom::getGenerator()();
    HexRandom::seed(99);
    // Control is reported with connection 0 and with another number; the announcement must come in
    // both cases, and taking it each round keeps the count at one.
    for (const uint64_t connection : {uint64_t{0}, uint64_t{7}}) {
        post(E::makeCreatureControlEvent(connection, FIGHTER));
        const std::vector<Recorded> sent = announcements->take();
        ASSERT_EQ(sent.size(), 1u) << "connection " << connection;
        EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CREATURE_ID), FIGHTER);
        const auto scores = sent[0].event->getValue<E::ExperienceStatScores>(E::EXPERIENCE_STAT_SCORES);
        EXPECT_EQ(scores[0].property, C::MEELE_DICE_LEVEL);
        EXPECT_EQ(scores[0].score, 775);
        EXPECT_EQ(scores[1].property, C::MAX_HEALTH) << "a tie keeps the property order";
        EXPECT_EQ(scores[2].property, C::MAX_BLUE_MANA);
        EXPECT_EQ(scores[2].score, 20);
        EXPECT_EQ(scores[3].score, 0);
    }
    EXPECT_EQ(HexRandom::getGenerator()(), firstDraw) << "no number drawn";

    post(E::makeCreatureControlEvent(0, STRANGER));
    post(E::makeCreatureControlEvent(0, 0));
    EXPECT_TRUE(announced().empty()) << "nothing for a creature without a record";
}

TEST_F(HexExperienceStatTrackerTest, PrintsTheRecordWithoutDiceCountersAndNothingForAnUntrackedId) {
    T::ExperienceStats record;
    record.health_spent = 1;
    record.health_missing = 2;
    record.stamina_spent = 3;
    record.stamina_missing = 4;
    // All printed values differ, so two counters in swapped places would change the text. The dice
    // uses of 99 must not appear in it.
    record.mana_spent = {5, 6, 7, 8, 9};
    record.mana_missing = {10, 11, 12, 13, 14};
    record.meele_dice.uses = 99;
    tracker()->setCreatureStats(FIGHTER, record);
    testing::internal::CaptureStdout();
    tracker()->printCreatureStats(FIGHTER);
    tracker()->printCreatureStats(STRANGER);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\ncreature: 4001\nhealth_spent: 1\nhealth_missing: 2\nstamina_spent: 3\nstamina_missing: 4\n"
              "mana_spent: 5 6 7 8 9\nmana_missing: 10 11 12 13 14\n");
}

} // namespace
