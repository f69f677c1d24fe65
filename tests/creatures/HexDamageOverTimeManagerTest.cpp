/*
 * Applies damage-over-time effects in a small test world and runs its clock forward. An effect
 * enters through applyEffect or restoreEffect; from then on the manager sends direct damage
 * requests, which a recorder collects as pairs of relative tick and rounded amount. The tests
 * compare these pairs, the icon on the creature, the description text and the manager's own map of
 * instances. Expected times count from the fixture's start tick, so it has to match the tick at
 * which an effect was applied. Two plain tests call the rounding and decay functions without a
 * world.
 */
#include "creatures/HexDamageOverTimeManager.h"

#include "../FlatWorldFixture.h"
#include "creatures/HexStatusEffectDescriptionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using D = HexDamageOverTimeManager;

constexpr uint64_t VICTIM = 3001;
constexpr uint64_t SOURCE = 3002;
constexpr uint64_t FLAME = 91;

// Puts a victim and a source on neighbouring tiles. The start tick is read after the set-up events
// are drained, so effects applied straight away in a test begin exactly there.
class HexDamageOverTimeManagerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        // After the fixture's reset of the bus, which drops earlier subscriptions.
        requests = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::DIRECT_DAMAGE_REQUEST_EVENT});
        victim = addCreature(VICTIM, HexCoord(8, 8, 1));
        HexCreature* source = addCreature(SOURCE, HexCoord(9, 8, 1));
        // Fed for far longer than any test runs, so no hunger effects come and go.
        for (HexCreature* creature : {victim, source}) {
            for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
                creature->setProperty(C::MAX_NUTRITION, 1000000, layer);
                creature->setProperty(C::CURRENT_NUTRITION, 1000000, layer);
            }
        }
        // Enough health that no test kills it by accident.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            victim->setProperty(C::MAX_HEALTH, 100000, layer);
            victim->setProperty(C::CURRENT_HEALTH, 100000, layer);
        }
        drain();
        start = now();
    }

    D* manager() { return world.getDamageOverTimeManager(); }

    // Applies an effect from SOURCE to VICTIM with spell dice and blood, then drains the queue so
    // that icon and text are in place when the id is returned. The trailing arguments run type,
    // icon, text, effect, while applyEffect takes icon and text before the type. The default empty
    // type lets instances stack.
    uint64_t apply(double damage, uint32_t interval, uint32_t duration, D::DecayType decay, double decayValue,
                   const std::string& type = "", const std::string& icon = "poison_icon.png",
                   const std::string& text = "Poisoned", uint64_t effect = 0) {
        const uint64_t id = manager()->applyEffect(VICTIM, SOURCE, HexCombatHandler::SPELL_DICE, damage, interval,
                                                   duration, decay, decayValue, icon, text, type, true, effect);
        drain();
        return id;
    }

    // (ticks after the start, amount) of every damage request up to the tick.
    std::vector<std::pair<uint32_t, int32_t>> requestsUntil(uint32_t tick) {
        runUntil(tick);
        std::vector<std::pair<uint32_t, int32_t>> result;
        // Taking the entries empties the recorder, so a later call returns just the requests made
        // since this one. The subtraction is unsigned and needs a start that does not lie after a
        // recorded tick.
        for (const Recorded& entry : requests->take()) {
            result.emplace_back(entry.tick - start, entry.event->getValue<int32_t>(E::ATTACK_DAMAGE));
        }
        return result;
    }

    bool running(uint64_t id) const { return world.getDamageOverTimeManager()->getAllEffects().count(id) != 0; }

    // Gives an empty string once the description is removed, and also when none was ever shown.
    std::string text(uint64_t id) { return world.getStatusEffectDescriptionManager()->getDescription(id); }

    HexCreature* victim = nullptr;
    uint32_t start = 0;
    std::unique_ptr<EventRecorder> requests;
};

// Pairs the amounts with ticks 100, 200 and so on: {10, 7} becomes (100, 10), (200, 7). An empty
// list means that no request is expected.
std::vector<std::pair<uint32_t, int32_t>> everyHundred(const std::vector<int32_t>& amounts) {
    std::vector<std::pair<uint32_t, int32_t>> result;
    for (size_t i = 0; i < amounts.size(); ++i) {
        result.emplace_back(static_cast<uint32_t>(100 * (i + 1)), amounts[i]);
    }
    return result;
}

// 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor would
// wrongly give 1. Amounts beyond int32_t must be limited before the cast, which is undefined for
// them in C++, and NaN counts as 0.
TEST(HexDamageOverTimeRounding, HalvesRoundAwayFromZeroAndHugeAmountsStayInRange) {
    const std::vector<std::pair<double, int32_t>> cases = {
        {0.5, 1}, {0.49, 0}, {0.49999999999999994, 0}, {2.5, 3}, {6.4, 6}, {-0.5, -1}, {-1.4, -1},
        {1e20, std::numeric_limits<int32_t>::max()}, {-1e20, std::numeric_limits<int32_t>::min()},
        {std::nan(""), 0},
    };
    for (const auto& [amount, rounded] : cases) {
        EXPECT_EQ(D::roundDamage(amount), rounded) << amount;
    }
}

// A negative value makes the amount grow: minus 50 percent turns 10 into 15. A result below zero
// is cut off, as with 2 - 3 or 150 percent of 10. A type outside the enumeration leaves the amount
// as it is.
TEST(HexDamageOverTimeDecay, EachKindChangesTheAmountAsDefinedAndNeverBelowZero) {
    struct Case {
        D::DecayType type;
        double value;
        double amount;
        double expected;
    };
    const std::vector<Case> cases = {
        {D::NONE, 3, 10, 10},        {D::LINEAR, 3, 10, 7},    {D::LINEAR, 3, 2, 0},
        {D::LINEAR, -2, 10, 12},     {D::PERCENT, 20, 10, 8},  {D::PERCENT, 100, 10, 0},
        {D::PERCENT, 150, 10, 0},    {D::PERCENT, -50, 10, 15}, {D::DecayType(7), 3, 10, 10},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(D::applyDecay(c.type, c.value, c.amount), c.expected) << c.type << " " << c.value;
    }
}

TEST_F(HexDamageOverTimeManagerTest, EachDecayKindDealsItsAmountsOnItsTicksAndEndsOnTime) {
    struct Case {
        const char* name;
        double damage;
        uint32_t duration;
        D::DecayType decay;
        double decayValue;
        std::vector<int32_t> amounts; // one request every 100 ticks
        uint32_t iconEnd;             // end tick shown with the icon, after the start
        uint32_t endsAfter;           // the instance is gone at this tick after the start
    };
    // Decay works on the unrounded amount: the percent row goes 10, 8, 6.4, 5.12, 4.096, dealt as
    // 10, 8, 6, 5, 4. Its fifteenth amount is about 0.44, rounds to 0 and ends the effect at 1500.
    // The linear row ends likewise at 500, when 1 - 3 is cut to 0. Where the duration sets the
    // end, a step on the end tick still deals damage and the instance goes one tick later, hence
    // 500 and 501.
    const std::vector<Case> cases = {
        {"none", 10, 500, D::NONE, 0, {10, 10, 10, 10, 10}, 500, 501},
        {"linear", 10, 5000, D::LINEAR, 3, {10, 7, 4, 1}, 500, 500},
        {"percent", 10, 100000, D::PERCENT, 20, {10, 8, 6, 5, 4, 3, 3, 2, 2, 1, 1, 1, 1, 1}, 1500, 1500},
        {"negative linear grows", 10, 300, D::LINEAR, -2, {10, 12, 14}, 300, 301},
        {"percent of 100 or more", 10, 5000, D::PERCENT, 100, {10}, 200, 200},
        {"percent above 100", 10, 5000, D::PERCENT, 150, {10}, 200, 200},
        {"half a point deals one", 0.5, 200, D::NONE, 0, {1, 1}, 200, 201},
        {"below half a point deals nothing", 0.49, 500, D::NONE, 0, {}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on from case to case, so the zero point has to move with it.
        start = now();
        const uint64_t id = apply(c.damage, 100, c.duration, c.decay, c.decayValue);
        ASSERT_NE(id, 0u);
        // Read before a tick runs: the icon's end is already worked out from the decay when the
        // effect is applied, 500 and not 5000 for the linear row. The reference is valid only
        // while the effect is in the map, so it must not be used after the end tick.
        const C::StatEffect& icon = victim->getEffects().at(id);
        EXPECT_EQ(icon.type, C::STAT_ICON);
        EXPECT_EQ(icon.startTick, start);
        EXPECT_EQ(icon.endTick, start + c.iconEnd);

        // Stops one tick short of the end, where the last request has been made but the instance
        // must still exist.
        EXPECT_EQ(requestsUntil(start + c.endsAfter - 1), everyHundred(c.amounts));
        EXPECT_TRUE(running(id));
        runTick(start + c.endsAfter);
        EXPECT_FALSE(running(id));
        EXPECT_EQ(victim->getEffects().count(id), 0u);
        EXPECT_EQ(text(id), "");
        // Three more intervals would reveal a step left behind in the queue.
        EXPECT_TRUE(requestsUntil(start + c.endsAfter + 300).empty());
    }
}

TEST_F(HexDamageOverTimeManagerTest, RequestsCarryTheSourceDiceBloodAndPlayTheEffectOnTheCreature) {
    EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    // With an interval of 50 and a run up to tick 50, exactly one step is due, so one request and
    // one played effect are expected.
    apply(4, 50, 100, D::NONE, 0, "", "", "", FLAME);
    runUntil(start + 50);
    const std::vector<Recorded> sent = requests->take();
    ASSERT_EQ(sent.size(), 1u);
    const HexEvent& request = *sent[0].event;
    EXPECT_EQ(request.getValue<uint64_t>(E::CREATURE_ID), SOURCE);
    EXPECT_EQ(request.getValue<uint64_t>(E::TARGET_ID), VICTIM);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_DAMAGE), 4);
    EXPECT_EQ(request.getValue<HexCombatHandler::DiceType>(E::DICE_TYPE), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(request.getValue<HexCombatHandler::AttackSource>(E::ATTACK_SOURCE),
              HexCombatHandler::ABILITY_ATTACK_SOURCE);
    EXPECT_TRUE(request.getValue<bool>(E::CAUSES_BLOOD));
    const std::vector<Recorded> played = effects.take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event->getValue<HexCoord>(E::POS), HexCoord(8, 8, 1));
    EXPECT_EQ(played[0].event->getValue<uint64_t>(E::CREATURE_ID), VICTIM);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(E::EFFECT_ID), FLAME);
    // The combat handler carries the request out.
    EXPECT_EQ(victim->getProperty(C::CURRENT_HEALTH, EFFECTIVE), 100000 - 4);
}

TEST_F(HexDamageOverTimeManagerTest, StatusIconAndTextShowOnlyWithAnIconName) {
    const uint64_t shown = apply(3, 100, 300, D::NONE, 0, "", "poison_icon.png", "Poisoned");
    const uint64_t silent = apply(3, 100, 300, D::NONE, 0, "", "", "Burning");
    ASSERT_EQ(victim->getEffects().count(shown), 1u);
    // An icon name the sprite registry does not know still shows, with icon 0.
    EXPECT_EQ(victim->getEffects().at(shown).iconId, 0u);
    EXPECT_EQ(text(shown), "Poisoned");
    // Without an icon name the text is not stored either, yet the instance itself runs and would
    // deal its damage.
    EXPECT_EQ(victim->getEffects().count(silent), 0u);
    EXPECT_EQ(text(silent), "");
    EXPECT_TRUE(running(silent));
}

TEST_F(HexDamageOverTimeManagerTest, ZeroDurationEndsAtOnceAndZeroIntervalIsATimedStatusOnly) {
    EventRecorder updates({E::STAT_EFFECT_UPDATE_EVENT});
    // A duration of 0 still returns a non-zero id, so an id alone does not prove that an instance
    // is running. No icon is put on, hence no update event.
    const uint64_t instant = apply(10, 100, 0, D::NONE, 0, "poison");
    EXPECT_NE(instant, 0u);
    EXPECT_FALSE(running(instant));
    EXPECT_FALSE(manager()->hasEffect(VICTIM, "poison"));
    EXPECT_TRUE(updates.take().empty());

    // With an interval of 0 there are no steps and the 10 points are never dealt. The status goes
    // on tick 250 itself, not one tick later like an effect whose last step falls on its end.
    const uint64_t status = apply(10, 0, 250, D::NONE, 0);
    EXPECT_EQ(victim->getEffects().at(status).endTick, start + 250);
    EXPECT_TRUE(requestsUntil(start + 249).empty());
    EXPECT_TRUE(running(status));
    runTick(start + 250);
    EXPECT_FALSE(running(status));
    EXPECT_EQ(victim->getEffects().count(status), 0u);
}

TEST_F(HexDamageOverTimeManagerTest, AnInstanceOfTheSameTypeReplacesOnlyAWeakerOrEqualOne) {
    // Strength goes by the amount: 9 loses against 10 and is never started, though it gets an id
    // of its own. The equal 10 further down wins and removes the old icon and text along with the
    // old instance.
    const uint64_t strong = apply(10, 100, 1000, D::NONE, 0, "poison", "poison_icon.png", "Strong poison");
    const uint64_t weaker = apply(9, 100, 1000, D::NONE, 0, "poison", "poison_icon.png", "Weak poison");
    EXPECT_NE(weaker, 0u);
    EXPECT_NE(weaker, strong);
    EXPECT_TRUE(running(strong));
    EXPECT_FALSE(running(weaker));
    EXPECT_EQ(victim->getEffects().count(weaker), 0u);

    const uint64_t equal = apply(10, 100, 1000, D::NONE, 0, "poison", "poison_icon.png", "Fresh poison");
    EXPECT_FALSE(running(strong));
    EXPECT_EQ(victim->getEffects().count(strong), 0u);
    EXPECT_EQ(text(strong), "");
    EXPECT_TRUE(running(equal));
    EXPECT_EQ(text(equal), "Fresh poison");
    EXPECT_TRUE(manager()->hasEffect(VICTIM, "poison"));
    // The type is looked up per creature: another type on the victim, or the same type on the
    // source, must not match.
    EXPECT_FALSE(manager()->hasEffect(VICTIM, "fire"));
    EXPECT_FALSE(manager()->hasEffect(SOURCE, "poison"));

    // Unnamed instances stack.
    const uint64_t first = apply(2, 100, 1000, D::NONE, 0);
    const uint64_t second = apply(2, 100, 1000, D::NONE, 0);
    EXPECT_TRUE(running(first));
    EXPECT_TRUE(running(second));
    // The clock has not moved since the first application, so the three live instances share tick
    // 100. The replaced one would have added a second 10.
    EXPECT_EQ(requestsUntil(start + 100), (std::vector<std::pair<uint32_t, int32_t>>{{100, 10}, {100, 2}, {100, 2}}));

    // The replaced instance's late step does nothing.
    EXPECT_EQ(requestsUntil(start + 200).size(), 3u);
}

TEST_F(HexDamageOverTimeManagerTest, ADeadOrDepartedCreatureIsNotDamagedAndLeftUntouched) {
    const uint64_t id = apply(5, 100, 1000, D::NONE, 0, "poison");
    // An id of 0 means refused, here for an unknown creature and further down for a dead one.
    EXPECT_EQ(manager()->applyEffect(999999, SOURCE, HexCombatHandler::NO_DICE, 5, 100, 100, D::NONE, 0, "", "",
                                     "", false, 0),
              0u);

    // The instance must be gone by its first step at 100, without having sent a request.
    victim->kill();
    drain();
    EXPECT_TRUE(requestsUntil(start + 100).empty());
    EXPECT_FALSE(running(id));
    EXPECT_FALSE(manager()->hasEffect(VICTIM, "poison"));
    EXPECT_EQ(manager()->applyEffect(VICTIM, SOURCE, HexCombatHandler::NO_DICE, 5, 100, 100, D::NONE, 0, "", "",
                                     "", false, 0),
              0u);

    HexCreature* other = world.getCreature(SOURCE);
    // The roles are swapped: SOURCE is now the target. Both instances name an icon, so both put an
    // effect on it, even the second one, which has no text.
    const uint64_t a = manager()->applyEffect(SOURCE, VICTIM, HexCombatHandler::NO_DICE, 5, 100, 1000, D::NONE, 0,
                                              "poison_icon.png", "Poisoned", "poison", false, 0);
    const uint64_t b = manager()->applyEffect(SOURCE, VICTIM, HexCombatHandler::NO_DICE, 5, 100, 1000, D::NONE, 0,
                                              "poison_icon.png", "", "", false, 0);
    drain();
    // Subscribed after the drain, so the updates caused by applying the two effects are not
    // counted.
    EventRecorder updates({E::STAT_EFFECT_UPDATE_EVENT});
    world.destroyCreature(SOURCE);
    drain();
    EXPECT_FALSE(running(a));
    EXPECT_FALSE(running(b));
    EXPECT_FALSE(manager()->hasEffect(SOURCE, "poison"));
    EXPECT_EQ(text(a), "");
    // Its effects leave with it; nothing announces changes to a departing creature.
    EXPECT_TRUE(updates.take().empty());
    EXPECT_EQ(other->getEffects().size(), 2u);
    EXPECT_TRUE(requestsUntil(start + 300).empty());
}

TEST_F(HexDamageOverTimeManagerTest, RestoredInstancesContinueFromTheirSavedState) {
    runUntil(start + 1000);
    // Saved at amount 7 with the next step already due: it runs on the tick after the restore.
    manager()->restoreEffect(50001, VICTIM, SOURCE, HexCombatHandler::MEELE_DICE, 7, 100, start + 900, start + 100,
                             start + 1250, D::LINEAR, 3, "poison_icon.png", "Poisoned", "poison", false, 0);
    drain();
    ASSERT_TRUE(running(50001));
    const D::DamageOverTimeInstance& restored = manager()->getAllEffects().at(50001);
    // The saved ticks are kept as given, even a next step that lies in the past.
    EXPECT_EQ(restored.start_tick, start + 100);
    EXPECT_EQ(restored.next_tick, start + 900);
    EXPECT_EQ(text(50001), "Poisoned");
    // The overdue step runs at 1001 and later steps count from there, not from the saved 900. The
    // amounts go 7, 7 - 3 = 4, then 1; a step at 1301 would lie beyond the end at 1250.
    EXPECT_EQ(requestsUntil(start + 1250), (std::vector<std::pair<uint32_t, int32_t>>{{1001, 7}, {1101, 4}, {1201, 1}}));

    // A start tick of 0 becomes now; a creature that cannot take it drops it.
    manager()->restoreEffect(50002, VICTIM, SOURCE, HexCombatHandler::NO_DICE, 2, 10, now() + 10, 0, now() + 10,
                             D::NONE, 0, "", "", "", false, 0);
    EXPECT_EQ(manager()->getAllEffects().at(50002).start_tick, now());
    manager()->restoreEffect(50003, 999999, SOURCE, HexCombatHandler::NO_DICE, 2, 10, now() + 10, 0, now() + 10,
                             D::NONE, 0, "", "", "", false, 0);
    EXPECT_FALSE(running(50003));
}

} // namespace
