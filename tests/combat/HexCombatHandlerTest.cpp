/*
 * Runs the combat handler of a server world through queued events: a test queues an attack, damage
 * or target request, drains the queue and compares the recorded events with an expected sequence.
 * The fixture sets up two neighbouring creatures with constant rolls, so damage can be worked out
 * by hand. A request that passes the reach test becomes an attack start, which schedules a hit for
 * its end tick plus hit delay; the hit then gives a defence or damage event and perhaps a death.
 * Delayed hits appear after runTick or runUntil, not in the first drain. Some tests call the
 * handler or its static functions directly, to see exceptions or plain answers.
 */
#include "combat/HexCombatHandler.h"

#include "../FlatWorldFixture.h"
#include "combat/DefenseCondition.h"
#include "combat/DiceRollContext.h"
#include "combat/DiceTypeCondition.h"
#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using H = HexCombatHandler;

constexpr uint64_t ATTACKER = 2001;
constexpr uint64_t TARGET = 2002;
// The roll ids are stored as creature properties by arm(), which takes int32_t values, so they
// have to fit into 32 signed bits although the constants are 64 bits wide.
constexpr uint64_t ATTACK_ROLL = 5001;
constexpr uint64_t DEFENSE_ROLL = 5002;
// The two effect ids differ so that a test can tell which one an event carries: the attack start
// shows the flight effect, the later trigger event the hit effect.
constexpr int32_t HIT_EFFECT = 77;
constexpr int32_t FLIGHT_EFFECT = 78;

// Gives each test a fresh pair of armed creatures in neighbouring columns, close enough for a
// melee attack of range 1. Tests that need distance, walls or delays move or re-arm them
// afterwards.
class HexCombatHandlerTest : public FlatWorldTest {
protected:
    // The base set-up comes first because the world has to exist before creatures can be added,
    // and arm() needs the creature pointers that addCreature() returns.
    void SetUp() override {
        FlatWorldTest::SetUp();
        attacker = addCreature(ATTACKER, HexCoord(8, 8, 1));
        target = addCreature(TARGET, HexCoord(9, 8, 1));
        arm(attacker, H::MEELE_ATTACK_TYPE, 1, 0);
        arm(target, H::MEELE_ATTACK_TYPE, 1, 0);
        // Attack 7 against defence 3 makes 4 damage the default outcome of a weapon hit unless a
        // test sets other rolls.
        setRolls("7", "3");
    }

    HexCombatHandler* handler() { return world.getCombatHandler(); }

    // Writes the effective value directly. A later recalculation of the creature's statistics can
    // overwrite it, which is why the bonus test has to arm its creatures again after adding stat
    // effects.
    static void set(HexCreature* creature, C::Property property, int32_t value) {
        creature->setProperty(property, value, EFFECTIVE);
    }

    // Gives the creature a weapon attack under ATTACK_ROLL and a defence under DEFENSE_ROLL.
    static void arm(HexCreature* creature, H::AttackType type, int32_t range, int32_t projectileDelay) {
        set(creature, C::ATTACK_ID, ATTACK_ROLL);
        set(creature, C::DEFENSE_ID, DEFENSE_ROLL);
        set(creature, C::ATTACK_TYPE, type);
        set(creature, C::ATTACK_DICE_TYPE, H::getWeaponDiceType(type));
        set(creature, C::ATTACK_RANGE, range);
        set(creature, C::ATTACK_PROJECTILE_DELAY, projectileDelay);
        set(creature, C::ATTACK_EFFECT_ID, FLIGHT_EFFECT);
        set(creature, C::ATTACK_HIT_EFFECT_ID, HIT_EFFECT);
        // Property changes can queue update events. Emptying the queue here keeps them out of a
        // recorder that a test creates after arming.
        drain();
    }

    // Registers under the same two ids on every call, so the newest rolls replace the earlier ones
    // and the creatures need not be armed again. Texts without dice, such as "7", give constant
    // results.
    void setRolls(const char* attack, const char* defense) {
        world.getDiceRollManager()->registerRoll(ATTACK_ROLL, HexDiceRoll::parse(attack));
        world.getDiceRollManager()->registerRoll(DEFENSE_ROLL, HexDiceRoll::parse(defense));
    }

    // Only queues the request, so the caller must drain before looking at events. The attacking
    // creature is also passed as the place the attack starts from, and the bounce count is 0.
    // Damage is given directly instead of being rolled, but the target still rolls its defence.
    void customAttack(uint64_t from, uint64_t to, int32_t damage, H::AttackType type, int32_t projectileDelay,
                      uint64_t effect, uint64_t track, uint32_t hitDelay, int32_t range = 5) {
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(from, to, from, damage, range, projectileDelay, type,
                                                               H::SPELL_DICE, H::ABILITY_ATTACK_SOURCE, 0, effect,
                                                               track, hitDelay));
    }

    // Reduces recorded events to their kinds in order, so that a single vector comparison checks
    // which events came, how many, and in what sequence.
    static std::vector<E::EventType> types(const std::vector<Recorded>& events) {
        std::vector<E::EventType> result;
        for (const Recorded& entry : events) result.push_back(entry.type);
        return result;
    }
    // The result refers into the vector that was passed in. Callers that pass recorder.take()
    // directly must read the value within the same expression, because the temporary vector ends
    // with it.
    static const Recorded& first(const std::vector<Recorded>& events, E::EventType type) {
        for (const Recorded& entry : events) {
            if (entry.type == type) return entry;
        }
        ADD_FAILURE() << "no event of kind " << type;
        return events.front();
    }
    int32_t health(const HexCreature* creature) const { return creature->getProperty(C::CURRENT_HEALTH, EFFECTIVE); }

    // Raw pointers set in SetUp and not deleted here. After a creature has been removed from the
    // world, look it up by id instead of using these.
    HexCreature* attacker = nullptr;
    HexCreature* target = nullptr;
};

// The kinds most tests record. Property updates, target changes and boomerang returns are not in
// the list, so an empty recording says nothing about those; tests that care about them build their
// own list.
const std::vector<E::EventType> FIGHT_EVENTS = {E::ATTACK_START_EVENT, E::ATTACK_UNREACHABLE_EVENT,
                                                E::TRIGGER_EFFECT_EVENT, E::DEFENSE_EVENT, E::DAMAGE_EVENT,
                                                E::DEATH_EVENT};

TEST_F(HexCombatHandlerTest, ServerWorldsHaveAHandlerAndClientsNone) {
    EXPECT_NE(handler(), nullptr);
    // The second argument decides the role: false gives a client world, while the server world
    // built in a later test passes true.
    HexWorld client(8, false, "", 0, nullptr);
    client.initializeWithoutEvents(FLAT_TERRAIN);
    EXPECT_EQ(client.getCombatHandler(), nullptr);
}

// With a projectile delay of 0 the flight takes no time, so the hit is due on the tick of the
// start and runs within the same drain. The recorded order is start, hit effect, damage.
TEST_F(HexCombatHandlerTest, MeleeWeaponHitLandsInTheDrainOfItsStart) {
    EventRecorder recorder(FIGHT_EVENTS);
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    const std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(types(events), (std::vector<E::EventType>{E::ATTACK_START_EVENT, E::TRIGGER_EFFECT_EVENT,
                                                        E::DAMAGE_EVENT}));
    for (const Recorded& entry : events) EXPECT_EQ(entry.tick, START_TICK);

    const HexEvent& start = *events[0].event;
    EXPECT_EQ(start.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(start.getValue<uint64_t>(E::TARGET_ID), TARGET);
    EXPECT_EQ(start.getValue<uint64_t>(E::ATTACK_START_ID), ATTACKER);
    // The start carries the full attack roll. Defence is not taken off until the hit lands, which
    // is why the damage event below shows 4 and not 7.
    EXPECT_EQ(start.getValue<int32_t>(E::ATTACK_DAMAGE), 7);
    EXPECT_EQ(start.getValue<H::DiceType>(E::DICE_TYPE), H::MEELE_DICE);
    EXPECT_EQ(start.getValue<H::AttackSource>(E::ATTACK_SOURCE), H::WEAPON_ATTACK_SOURCE);
    EXPECT_EQ(start.getValue<uint64_t>(E::EFFECT_ID), static_cast<uint64_t>(FLIGHT_EFFECT));
    EXPECT_EQ(start.getValue<uint32_t>(E::START_TICK), START_TICK);
    EXPECT_EQ(start.getValue<uint32_t>(E::END_TICK), START_TICK);
    EXPECT_EQ(start.getValue<uint32_t>(E::HIT_DELAY), 0u);
    // Kept to check two things further down: the damage event carries the same track as its start,
    // and the following weapon attack gets the next number.
    const uint64_t track = start.getValue<uint64_t>(E::TRACK_ID);
    EXPECT_GE(track, 1000u) << "weapon attacks are tracked in their own id class";

    const HexEvent& effect = *events[1].event;
    EXPECT_EQ(effect.getValue<HexCoord>(E::POS), HexCoord(9, 8, 1));
    EXPECT_EQ(effect.getValue<uint64_t>(E::CREATURE_ID), TARGET);
    EXPECT_EQ(effect.getValue<uint64_t>(E::EFFECT_ID), static_cast<uint64_t>(HIT_EFFECT));

    const HexEvent& damage = *events[2].event;
    EXPECT_EQ(damage.getValue<int32_t>(E::DAMAGE_VALUE), 4) << "attack 7 less defence 3";
    EXPECT_EQ(damage.getValue<uint64_t>(E::TRACK_ID), track);
    EXPECT_TRUE(damage.getValue<bool>(E::CAUSES_BLOOD));
    // The target began with 10 health, and 10 less 4 leaves 6.
    EXPECT_EQ(health(target), 6);

    // The next weapon attack takes the next track id.
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    EXPECT_EQ(first(recorder.take(), E::ATTACK_START_EVENT).event->getValue<uint64_t>(E::TRACK_ID), track + 1);
}

// Checks the timing rule: the end tick is the start tick plus the flight time, and the hit runs at
// the end tick plus the hit delay.
TEST_F(HexCombatHandlerTest, FlightAndHitDelayTimeTheHit) {
    // Melee flies its projectile delay, whatever the distance.
    arm(attacker, H::MEELE_ATTACK_TYPE, 1, 5);
    EventRecorder recorder(FIGHT_EVENTS);
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    EXPECT_EQ(first(recorder.take(), E::ATTACK_START_EVENT).event->getValue<uint32_t>(E::END_TICK), START_TICK + 5);
    // Stops one tick short of the landing, so an early hit would show up in the recorder. The hit
    // effect waits together with the damage.
    runUntil(START_TICK + 4);
    EXPECT_TRUE(recorder.take().empty());
    runTick(START_TICK + 5);
    EXPECT_EQ(types(recorder.take()), (std::vector<E::EventType>{E::TRIGGER_EFFECT_EVENT, E::DAMAGE_EVENT}));

    // A ranged custom attack over 3 columns and 4 levels flies 5 tiles of 5
    // ticks, then waits its hit delay of 2.
    world.setCreature(target, HexCoord(11, 8, 5));
    drain();
    // The default range of 5 is just enough for the distance of 5. Effect and track are both 0,
    // and the last argument is the hit delay of 2.
    customAttack(ATTACKER, TARGET, 8, H::RANGED_ATTACK_TYPE, 5, 0, 0, 2);
    drain();
    const std::vector<Recorded> started = recorder.take();
    ASSERT_EQ(types(started), std::vector<E::EventType>{E::ATTACK_START_EVENT});
    const uint32_t now = START_TICK + 5;
    EXPECT_EQ(started[0].event->getValue<uint32_t>(E::START_TICK), now);
    // Three columns and four levels combine like the sides of a right triangle to 5 tiles, not 7.
    // At 5 ticks a tile that makes 25 ticks. The hit delay is not part of the end tick, so the hit
    // itself is due at now + 27.
    EXPECT_EQ(started[0].event->getValue<uint32_t>(E::END_TICK), now + 25);
    runUntil(now + 26);
    EXPECT_TRUE(recorder.take().empty());
    runTick(now + 27);
    const std::vector<Recorded> hit = recorder.take();
    ASSERT_EQ(types(hit), std::vector<E::EventType>{E::DAMAGE_EVENT}) << "an ability plays no weapon hit effect";
    // Damage 8 less the defence roll of 3. The target had 6 health left after the first hit, so it
    // survives with 1 and no death event follows.
    EXPECT_EQ(hit[0].event->getValue<int32_t>(E::DAMAGE_VALUE), 5);
    EXPECT_EQ(hit[0].event->getValue<H::DiceType>(E::DICE_TYPE), H::SPELL_DICE);
    EXPECT_EQ(hit[0].event->getValue<H::AttackSource>(E::ATTACK_SOURCE), H::ABILITY_ATTACK_SOURCE);
}

// Both rolls are raised to at least 0 and then compared. A defence equal to or above the attack
// stops the blow completely, otherwise the difference is dealt: 7 against 7 is defended, 7 against
// 6 deals 1.
TEST_F(HexCombatHandlerTest, DefenceRollDecidesBetweenDefenceAndDamage) {
    struct Case {
        const char* attack;
        const char* defense;
        // Not an expected result but the health the target is given back once the case is done, so
        // that damage does not add up over the cases.
        int32_t health;
        std::vector<E::EventType> outcome; // after the hit effect
        int32_t shownDefense;              // DEFENSE_ROLL of a defence
        int32_t dealt;                     // DAMAGE_VALUE of a hit
    };
    const std::vector<Case> cases = {
        {"7", "7", 10, {E::DEFENSE_EVENT}, 7, 0},
        {"7", "9", 10, {E::DEFENSE_EVENT}, 9, 0},
        {"7", "-3", 10, {E::DAMAGE_EVENT}, 0, 7}, // a negative defence counts as 0
        {"-4", "0", 10, {E::DEFENSE_EVENT}, 0, 0}, // a negative attack counts as 0
        {"7", "6", 10, {E::DAMAGE_EVENT}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " against " + c.defense);
        setRolls(c.attack, c.defense);
        EventRecorder recorder(FIGHT_EVENTS);
        EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
        drain();
        const std::vector<Recorded> events = recorder.take();
        std::vector<E::EventType> expected = {E::ATTACK_START_EVENT, E::TRIGGER_EFFECT_EVENT};
        expected.insert(expected.end(), c.outcome.begin(), c.outcome.end());
        ASSERT_EQ(types(events), expected) << "a defended weapon attack still shows its hit effect";
        // The outcome is the last event, after the start and the hit effect, so its kind decides
        // which fields can be read from it.
        const HexEvent& outcome = *events.back().event;
        if (c.outcome.front() == E::DEFENSE_EVENT) {
            // The rolls are plain numbers, so the text can be turned into the expected value
            // directly: "-4" becomes 0 and "7" stays 7.
            EXPECT_EQ(outcome.getValue<int32_t>(E::ATTACK_DAMAGE), std::max(0, std::stoi(c.attack)));
            EXPECT_EQ(outcome.getValue<int32_t>(E::DEFENSE_ROLL), c.shownDefense);
            // In a defence event CREATURE_ID names the creature that struck and TARGET_ID the one
            // that defended.
            EXPECT_EQ(outcome.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
            EXPECT_EQ(outcome.getValue<uint64_t>(E::TARGET_ID), TARGET);
        } else {
            EXPECT_EQ(outcome.getValue<int32_t>(E::DAMAGE_VALUE), c.dealt);
        }
        // Heal the target again for the next case.
        target->setProperty(C::CURRENT_HEALTH, c.health, EFFECTIVE);
        // Flushes the update caused by healing before the next case sets up its rolls and its own
        // recorder.
        drain();
    }
}

// Pins the order of events when a blow kills. Whoever handles the death event has already been
// told that ALIVE changed and that the victim's target was cleared, but the health update is still
// to come.
TEST_F(HexCombatHandlerTest, KillingBlowQueuesDamageThenDeathThenHealth) {
    setRolls("12", "0");
    target->setProperty(C::CURRENT_HEALTH, 5, EFFECTIVE);
    // The victim gets a target of its own so that dying has something to clear; this is what
    // produces the TARGET_SET_EVENT in the expected list. The drain afterwards removes the event
    // of this set-up call.
    target->setTarget(ATTACKER);
    drain();
    EventRecorder recorder({E::DAMAGE_EVENT, E::CREATURE_UPDATE_PROPERTY_EVENT, E::TARGET_SET_EVENT, E::DEATH_EVENT});
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    std::vector<Recorded> events = recorder.take();
    // Only the victim's own events count here.
    std::erase_if(events, [](const Recorded& entry) {
        return entry.type == E::CREATURE_UPDATE_PROPERTY_EVENT &&
               entry.event->getValue<uint64_t>(E::CREATURE_ID) != TARGET;
    });
    ASSERT_EQ(types(events), (std::vector<E::EventType>{E::DAMAGE_EVENT, E::CREATURE_UPDATE_PROPERTY_EVENT,
                                                        E::TARGET_SET_EVENT, E::DEATH_EVENT,
                                                        E::CREATURE_UPDATE_PROPERTY_EVENT}));
    EXPECT_EQ(events[0].event->getValue<int32_t>(E::DAMAGE_VALUE), 5) << "never more than the health left";
    EXPECT_EQ(events[1].event->getValue<C::Property>(E::CREATURE_PROPERTY_TYPE), C::ALIVE);
    EXPECT_EQ(events[3].event->getValue<uint64_t>(E::CREATURE_ID), TARGET);
    EXPECT_EQ(events[4].event->getValue<C::Property>(E::CREATURE_PROPERTY_TYPE), C::CURRENT_HEALTH);
    EXPECT_EQ(target->getProperty(C::ALIVE, EFFECTIVE), 0);
    EXPECT_EQ(health(target), 0);

    // Another blow at the dead creature is still resolved, but deals nothing
    // and kills nobody twice.
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    events = recorder.take();
    // The dead target has 0 health, so the cap turns a roll of 12 into damage 0. This recording is
    // not filtered by creature, so the single event also shows that no property update and no
    // second death were queued.
    ASSERT_EQ(types(events), std::vector<E::EventType>{E::DAMAGE_EVENT});
    EXPECT_EQ(events[0].event->getValue<int32_t>(E::DAMAGE_VALUE), 0);
}

// Checks the two conditions for reach separately: range binds melee like the other types, while
// the clear line is waived for melee alone.
TEST_F(HexCombatHandlerTest, ReachNeedsRangeAndForEveryTypeButMeleeAClearLine) {
    // Stone from level 2 to 6 between the two columns 8 and 10.
    const uint64_t wall = tileId("stone_wall");
    ASSERT_NE(wall, 0u);
    // The wall fills the column halfway between (8,8) and (10,8), so a straight line between
    // creatures in those columns has to pass through it.
    for (int z = 2; z <= 6; ++z) terrain->setTile(HexCoord(9, 8, z), wall);
    drain();
    struct Case {
        HexCoord to;
        int32_t range;
        H::AttackType type;
        bool reachable;
    };
    const HexCoord from(8, 8, 1);
    // The first three rows vary range and type for a target two levels up. The next five put the
    // wall in between: melee passes with range 2 but not with range 1, and the others are blocked,
    // even NO_ATTACK_TYPE. The last two lead past the wall and are reachable.
    const std::vector<Case> cases = {
        {HexCoord(9, 8, 3), 1, H::MEELE_ATTACK_TYPE, false},    // one column away but two levels up
        {HexCoord(9, 8, 3), 1, H::RANGED_ATTACK_TYPE, false},
        {HexCoord(9, 8, 3), 2, H::MEELE_ATTACK_TYPE, true},
        {HexCoord(10, 8, 1), 2, H::MEELE_ATTACK_TYPE, true},    // through the wall
        {HexCoord(10, 8, 1), 2, H::RANGED_ATTACK_TYPE, false},
        {HexCoord(10, 8, 1), 2, H::BOOMERANG_ATTACK_TYPE, false},
        {HexCoord(10, 8, 1), 2, H::NO_ATTACK_TYPE, false},
        {HexCoord(10, 8, 1), 1, H::MEELE_ATTACK_TYPE, false},
        {HexCoord(8, 10, 1), 2, H::RANGED_ATTACK_TYPE, true},   // beside the wall
        {HexCoord(8, 10, 1), 2, H::TERRAIN_ABILITY_ATTACK_TYPE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "to " << c.to.q << "," << c.to.r << "," << c.to.z << " range "
                                          << c.range << " type " << c.type);
        EXPECT_EQ(handler()->isAttackReachable(from, c.to, 2, 2, c.range, c.type), c.reachable);
        // The static form takes the world as an argument and must give the same answer as the
        // handler's own method for every row.
        EXPECT_EQ(H::isAttackReachable(&world, from, c.to, 2, 2, c.range, c.type), c.reachable);
    }

    // A tracked weapon attack through the wall is reported unreachable, and nothing else.
    world.setCreature(target, HexCoord(10, 8, 1));
    // Range 3 is more than the two columns to the target, so only the wall can be the cause of the
    // refusal.
    arm(attacker, H::RANGED_ATTACK_TYPE, 3, 2);
    EventRecorder recorder(FIGHT_EVENTS);
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(types(events), std::vector<E::EventType>{E::ATTACK_UNREACHABLE_EVENT});
    // The refused attack already carries a number from the weapon track class, so the track id is
    // given out before reach is tested.
    EXPECT_GE(events[0].event->getValue<uint64_t>(E::TRACK_ID), 1000u);

    // An untracked one is dropped without a word; a tracked custom one names its track.
    customAttack(ATTACKER, TARGET, 5, H::RANGED_ATTACK_TYPE, 1, 0, 0, 0);
    customAttack(ATTACKER, TARGET, 5, H::RANGED_ATTACK_TYPE, 1, 0, 4242, 0);
    drain();
    events = recorder.take();
    // Two requests lead to one event. Track 0 means untracked, and for such an attack there is no
    // track that an unreachable event could name.
    ASSERT_EQ(types(events), std::vector<E::EventType>{E::ATTACK_UNREACHABLE_EVENT});
    EXPECT_EQ(events[0].event->getValue<uint64_t>(E::TRACK_ID), 4242u);
}

// A scheduled hit looks up its creatures by id when it lands instead of relying on their state at
// the start. The cases are a dead striker, an erased target, and direct damage to an erased
// target.
TEST_F(HexCombatHandlerTest, HitFindsTheCreaturesByIdWhenItLands) {
    EventRecorder recorder(FIGHT_EVENTS);

    // The attacker dies during the flight: its blow still lands.
    customAttack(ATTACKER, TARGET, 5, H::MEELE_ATTACK_TYPE, 10, 0, 1, 0);
    drain();
    // The drain before this has put the blow in flight for 10 ticks. Killing the creature earlier
    // would test a request by a dead creature instead of a hit already on its way.
    attacker->kill();
    runUntil(START_TICK + 10);
    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(types(events), (std::vector<E::EventType>{E::ATTACK_START_EVENT, E::DEATH_EVENT, E::DAMAGE_EVENT}));
    // Custom damage 5 less the defence roll of 3 takes 2 from the 10 health.
    EXPECT_EQ(health(target), 8);

    // The target leaves the world before the blow lands: the blow meets
    // nobody, and its record is never read again.
    const uint32_t now = START_TICK + 10;
    // There is no flight time, so the hit delay alone sets the landing. It lies 5 ticks beyond the
    // erase delay because a removed creature stays in the world for a while; a shorter delay would
    // still find its record.
    customAttack(ATTACKER, TARGET, 5, H::MEELE_ATTACK_TYPE, 0, 0, 3, HexWorld::ERASE_DELAY_TICKS + 5);
    drain();
    // Throws away the attack start, so the empty recordings below speak only of what happens after
    // the removal.
    recorder.take();
    world.removeCreature(TARGET);
    drain();
    runUntil(now + HexWorld::ERASE_DELAY_TICKS + 1);
    // Looking up an id the world does not hold gives the shared invalid creature, not a null
    // pointer, so code has to compare with that one.
    ASSERT_EQ(world.getCreature(TARGET), HexCreature::getInvalidCreature()) << "erased by now";
    runUntil(now + HexWorld::ERASE_DELAY_TICKS + 5);
    EXPECT_TRUE(recorder.take().empty());

    // Direct damage to a creature the world does not hold lands nowhere either.
    EventHandler::addEvent(E::makeDirectDamageRequestEvent(ATTACKER, TARGET, 5, H::NO_DICE, H::ABILITY_ATTACK_SOURCE, true));
    drain();
    EXPECT_TRUE(recorder.take().empty());
}

// Contrasts two handlers that throw on an incomplete event. The custom attack reads its fields
// before it announces anything, while the attack start has already scheduled its hit when it finds
// the attack type lacking.
TEST_F(HexCombatHandlerTest, RequestsLackingAFieldAnnounceNothing) {
    EventRecorder recorder(FIGHT_EVENTS);
    // A custom attack without its hit delay is refused before anything is announced.
    auto custom = E::makeCustomAttackRequestEvent(ATTACKER, TARGET, ATTACKER, 5, 1, 0, H::MEELE_ATTACK_TYPE,
                                                  H::NO_DICE, H::ABILITY_ATTACK_SOURCE, 0, 0, 9, 0);
    // Events offer no removal here, so a second event is built by copying every field except
    // HIT_DELAY. The copies go by value type, since ids are 64-bit, amounts signed 32-bit and
    // enumerations unsigned 32-bit, and a value has to be read with the type it was stored as.
    HexEvent shortened(E::CUSTOM_ATTACK_REQUEST_EVENT);
    for (E::DataType key : {E::CREATURE_ID, E::TARGET_ID, E::ATTACK_START_ID, E::EFFECT_ID, E::TRACK_ID}) {
        shortened.addValue<uint64_t>(key, custom->getValue<uint64_t>(key));
    }
    for (E::DataType key : {E::ATTACK_DAMAGE, E::ATTACK_RANGE, E::ATTACK_PROJECTILE_DELAY, E::ATTACK_BOUNCE_COUNT}) {
        shortened.addValue<int32_t>(key, custom->getValue<int32_t>(key));
    }
    for (E::DataType key : {E::ATTACK_TYPE, E::DICE_TYPE, E::ATTACK_SOURCE}) {
        shortened.addValue<uint32_t>(key, custom->getValue<uint32_t>(key));
    }
    // Called directly and not through the queue, so that the exception arrives in the test.
    EXPECT_THROW(handler()->processCustomAttackRequestEvent(&shortened), std::runtime_error);
    drain();
    EXPECT_TRUE(recorder.take().empty());

    // An attack start without its attack type has scheduled its hit already.
    HexEvent start(E::ATTACK_START_EVENT);
    start.addValue<uint64_t>(E::CREATURE_ID, ATTACKER);
    start.addValue<uint64_t>(E::TARGET_ID, TARGET);
    start.addValue<uint64_t>(E::TRACK_ID, 0);
    start.addValue<uint32_t>(E::END_TICK, START_TICK + 1);
    start.addValue<uint32_t>(E::HIT_DELAY, 0);
    start.addValue<int32_t>(E::ATTACK_DAMAGE, 5);
    start.addValue<uint32_t>(E::DICE_TYPE, H::NO_DICE);
    start.addValue<uint32_t>(E::ATTACK_SOURCE, H::ABILITY_ATTACK_SOURCE);
    EXPECT_THROW(handler()->processAttackStartEvent(&start), std::runtime_error);
    // The hit was due at end tick START_TICK + 1 with no hit delay. It still runs although the
    // handler threw, so an exception there does not mean that nothing will happen.
    runTick(START_TICK + 1);
    EXPECT_EQ(types(recorder.take()), std::vector<E::EventType>{E::DAMAGE_EVENT});
}

// Scheduled hits outlive the call that made them, so destroying a world has to keep its pending
// hits from running later against a handler that no longer exists.
TEST_F(HexCombatHandlerTest, HitsScheduledByAWorldThatIsGoneNeverRun) {
    auto other = std::make_unique<HexWorld>(16, true, "other_world", 0, nullptr);
    // Swallows what the initialisation prints, which would otherwise clutter the test output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other->initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    drain();
    EventRecorder recorder({E::DEFENSE_EVENT, E::DAMAGE_EVENT});
    // Goes straight to this world's handler so that it is the one scheduling the hit, due at
    // START_TICK + 3.
    other->getCombatHandler()->processAttackStartEvent(
        E::makeAttackStartEvent(1, 2, 1, 5, 1, 0, H::MEELE_ATTACK_TYPE, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, 0,
                                0, 0, START_TICK, START_TICK + 3, 0)
            .get());
    other.reset();
    // Runs past the due tick of the hit, two ticks to spare, with the world already destroyed.
    EXPECT_NO_FATAL_FAILURE(runUntil(START_TICK + 5));
    EXPECT_TRUE(recorder.take().empty());
}

// An attack roll of 0, a defence of 100 and a distant target would defeat any ordinary attack, so
// damage that arrives proves that neither reach nor defence was consulted.
TEST_F(HexCombatHandlerTest, DirectDamageSkipsReachAndDefence) {
    setRolls("0", "100");
    world.setCreature(target, HexCoord(15, 15, 1));
    EventRecorder recorder(FIGHT_EVENTS);
    // Amounts of zero or less are dropped without an event, unlike a weapon blow at a dead
    // creature, which does announce damage 0.
    for (int32_t nothing : {0, -3}) {
        EventHandler::addEvent(E::makeDirectDamageRequestEvent(ATTACKER, TARGET, nothing, H::NO_DICE,
                                                               H::ABILITY_ATTACK_SOURCE, true));
    }
    EventHandler::addEvent(
        E::makeDirectDamageRequestEvent(ATTACKER, TARGET, 3, H::SPELL_DICE, H::ABILITY_ATTACK_SOURCE, false));
    drain();
    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(types(events), std::vector<E::EventType>{E::DAMAGE_EVENT});
    const HexEvent& damage = *events[0].event;
    EXPECT_EQ(damage.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(damage.getValue<int32_t>(E::DAMAGE_VALUE), 3);
    // Direct damage belongs to no attack, so its track is 0, while dice type, source and the blood
    // flag are passed on from the request.
    EXPECT_EQ(damage.getValue<uint64_t>(E::TRACK_ID), 0u);
    EXPECT_EQ(damage.getValue<H::DiceType>(E::DICE_TYPE), H::SPELL_DICE);
    EXPECT_FALSE(damage.getValue<bool>(E::CAUSES_BLOOD));
    EXPECT_EQ(health(target), 7);

    EventHandler::addEvent(
        E::makeDirectDamageRequestEvent(ATTACKER, TARGET, 50, H::NO_DICE, H::ABILITY_ATTACK_SOURCE, true));
    drain();
    events = recorder.take();
    ASSERT_EQ(types(events), (std::vector<E::EventType>{E::DAMAGE_EVENT, E::DEATH_EVENT}));
    // The target has 7 health left after the first 3 points, so a request for 50 reports 7 and the
    // death follows.
    EXPECT_EQ(events[0].event->getValue<int32_t>(E::DAMAGE_VALUE), 7);
}

// The handler remembers the latest end tick for each track. A landing throw shows its return only
// if its own end tick is that latest one, so overlapping throws of one track give a single return.
TEST_F(HexCombatHandlerTest, BoomerangReturnShowsOncePerTrack) {
    world.setCreature(target, HexCoord(11, 8, 1));
    drain();
    EventRecorder recorder({E::VISUAL_EFFECT_PROJECTILE_EVENT});
    // Announces starts directly, so no reach test takes place and each end tick can be chosen
    // freely. The fixed arguments include damage 0, a projectile delay of 4 and no hit delay.
    auto start = [&](uint64_t effect, uint64_t track, uint32_t endTick) {
        EventHandler::addEvent(E::makeAttackStartEvent(ATTACKER, TARGET, ATTACKER, 0, 5, 4, H::BOOMERANG_ATTACK_TYPE,
                                                       H::RANGED_DICE, H::WEAPON_ATTACK_SOURCE, 0, effect, track,
                                                       START_TICK, endTick, 0));
    };
    // Two throws of one track, the second announced before the first returns.
    start(FLIGHT_EFFECT, 9, START_TICK + 4);
    start(FLIGHT_EFFECT, 9, START_TICK + 6);
    // Untracked throws always return; throws without an effect never show.
    start(FLIGHT_EFFECT, 0, START_TICK + 4);
    start(0, 10, START_TICK + 4);
    drain();
    // Track 9 was entered with +4 and then raised to +6 by the second throw. The first throw
    // therefore finds a later tick on landing and shows nothing.
    EXPECT_EQ(handler()->getBoomerangReturns().at(9), START_TICK + 6);
    runUntil(START_TICK + 10);

    const std::vector<Recorded> returns = recorder.take();
    ASSERT_EQ(returns.size(), 2u);
    // Returns show one tick after the end tick: the untracked throw that ended at +4 appears at
    // +5, and the last throw of track 9, ended at +6, appears at +7.
    EXPECT_EQ(returns[0].tick, START_TICK + 5);
    EXPECT_EQ(returns[1].tick, START_TICK + 7);
    const HexEvent& flight = *returns[1].event;
    EXPECT_EQ(flight.getValue<HexCoord>(E::POS), HexCoord(11, 8, 1));
    EXPECT_EQ(flight.getValue<HexCoord>(E::TARGET_POS), HexCoord(8, 8, 1));
    EXPECT_EQ(flight.getValue<uint32_t>(E::START_TICK), START_TICK + 6);
    // The way back is 3 columns at 4 ticks each, plus one tick: 6 + 12 + 1 puts the end at
    // START_TICK + 19.
    EXPECT_EQ(flight.getValue<uint32_t>(E::END_TICK), START_TICK + 6 + 3 * 4 + 1);
    // Creature and target swap roles for the way back, because the projectile now flies from the
    // struck creature to the thrower.
    EXPECT_EQ(flight.getValue<uint64_t>(E::CREATURE_ID), TARGET);
    EXPECT_EQ(flight.getValue<uint64_t>(E::TARGET_ID), ATTACKER);
    // The entry is dropped once the last throw has returned, so finished tracks do not pile up in
    // the map.
    EXPECT_TRUE(handler()->getBoomerangReturns().empty());
}

// A target id of 0 is the request to clear, so it must be accepted although it names no living
// creature. A request for a dead creature leaves the current target as it was.
TEST_F(HexCombatHandlerTest, TargetRequestsSetOrClearButIgnoreTheDead) {
    addCreature(2003, HexCoord(4, 4, 1))->kill();
    drain();
    EventHandler::addEvent(E::makeTargetRequestEvent(ATTACKER, 2003));
    drain();
    EXPECT_EQ(attacker->getTarget(), 0u);
    EventHandler::addEvent(E::makeTargetRequestEvent(ATTACKER, TARGET));
    drain();
    EXPECT_EQ(attacker->getTarget(), TARGET);
    EventHandler::addEvent(E::makeTargetRequestEvent(ATTACKER, 0));
    drain();
    EXPECT_EQ(attacker->getTarget(), 0u);
}

TEST_F(HexCombatHandlerTest, PeersMayOnlyChooseTheirOwnCreaturesTarget) {
    // This local name hides the fixture's creature pointer; within this test, target is the
    // request event.
    const auto target = E::makeTargetRequestEvent(ATTACKER, TARGET);
    EXPECT_TRUE(H::mayPeerRequestTarget(*target, ATTACKER));
    // The second argument is the creature belonging to the peer. It has to match the CREATURE_ID
    // of the request, so owning the creature that is aimed at gives no right, and 0 matches
    // nobody.
    EXPECT_FALSE(H::mayPeerRequestTarget(*target, TARGET));
    EXPECT_FALSE(H::mayPeerRequestTarget(*target, 0));
    auto noTarget = std::make_unique<HexEvent>(E::TARGET_REQUEST_EVENT);
    noTarget->addValue<uint64_t>(E::CREATURE_ID, ATTACKER);
    EXPECT_FALSE(H::mayPeerRequestTarget(*noTarget, ATTACKER));
    auto shortId = std::make_unique<HexEvent>(E::TARGET_REQUEST_EVENT);
    // The number 1 equals the peer's creature, but it is stored in 8 bits instead of 64. A field
    // of the wrong width is refused with false, as is a request without a target, and neither
    // throws.
    shortId->addValue<uint8_t>(E::CREATURE_ID, 1);
    shortId->addValue<uint64_t>(E::TARGET_ID, TARGET);
    EXPECT_FALSE(H::mayPeerRequestTarget(*shortId, 1));

    // These kinds are refused even when the peer owns the striking creature, because they would
    // let a peer dictate damage, range or the moment of an attack.
    EXPECT_FALSE(H::mayPeerRequestAttack(*E::makeAttackRequestEvent(ATTACKER, TARGET), ATTACKER));
    EXPECT_FALSE(H::mayPeerRequestCustomAttack(
        *E::makeCustomAttackRequestEvent(ATTACKER, TARGET, ATTACKER, 999, 9, 0, H::MEELE_ATTACK_TYPE, H::NO_DICE,
                                         H::ABILITY_ATTACK_SOURCE, 0, 0, 0, 0),
        ATTACKER));
    EXPECT_FALSE(H::mayPeerRequestDirectDamage(
        *E::makeDirectDamageRequestEvent(ATTACKER, TARGET, 999, H::NO_DICE, H::ABILITY_ATTACK_SOURCE, true),
        ATTACKER));
    EXPECT_FALSE(H::mayPeerAnnounceAttackStart(
        *E::makeAttackStartEvent(ATTACKER, TARGET, ATTACKER, 999, 9, 0, H::MEELE_ATTACK_TYPE, H::NO_DICE,
                                 H::ABILITY_ATTACK_SOURCE, 0, 0, 0, 0, 0, 0),
        ATTACKER));
}

// Each bonus adds to a different decimal place, so a wrong sum shows which one slipped in: 12 is
// right for the attack, while 112 would include the defence bonus and 1012 the ranged one.
TEST_F(HexCombatHandlerTest, WeaponAttackAndDefenceRollWithTheirOwnBonuses) {
    setRolls("2", "1");
    HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    const uint64_t melee = bonuses->addAttackDiceBonus(HexDiceRoll::parse("10"));
    const uint64_t defense = bonuses->addDefenseDiceBonus(HexDiceRoll::parse("100"));
    HexDiceBonusLibrary::Conditions rangedOnly;
    rangedOnly.push_back(std::make_unique<DiceTypeCondition>(H::RANGED_DICE));
    const uint64_t ranged = bonuses->addDiceBonus(HexDiceRoll::parse("1000"), std::move(rangedOnly));
    for (HexCreature* creature : {attacker, target}) {
        for (uint64_t bonus : {melee, defense, ranged}) {
            HexCreature::StatEffect effect;
            effect.type = C::STAT_DICE_BONUS;
            // A stat effect refers to its bonus by id, stored in a signed 32-bit value. The same
            // id also serves as the key of the effect on the creature.
            effect.value = static_cast<int32_t>(bonus);
            creature->addStatEffect(bonus, effect);
        }
    }
    drain();
    // The effects made the statistics derive the attacks anew from the creature type, which has none.
    arm(attacker, H::MEELE_ATTACK_TYPE, 1, 0);
    arm(target, H::MEELE_ATTACK_TYPE, 1, 0);
    EXPECT_EQ(H::getCombinedAttackRoll(&world, attacker).constant, 12) << "melee weapon: attack bonus only";
    EXPECT_EQ(H::getCombinedDefenseRoll(&world, target).constant, 101) << "defence: defence bonus only";

    EventRecorder recorder({E::ATTACK_START_EVENT, E::DEFENSE_EVENT});
    EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, TARGET));
    drain();
    const std::vector<Recorded> events = recorder.take();
    // An attack of 12 against a defence of 101 is stopped, so the recording ends with a defence
    // event and shows both totals.
    ASSERT_EQ(types(events), (std::vector<E::EventType>{E::ATTACK_START_EVENT, E::DEFENSE_EVENT}));
    EXPECT_EQ(events[0].event->getValue<int32_t>(E::ATTACK_DAMAGE), 12);
    EXPECT_EQ(events[1].event->getValue<int32_t>(E::DEFENSE_ROLL), 101);
}

TEST(HexCombatTypesTest, WeaponDiceTypeFollowsTheAttackType) {
    EXPECT_EQ(H::getWeaponDiceType(H::NO_ATTACK_TYPE), H::NO_DICE);
    EXPECT_EQ(H::getWeaponDiceType(H::MEELE_ATTACK_TYPE), H::MEELE_DICE);
    EXPECT_EQ(H::getWeaponDiceType(H::RANGED_ATTACK_TYPE), H::RANGED_DICE);
    // Boomerangs roll as ranged weapons, so bonuses for ranged dice cover them as well.
    EXPECT_EQ(H::getWeaponDiceType(H::BOOMERANG_ATTACK_TYPE), H::RANGED_DICE);
    EXPECT_EQ(H::getWeaponDiceType(H::TERRAIN_ABILITY_ATTACK_TYPE), H::NO_DICE);
    // A number that matches none of the types above falls back to NO_DICE instead of failing.
    EXPECT_EQ(H::getWeaponDiceType(static_cast<H::AttackType>(9)), H::NO_DICE);
}

} // namespace
