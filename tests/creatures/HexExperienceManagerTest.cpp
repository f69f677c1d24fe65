/*
 * Checks how creatures gain experience and levels and what dying costs them. A reward event raises
 * the experience, which is compared with the level curve; for each level gained, the two
 * properties ranked highest by the statistics tracker grow, and the statistics start again from
 * zero. Death takes a tenth of the experience and, for lost levels, gains picked by weighted
 * random draws. Some tests seed the shared random generator, run the code, then seed it again and
 * repeat the draws to predict the outcome, so an added or dropped draw changes their results.
 */
#include "creatures/HexExperienceManager.h"

#include "../FlatWorldFixture.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexExperienceStatTracker.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <ostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using X = HexExperienceManager;
using T = HexExperienceStatTracker;

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr uint64_t HERO = 5001;

// One information message: its text and colour.
struct Message {
    std::string text;
    // Kept as int because a uint8_t would be printed as a character in a failure report.
    std::array<int, 3> color;
    bool operator==(const Message&) const = default;
};

// Found by GoogleTest when a comparison fails, so that the report shows text and colour instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << '"' << message.text << "\" (" << message.color[0] << ", " << message.color[1] << ", "
               << message.color[2] << ")";
}

constexpr std::array<int, 3> GREEN = {40, 185, 40};
constexpr std::array<int, 3> RED = {185, 40, 40};

// The order matters, not just the members: the same random draws applied to a different starting
// order give a different shuffle, and the predicted level 2 gains would no longer match.
const std::array<C::Property, 10> TABLE_ORDER = {C::MAX_HEALTH,     C::MAX_STAMINA,      C::MAX_BLUE_MANA,
                                                 C::MAX_RED_MANA,   C::MAX_BROWN_MANA,   C::MAX_WHITE_MANA,
                                                 C::MAX_BLACK_MANA, C::MEELE_DICE_LEVEL, C::RANGED_DICE_LEVEL,
                                                 C::SPELL_DICE_LEVEL};

// The recorders are created after the base set-up, which resets the event bus and would drop them.
// One collects the player's messages, the other the score announcements, whose number shows how
// often the statistics were announced or reset.
class HexExperienceManagerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        hero = addCreature(HERO, HexCoord(8, 8, 1));
        messages = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::INFO_MESSAGE_EVENT});
        scores = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::EXPERIENCE_STAT_SCORE_EVENT});
    }

    T* tracker() { return world.getExperienceStatTracker(); }

    // Drains before returning, so level-ups, messages and score announcements caused by the reward
    // can be checked at once.
    void reward(int32_t amount) {
        EventHandler::addEvent(E::makeExperienceRewardEvent(HERO, amount));
        drain();
    }

    // Also checks that each message is addressed to HERO, so it cannot be used after an event that
    // sends messages to another creature. Taking them empties the recorder.
    std::vector<Message> takeMessages() {
        std::vector<Message> result;
        for (const Recorded& entry : messages->take()) {
            const HexEvent& event = *entry.event;
            EXPECT_EQ(event.getValue<uint64_t>(E::CREATURE_ID), HERO);
            result.push_back({event.getValue<std::string>(E::TEXT),
                              {event.getValue<uint8_t>(E::COLOR_R), event.getValue<uint8_t>(E::COLOR_G),
                               event.getValue<uint8_t>(E::COLOR_B)}});
        }
        return result;
    }

    int32_t base(C::Property property) const { return hero->getProperty(property, BASE); }
    int32_t effective(C::Property property) const { return hero->getProperty(property, EFFECTIVE); }
    // Writes the base layer alone. Tests drain afterwards where the effective value has to follow.
    void setBase(C::Property property, int32_t value) { hero->setProperty(property, value, BASE); }

    HexCreature* hero = nullptr;
    std::unique_ptr<EventRecorder> messages;
    std::unique_ptr<EventRecorder> scores;
};

TEST(HexExperienceCurve, ThresholdsAndTheirExactInverse) {
    // The values follow 30 * level * (level + 1): level 3 needs 30 * 3 * 4 = 360 points and level
    // 100 needs 303000.
    const std::vector<std::pair<int32_t, int32_t>> thresholds = {
        {0, 0}, {1, 60}, {2, 180}, {3, 360}, {4, 600}, {5, 900}, {10, 3300}, {100, 303000}};
    for (const auto& [level, experience] : thresholds) {
        EXPECT_EQ(X::getExperienceFromLevel(level), experience) << level;
    }
    // Tests both sides of each threshold: 180 points are level 2, but 179 are still level 1. A
    // rounding error in the inverse would show here.
    for (int32_t level = 1; level <= 100; ++level) {
        const int32_t needed = X::getExperienceFromLevel(level);
        EXPECT_EQ(X::getLevelFromExperience(needed), level);
        EXPECT_EQ(X::getLevelFromExperience(needed - 1), level - 1);
    }
    // Outside the usual range the level stays within 0 to 100.
    EXPECT_EQ(X::getLevelFromExperience(-1), 0);
    EXPECT_EQ(X::getLevelFromExperience(std::numeric_limits<int32_t>::min()), 0);
    EXPECT_EQ(X::getLevelFromExperience(17895689), 100);
    EXPECT_EQ(X::getLevelFromExperience(std::numeric_limits<int32_t>::max()), 100);
    // 30 * 100000 * 100001 does not fit into int32_t, so the result has to be capped at the
    // maximum instead of wrapping.
    EXPECT_EQ(X::getExperienceFromLevel(100000), std::numeric_limits<int32_t>::max());
}

// Level 1 starts at 60 points, so 59 is the largest reward that leaves a new creature at level 0.
TEST_F(HexExperienceManagerTest, ARewardBelowTheNextLevelChangesOnlyExperience) {
    reward(59);
    EXPECT_EQ(base(C::EXPERIENCE), 59);
    EXPECT_EQ(effective(C::EXPERIENCE), 59);
    EXPECT_EQ(base(C::LEVEL), 0);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(scores->take().size(), 1u) << "only the tracker's own announcement, no reset";
}

TEST_F(HexExperienceManagerTest, LevelUpGrowsTheTwoBestRankedPropertiesAndTellsThePlayer) {
    // The scores noted beside the fields rank spell dice first and health second; stamina comes
    // third and must gain nothing.
    T::ExperienceStats record;
    record.spell_dice.ability_misses = 2; // 100
    record.health_missing = 300;          // 60
    record.stamina_missing = 100;         // 10
    tracker()->setCreatureStats(HERO, record);
    setBase(C::LEVEL, 7); // a level from a definition is overwritten by the level reached
    setBase(C::MAX_HEALTH, 10);
    // The current value stays at 5 while the maximum grows from 10 to 20, so the sample taken
    // after the level-up finds 15 * 100 / 20 = 75 percent missing.
    hero->setProperty(C::CURRENT_HEALTH, 5, EFFECTIVE);
    drain();

    reward(60);
    EXPECT_EQ(base(C::LEVEL), 1);
    EXPECT_EQ(effective(C::LEVEL), 1);
    EXPECT_EQ(base(C::SPELL_DICE_LEVEL), 1);
    EXPECT_EQ(effective(C::SPELL_DICE_LEVEL), 1);
    EXPECT_EQ(base(C::MAX_HEALTH), 20);
    EXPECT_EQ(effective(C::MAX_HEALTH), 20);
    EXPECT_EQ(base(C::MAX_STAMINA), 0);
    // The lines for the gains follow the ranking, so the skill level with its score of 100 stands
    // before health with 60.
    EXPECT_EQ(takeMessages(),
              (std::vector<Message>{
                  {"You advanced to level 1\nYou gained 1 magic skill level\nYou gained 10 health points", GREEN}}));
    // The statistics start again from nothing, and the tracker's sample of
    // the same reward comes after the level-up: 15 of 20 health missing.
    const T::ExperienceStats& after = tracker()->getAllCreaturesStats().at(HERO);
    EXPECT_EQ(after.spell_dice, T::DiceStats{});
    EXPECT_EQ(after.health_missing, 75);
}

TEST_F(HexExperienceManagerTest, AKillRewardsTheKillerWhoseNewSkillLevelBecomesADiceBonus) {
    HexCreature* prey = addCreature(5002, HexCoord(9, 8, 1));
    // Exactly the threshold of level 1, so the kill is worth one level-up and two gains.
    prey->setProperty(C::REWARD_EXPERIENCE, 60, EFFECTIVE);
    T::ExperienceStats record;
    // Puts melee and ranged dice at the top of the ranking, so that both gains are skill levels
    // and both must appear as dice bonuses.
    record.meele_dice.weapon_misses = 4; // 100
    record.ranged_dice.weapon_misses = 2; // 50
    tracker()->setCreatureStats(HERO, record);
    drain();
    // Starts the whole chain through events: damage, death of the prey, reward for the attacker,
    // level-up. Nothing is called directly, so a broken link between these steps fails the test.
    EventHandler::addEvent(E::makeDirectDamageRequestEvent(HERO, 5002, 10, HexCombatHandler::MEELE_DICE,
                                                           HexCombatHandler::WEAPON_ATTACK_SOURCE, false));
    drain();
    EXPECT_EQ(prey->getProperty(C::ALIVE, EFFECTIVE), 0);
    EXPECT_EQ(base(C::LEVEL), 1);
    EXPECT_EQ(base(C::MEELE_DICE_LEVEL), 1);
    EXPECT_EQ(base(C::RANGED_DICE_LEVEL), 1);
    int diceBonuses = 0;
    for (const auto& [id, effect] : hero->getEffects()) {
        diceBonuses += effect.type == C::STAT_DICE_BONUS ? 1 : 0;
    }
    EXPECT_EQ(diceBonuses, 2);
}

TEST_F(HexExperienceManagerTest, ARewardAcrossLevelsScoresLaterLevelsByTheShuffleAlone) {
    // Decides level 1 alone: stamina with 50 goes before melee with 20. By level 2 the record has
    // been reset and the scores are tied at zero.
    T::ExperienceStats record;
    record.stamina_missing = 500; // 50
    record.meele_dice.uses = 2;   // 20
    tracker()->setCreatureStats(HERO, record);
    HexRandom::seed(4242);
    // 180 points reach level 2 in one reward, so two level-ups run one after the other from the
    // same seed.
    reward(180);

    // Level 2 is ranked after two rankings of nine draws each (level 1's and
    // the announcement of its reset), from a record of zeros.
    HexRandom::seed(4242);
    for (int i = 0; i < 18; ++i) {
        HexRandom::getGenerator()();
    }
    // With the scores tied, the shuffled order itself is the ranking, and its first two entries
    // are the gains of level 2.
    std::array<C::Property, 10> second = TABLE_ORDER;
    HexRandom::shuffle(second.begin(), second.end());

    // Builds the expected line from the manager's own tables, since the property is known only
    // after the shuffle. An amount below 2 takes the singular name. A property without a row gives
    // an empty string, which makes the comparison fail.
    auto gainLine = [](C::Property property) {
        for (const X::LevelUpGain& row : X::PROPERTIES_LEVEL_UP_GAINS) {
            if (row.key == property) {
                const int32_t amount = row.gains.front().second;
                const auto& names = X::PROPERTIES_DESCRIPTIONS.at(property);
                return "\nYou gained " + std::to_string(amount) + " " +
                       std::string(amount < 2 ? names.first : names.second);
            }
        }
        return std::string();
    };
    EXPECT_EQ(takeMessages(),
              (std::vector<Message>{
                  {"You advanced to level 1\nYou gained 20 stamina points\nYou gained 1 melee skill level", GREEN},
                  {"You advanced to level 2" + gainLine(second[0]) + gainLine(second[1]), GREEN}}));
    EXPECT_EQ(base(C::LEVEL), 2);
    EXPECT_EQ(base(C::EXPERIENCE), 180);
    // Two resets and the tracker's own announcement of the reward.
    EXPECT_EQ(scores->take().size(), 3u);
}

TEST_F(HexExperienceManagerTest, LevelsStopAtOneHundredAndExperienceNeverWraps) {
    // The exact threshold of level 100, taken in one reward. Each level passed sends its own
    // message, hence 100 of them.
    reward(303000);
    EXPECT_EQ(base(C::LEVEL), 100);
    EXPECT_EQ(takeMessages().size(), 100u);
    reward(1000000);
    EXPECT_EQ(base(C::EXPERIENCE), 1303000);
    EXPECT_EQ(base(C::LEVEL), 100);
    EXPECT_TRUE(takeMessages().empty());

    // 1303000 plus the largest int32_t would overflow, so the sum has to stop at the maximum.
    reward(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(base(C::EXPERIENCE), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(effective(C::EXPERIENCE), std::numeric_limits<int32_t>::max());
    // 2147483647 - 2147483648 is -1, which is raised to 0. The level is left alone because a
    // reward, even a negative one, does not take levels away.
    reward(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(base(C::EXPERIENCE), 0);
    EXPECT_EQ(base(C::LEVEL), 100) << "a penalty through a reward costs no levels";
    EXPECT_TRUE(takeMessages().empty());
}

// The invalid creature is one shared object. If a reward for an unknown id were booked on it, the
// points would stay there and show up in later lookups.
TEST_F(HexExperienceManagerTest, RewardsForUnknownCreaturesChangeNothing) {
    EventHandler::addEvent(E::makeExperienceRewardEvent(987654, 500));
    drain();
    EXPECT_EQ(HexCreature::getInvalidCreature()->getProperty(C::EXPERIENCE, BASE), 0);
    EXPECT_EQ(HexCreature::getInvalidCreature()->getProperty(C::LEVEL, BASE), 0);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(HexExperienceManagerTest, DeathPenaltyTakesATenthAndTheGainsOfLostLevels) {
    // The hero's type has no values, so every base value above 0 counts as gained.
    struct Case {
        const char* name;
        int32_t experience, level, maxHealth, meleeLevel;
        int32_t experienceAfter, levelAfter, maxHealthAfter, meleeAfter;
        std::vector<std::string> lines; // message lines; empty: no message
        int draws;                      // numbers drawn from the shared generator
    };
    // The tenth is rounded down: 9 points lose 0, 10 lose 1, 360 lose 36. 324 points belong to
    // level 2, which starts at 180; 54 would be level 0, but a creature at level 1 stays there. In
    // the last row almost two billion levels are lost, yet the removal has to stop once the 30
    // health points are gone, after three draws.
    const std::vector<Case> cases = {
        {"nine points: nothing", 9, 0, 10, 0, 9, 0, 10, 0, {}, 0},
        {"ten points lose one", 10, 0, 10, 0, 9, 0, 10, 0, {"You lost 1 experience points"}, 0},
        {"never below level 1", 60, 1, 10, 0, 54, 1, 10, 0, {"You lost 6 experience points"}, 0},
        {"no gains to take", 360, 3, 0, 0, 324, 2, 0, 0,
         {"You lost 36 experience points", "You went down to level 2"}, 0},
        {"a single candidate is taken once per level", 360, 3, 30, 0, 324, 2, 20, 0,
         {"You lost 36 experience points", "You went down to level 2", "You lost 10 health points"}, 1},
        {"a level far above the experience loses what gains there are", 360, 2'000'000'000, 30, 0, 324, 2, 0, 0,
         {"You lost 36 experience points", "You went down to level 2", "You lost 10 health points",
          "You lost 10 health points", "You lost 10 health points"},
         3},
    };
    // Calling the penalty directly skips the check for player creatures, so the hero pays here
    // although nobody controls it.
    X penalties(&world);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBase(C::EXPERIENCE, c.experience);
        // Both layers are set because both are compared afterwards; the effective one would
        // otherwise carry over from the case before.
        hero->setProperty(C::EXPERIENCE, c.experience, EFFECTIVE);
        setBase(C::LEVEL, c.level);
        setBase(C::MAX_HEALTH, c.maxHealth);
        setBase(C::MEELE_DICE_LEVEL, c.meleeLevel);
        drain();
        // Throws away messages left from preparing the case, so that the comparison sees only
        // those of the penalty.
        messages->take();
        // Seeded after the drain, so that draws made while preparing the case do not count.
        HexRandom::seed(99);
        penalties.applyDeathExperienceLoss(nullptr, HERO);
        drain();
        // The next number shows how far the generator has moved. Seeding again and skipping the
        // expected number of draws must lead to the same number. Draws made by handlers during the
        // drain count as well.
        const uint32_t next = HexRandom::getGenerator()();
        HexRandom::seed(99);
        for (int i = 0; i < c.draws; ++i) {
            HexRandom::getGenerator()();
        }
        EXPECT_EQ(HexRandom::getGenerator()(), next) << "draws";
        EXPECT_EQ(base(C::EXPERIENCE), c.experienceAfter);
        EXPECT_EQ(effective(C::EXPERIENCE), c.experienceAfter);
        EXPECT_EQ(base(C::LEVEL), c.levelAfter);
        EXPECT_EQ(base(C::MAX_HEALTH), c.maxHealthAfter);
        EXPECT_EQ(base(C::MEELE_DICE_LEVEL), c.meleeAfter);
        // An empty list means no message at all, not a message without text. Otherwise the lines
        // form one red message.
        std::vector<Message> expected;
        if (!c.lines.empty()) {
            std::string text = c.lines.front();
            for (size_t i = 1; i < c.lines.size(); ++i) {
                text += "\n" + c.lines[i];
            }
            expected.push_back({text, RED});
        }
        EXPECT_EQ(takeMessages(), expected);
    }
}

TEST_F(HexExperienceManagerTest, EachLostLevelTakesTwoDifferentGainsChosenByWeight) {
    // 600 - 60 = 540 points, which lies between 360 for level 3 and 600 for level 4, so exactly
    // one level is lost.
    setBase(C::EXPERIENCE, 600); // level 4
    setBase(C::LEVEL, 4);
    setBase(C::MAX_HEALTH, 10);      // weight 1
    setBase(C::MAX_STAMINA, 40);     // weight 2
    setBase(C::MEELE_DICE_LEVEL, 1); // weight 1
    drain();
    // 540 points is level 3: one level, two removals from different rows.
    X penalties(&world);
    HexRandom::seed(31337);
    penalties.applyDeathExperienceLoss(nullptr, HERO);
    drain();
    // Predict the draws: total 4 over health, stamina, melee, then the
    // remaining two rows.
    HexRandom::seed(31337);
    // The weight is the number of gains contained in a value: 10 / 10 for health, 40 / 20 for
    // stamina, 1 / 1 for melee. The rows must stand in the manager's order, or the same draw would
    // pick another one.
    const std::vector<std::pair<C::Property, int32_t>> rows = {
        {C::MAX_HEALTH, 1}, {C::MAX_STAMINA, 2}, {C::MEELE_DICE_LEVEL, 1}};
    // Weighted choice by subtraction. With weights 1, 2, 1 the draw is 0 to 3: 0 takes health, 1
    // and 2 take stamina, 3 takes melee. A draw of 2 goes 2 - 1 = 1, then 1 - 2 = -1, and stops at
    // stamina.
    auto pick = [](const std::vector<std::pair<C::Property, int32_t>>& candidates) {
        int32_t total = 0;
        for (const auto& row : candidates) total += row.second;
        int32_t r = HexRandom::getUniformInt(0, total - 1);
        for (const auto& row : candidates) {
            r -= row.second;
            if (r < 0) return row.first;
        }
        return candidates.back().first;
    };
    const C::Property first = pick(rows);
    std::vector<std::pair<C::Property, int32_t>> rest;
    // Drops the first pick but keeps the order of the rest. The second draw therefore runs over a
    // smaller total: 2 if stamina went first, otherwise 3.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(rest), [&](const auto& row) { return row.first != first; });
    const C::Property second = pick(rest);
    ASSERT_NE(first, second);

    // The amounts are those of one gain per property, the same ones that the weights above divide
    // by.
    auto lostLine = [](C::Property property) {
        switch (property) {
        case C::MAX_HEALTH: return std::string("\nYou lost 10 health points");
        case C::MAX_STAMINA: return std::string("\nYou lost 20 stamina points");
        default: return std::string("\nYou lost 1 melee skill level");
        }
    };
    EXPECT_EQ(takeMessages(),
              (std::vector<Message>{{"You lost 60 experience points\nYou went down to level 3" + lostLine(first) +
                                         lostLine(second),
                                     RED}}));
    // A picked row loses one gain and the remaining row must be unchanged, which also shows that
    // exactly two were taken.
    auto expectedAfter = [&](C::Property property, int32_t before, int32_t amount) {
        return property == first || property == second ? before - amount : before;
    };
    EXPECT_EQ(base(C::MAX_HEALTH), expectedAfter(C::MAX_HEALTH, 10, 10));
    EXPECT_EQ(base(C::MAX_STAMINA), expectedAfter(C::MAX_STAMINA, 40, 20));
    EXPECT_EQ(base(C::MEELE_DICE_LEVEL), expectedAfter(C::MEELE_DICE_LEVEL, 1, 1));
    // Only the base array is written; the statistics carry the loss to the effective values.
    EXPECT_EQ(effective(C::MAX_HEALTH), expectedAfter(C::MAX_HEALTH, 10, 10));
    EXPECT_EQ(effective(C::MAX_STAMINA), expectedAfter(C::MAX_STAMINA, 40, 20));
}

// The hero is neither controlled nor registered as remote here. With 500 points a penalty would be
// visible at once, as a loss of 50.
TEST_F(HexExperienceManagerTest, OnlyPlayerCreaturesPayForDying) {
    setBase(C::EXPERIENCE, 500);
    drain();
    hero->kill();
    drain();
    // Leaves time for handling that happens on a later tick, so that an unchanged value means more
    // than a penalty still waiting.
    runUntil(now() + 2);
    EXPECT_EQ(base(C::EXPERIENCE), 500);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(HexExperienceManagerTest, TheControlledCreatureAndRemotePlayersPayForDying) {
    // The creature this server's player controls, taken as the console's "control" takes it.
    EventHandler::addEvent(E::makeCreatureControlRequestEvent(0, "", HERO, 0, ""));
    // Keeps whatever is printed while control is taken out of the test log. The capture has to be
    // ended before another one can start.
    testing::internal::CaptureStdout();
    drain();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(world.isPlayerCreature(HERO));
    // The level is left at 0, although 500 points would be level 3. The penalty does not correct
    // it upwards, so the message has no line about levels.
    setBase(C::EXPERIENCE, 500);
    drain();
    hero->kill();
    drain();
    runUntil(now() + 2);
    EXPECT_EQ(base(C::EXPERIENCE), 450);
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{"You lost 50 experience points", RED}}));

    // A remote player's creature pays as well, until it is destroyed.
    HexCreature* remote = addCreature(HERO + 1, HexCoord(3, 3, 1));
    // Registering the id is what makes this creature a player's; the hero stays under local
    // control, so both kinds are covered in one world.
    world.getRemoteCreatureHandler()->registerRemoteCreature(std::string(100, 'r'), HERO + 1);
    remote->setProperty(C::EXPERIENCE, 100, BASE);
    drain();
    remote->kill();
    drain();
    runUntil(now() + 2);
    // A tenth of 100 is gone. The property is read instead of the messages because takeMessages
    // accepts those for HERO only.
    EXPECT_EQ(remote->getProperty(C::EXPERIENCE, BASE), 90);
}

} // namespace
