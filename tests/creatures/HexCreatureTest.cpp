/*
 * Checks the property store of a creature together with its abilities, stat effects, cooldowns and
 * the reads meant for other threads. Health and its like are stored as an anchor value, an anchor
 * tick and a rate in 65536ths per tick, and the current value is worked out from them on reading.
 * Most tests write these slots directly, set the global tick and compare the computed value with
 * the stored one. Changes are announced on the event bus, so a recorder has to exist before the
 * change and the queue must be drained before it is read. The tests with threads let readers run
 * while the main thread changes the creature, and compare the final state after the joins.
 */
#include "creatures/HexCreature.h"

#include "FlatWorldFixture.h"
#include "abilities/HexAbility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

using namespace flat_world;

namespace {

using C = HexCreature;

// Most tests work on a creature that is in no world, so no world reacts to its id and the recorded
// events are its own.
class HexCreatureTest : public FlatWorldTest {
protected:
    // A creature outside any world, health anchored at tick 1000.
    HexCreature creature{500};

    // Writes the five slots that determine current health in one call and keeps them exactly as
    // given. Setting MAX_HEALTH through setProperty would move the anchor and derive a new rate,
    // which would spoil the numbers a test wants to start from.
    void setHealth(int32_t anchor, int32_t max, int32_t blocked, int32_t regen, uint32_t anchorTick) {
        C::Properties values = creature.getAllProperties(EFFECTIVE);
        values[C::CURRENT_HEALTH] = anchor;
        values[C::MAX_HEALTH] = max;
        values[C::BLOCKED_HEALTH] = blocked;
        values[C::HEALTH_REGEN] = regen;
        values[C::HEALTH_TICK] = static_cast<int32_t>(anchorTick);
        creature.setAllProperties(values, EFFECTIVE);
    }
};

TEST_F(HexCreatureTest, TickingValueIsComputedFromItsAnchor) {
    // A rate of 65536 is one unit per tick: ten ticks after the anchor, 5 has become 15. At tick
    // 2000 it would be 1005, which the maximum cuts to 100.
    setHealth(5, 100, 0, 65536, 1000);
    TickHandler::getInstance()->setTick(1010);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 15);
    TickHandler::getInstance()->setTick(2000);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 100) << "capped at MAX";
    setHealth(5, 100, 30, 65536, 1000);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 70) << "capped at MAX - BLOCKED";
    // Reading does not write back. The limits are applied to the result, so the stored 5 survives
    // however often the value is read.
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::CURRENT_HEALTH], 5) << "the stored slot stays the anchor";
}

TEST_F(HexCreatureTest, LongElapsedTimeUsesTheSplitFormulaAndNeverGoesBelowZero) {
    setHealth(1500, 2000, 0, -655, 1000);
    TickHandler::getInstance()->setTick(1000 + 100000);
    // (100000 >> 16) * -655 + (100000 & 0xFFFF) * -655 / 65536 = -655 - 344
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 1500 - 999);
    // Same elapsed time and rate, so the loss is again 999. From 500 that would be -499, and the
    // read returns 0.
    setHealth(500, 2000, 0, -655, 1000);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 0);
}

TEST_F(HexCreatureTest, FastRatesDoNotOverflow) {
    // 40000 ticks at 1000000 / 65536 units per tick overflow 32-bit products.
    setHealth(0, std::numeric_limits<int32_t>::max(), 0, 1000000, 1000);
    TickHandler::getInstance()->setTick(1000 + 40000);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), int64_t{40000} * 1000000 / 65536);
}

TEST_F(HexCreatureTest, BlockedCapsReadsWithoutReAnchoring) {
    setHealth(80, 100, 0, 0, 1000);
    // Blocking 50 lowers the limit to 100 - 50. The anchor of 80 is untouched, so lifting the
    // block brings all 80 back; moving the anchor here would lose 30 for good.
    creature.setProperty(C::BLOCKED_HEALTH, 50, EFFECTIVE);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 50);
    creature.setProperty(C::BLOCKED_HEALTH, 0, EFFECTIVE);
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 80);
}

TEST_F(HexCreatureTest, ChangingMaxReAnchorsDerivesTheRateAndAnnouncesOnce) {
    setHealth(80, 100, 0, 0, 900);
    C::Properties values = creature.getAllProperties(EFFECTIVE);
    values[C::FULL_HEALTH_REGEN_TIME] = 24000;
    creature.setAllProperties(values, EFFECTIVE);
    EventRecorder recorder({HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_CONSTRAINT_EVENT});

    creature.setProperty(C::MAX_HEALTH, 50, EFFECTIVE);
    drain();
    // The value is settled under the old maximum of 100 first, which gives 80, and the anchor tick
    // moves from 900 to 1000. The new maximum of 50 then takes effect when the value is read.
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::CURRENT_HEALTH], 80) << "re-anchored with the old limits";
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::HEALTH_TICK], 1000);
    // The rate follows the new maximum: 50 * 65536 / 24000 rounds down to 136.
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::HEALTH_REGEN], C::calculateRegen(50, 24000));
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 50);
    const std::vector<Recorded> events = recorder.take();
    // The rewritten anchor, tick and rate get no events of their own. A listener that needs them
    // must derive them from the change of the maximum.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, HexEvent::CREATURE_UPDATE_PROPERTY_EVENT);
    EXPECT_EQ(events[0].event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE), C::MAX_HEALTH);
}

TEST_F(HexCreatureTest, NutritionMaxAndFullTimeChangeNoRate) {
    C::Properties values = creature.getAllProperties(EFFECTIVE);
    values[C::CURRENT_NUTRITION] = 40;
    values[C::NUTRITION_REGEN] = -7;
    values[C::NUTRITION_TICK] = 900;
    creature.setAllProperties(values, EFFECTIVE);
    // Nutrition is the exception to the rule for health: neither its maximum nor its full time
    // touches the anchor, the tick or the rate, so a hand-set rate of -7 stays.
    creature.setProperty(C::MAX_NUTRITION, 100, EFFECTIVE);
    creature.setProperty(C::FULL_NUTRITION_REGEN_TIME, 10, EFFECTIVE);
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::NUTRITION_REGEN], -7);
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::NUTRITION_TICK], 900);
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::CURRENT_NUTRITION], 40);
}

TEST_F(HexCreatureTest, CalculateRegen) {
    // Each row is maximum, full time and expected rate. 10 * 65536 / 24000 is 27.3, rounded down
    // to 27. 1 * 65536 / 100000 would round to 0 and is raised to 1, as is a maximum of 0. A full
    // time of 0 or less means no regeneration and also avoids a division by zero.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        {10, 24000, 27}, {1, 100000, 1}, {10, 0, 0}, {10, -5, 0}, {0, 100, 1},
        // 64-bit product: the 32-bit one would overflow.
        {100000, 1000, 6553600},
    };
    for (const auto& [max, fullTime, expected] : cases) {
        EXPECT_EQ(C::calculateRegen(max, fullTime), expected) << max << " " << fullTime;
    }
}

TEST_F(HexCreatureTest, SetTickingPropertyClampsAndReportsNegativeValues) {
    setHealth(10, 100, 20, 0, 900);
    EventRecorder recorder({HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_CONSTRAINT_EVENT});
    // 500 is cut to the limit of 100 - 20 = 80, and the cut goes unreported.
    creature.setTickingProperty(C::CURRENT_HEALTH, 500, EFFECTIVE);
    drain();
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 80);
    EXPECT_TRUE(recorder.take().empty());

    // Going below zero is different: the value becomes 0, the anchor moves to the current tick,
    // and a constraint event tells that more was taken than was there.
    creature.setTickingProperty(C::CURRENT_HEALTH, -5, EFFECTIVE);
    drain();
    EXPECT_EQ(creature.getProperty(C::CURRENT_HEALTH, EFFECTIVE), 0);
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE)[C::HEALTH_TICK], 1000);
    EXPECT_EQ(recorder.takeTypes(), std::vector<HexEvent::EventType>{HexEvent::CREATURE_PROPERTY_CONSTRAINT_EVENT});
}

TEST_F(HexCreatureTest, GroupLookUps) {
    // Addresses are compared, not contents: the look-up returns a reference to the one shared
    // group, whichever of its slots is asked for.
    EXPECT_EQ(&C::getTickingProperties(C::HEALTH_REGEN), &C::health_properties);
    EXPECT_EQ(&C::getTickingProperties(C::FULL_NUTRITION_REGEN_TIME), &C::nutrition_properties);
    EXPECT_EQ(&C::getManaTickingProperties(RED), &C::red_mana_properties);
    // BLOCKED_HEALTH and HEALTH_TICK deal with health and still do not lead to its group; LEVEL
    // has no ticking value at all. Callers must pass a slot the look-up accepts or be ready for
    // the exception.
    for (C::Property slot : {C::BLOCKED_HEALTH, C::HEALTH_TICK, C::LEVEL}) {
        try {
            C::getTickingProperties(slot);
            ADD_FAILURE() << slot;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid ticking property.");
        }
    }
    EXPECT_THROW(C::getManaTickingProperties(static_cast<ManaColor>(5)), std::runtime_error);
    EXPECT_THROW(creature.getTickingProperty(C::BLOCKED_HEALTH, EFFECTIVE), std::runtime_error);
}

TEST_F(HexCreatureTest, SlotNumbersPastTheArrayAreNeitherReadNorWritten) {
    const C::Properties before = creature.getAllProperties(EFFECTIVE);
    // NUM_PROPERTIES is the first index past the end of the array. A write there prints a warning
    // and changes nothing, a read gives 0, and no event goes out.
    const auto outside = static_cast<C::Property>(C::NUM_PROPERTIES);
    EventRecorder recorder({HexEvent::CREATURE_UPDATE_PROPERTY_EVENT});
    testing::internal::CaptureStdout();
    creature.setProperty(outside, 7, EFFECTIVE);
    const std::string output = testing::internal::GetCapturedStdout();
    drain();
    EXPECT_NE(output.find("Warning. HexCreature"), std::string::npos) << output;
    EXPECT_EQ(creature.getProperty(outside, EFFECTIVE), 0);
    EXPECT_EQ(creature.getAllProperties(EFFECTIVE), before);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(HexCreatureTest, AbilitiesAnnounceEachChange) {
    EventRecorder recorder({HexEvent::ABILITY_UPDATE_EVENT});
    creature.addBaseAbility(7);
    creature.addAbility(8);
    creature.removeAbility(99); // absent: nothing
    creature.removeAbility(7);
    // Replacing the set announces the removal of the old 8 first and then the additions of 8 and
    // 9, so an ability that is in both sets shows up twice.
    creature.setAllAbilities({8, 9});
    drain();
    std::vector<uint64_t> ids;
    for (const Recorded& entry : recorder.take()) {
        ids.push_back(entry.event->getValue<uint64_t>(HexEvent::ABILITY_ID));
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{7, 8, 7, 8, 8, 9}));
    // The 7 was added as a base ability, and it is gone from the base set too.
    EXPECT_TRUE(creature.getBaseAbilities().empty());
    EXPECT_TRUE(creature.isAbility(9));
}

TEST_F(HexCreatureTest, StatEffectsReplaceBySourceAndAlwaysAnnounceRemoval) {
    EventRecorder recorder({HexEvent::STAT_EFFECT_UPDATE_EVENT});
    C::StatEffect effect;
    effect.value = 1;
    creature.addStatEffect(4, effect);
    effect.value = 2;
    // Effects are keyed by their source, 4 here, so the second takes the place of the first and
    // does not add to it.
    creature.addStatEffect(4, effect);
    creature.removeStatEffect(77);
    drain();
    EXPECT_EQ(creature.getEffects().size(), 1u);
    EXPECT_EQ(creature.getEffects().at(4).value, 2);
    // Two additions and one removal. The removal is announced although source 77 had no effect.
    EXPECT_EQ(recorder.take().size(), 3u);
}

TEST_F(HexCreatureTest, CooldownsOfAGroupAndOfAllGroups) {
    // The potion cools down for 50 ticks and concerns its own group; the other ability cools down
    // for 100 ticks and concerns all groups.
    auto potion = std::make_unique<HexAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::POTION_GROUP, 0, 9001);
    potion->setCooldown(50);
    auto global = std::make_unique<HexAbility>(&world, 2, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 9002);
    global->setCooldown(100);
    world.addAbility(std::move(potion));
    world.addAbility(std::move(global));
    HexCreature* walker = addCreature(600, HexCoord(8, 8, 1));

    runTick(90);
    EventHandler::addEvent(HexEvent::makeAbilityUseEvent(600, 9002, 90));
    drain();
    runTick(100);
    EventHandler::addEvent(HexEvent::makeAbilityUseEvent(600, 9001, 100));
    drain();

    using Ticks = std::pair<uint32_t, uint32_t>;
    // The pair is start tick and length. The potion's own cooldown would end at 100 + 50 = 150,
    // the one for all groups at 90 + 100 = 190, and the later end counts even though the potion
    // was used last.
    EXPECT_EQ(walker->getAbilityGroupCooldownTicks(HexAbility::POTION_GROUP), (Ticks{90, 100}));
    EXPECT_EQ(walker->getAbilityGroupCooldownTicks(HexAbility::ALL_GROUPS), (Ticks{90, 100}));
    EXPECT_EQ(walker->getAbilityGroupCooldownTicks(HexAbility::NO_GROUP), (Ticks{0, 0}));
    EXPECT_TRUE(walker->isAbilityGroupOnCooldown(HexAbility::POTION_GROUP));
    runTick(189);
    EXPECT_TRUE(walker->isAbilityGroupOnCooldown(HexAbility::POTION_GROUP));
    // The end tick itself is free again: still on cooldown at 189, ready at 190.
    runTick(190);
    EXPECT_FALSE(walker->isAbilityGroupOnCooldown(HexAbility::POTION_GROUP));
    EXPECT_FALSE(walker->isAbilityGroupOnCooldown(HexAbility::NO_GROUP));
}

TEST_F(HexCreatureTest, InvalidCreatureIsAFixedPlaceholder) {
    // Not valid and not alive, yet filled with usable numbers such as a move delay of 100 and a
    // clearance of 2, so code that reads them from the placeholder gets no zeros there.
    HexCreature* invalid = HexCreature::getInvalidCreature();
    EXPECT_EQ(invalid->getId(), 201u);
    EXPECT_EQ(invalid->getProperty(C::VALID, EFFECTIVE), 0);
    EXPECT_EQ(invalid->getProperty(C::ALIVE, EFFECTIVE), 0);
    EXPECT_EQ(invalid->getProperty(C::MOVE_DELAY, EFFECTIVE), 100);
    EXPECT_EQ(invalid->getProperty(C::CLEARANCE_HEIGHT, C::BASE_PROPERTIES), 2);
    EXPECT_EQ(invalid->getProperty(C::MAX_BLACK_MANA, EFFECTIVE), 10);
    EXPECT_EQ(invalid->getProperty(C::CURRENT_HEALTH, EFFECTIVE), 10);
    EXPECT_EQ(invalid->getProperty(C::ATTACK_DELAY, EFFECTIVE), 200);
}

// Worker threads read a creature's cell while the main thread moves it: each
// read is a whole cell, the one before a move or the one after, never a mix
// of the two, and once the moves end every reader sees the last cell.
TEST_F(HexCreatureTest, ThreadsReadWholeCellsWhileTheCreatureMoves) {
    const HexCoord first(1, 2, 3);
    const HexCoord second(40, -7, 9);
    // Set before the readers start; otherwise they could see the initial cell and count it as a
    // mixed one.
    creature.setPos(first);
    std::atomic<bool> moving{true};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (moving.load()) {
                const HexCoord cell = creature.getPosThreadSafe();
                if (!(cell == first) && !(cell == second)) ++mixed;
            }
        });
    }
    for (int move = 0; move < 20000; ++move) {
        creature.setPos(move % 2 == 0 ? second : first);
    }
    // The loop ends with an odd move, 19999, and thus on the first cell. This last move makes the
    // final cell differ from it, so a reader's view that is one move behind would show.
    creature.setPos(second);
    // The flag falls after the last move. Without it the readers would loop on and the joins would
    // not return.
    moving = false;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(creature.getPosThreadSafe(), second);
    EXPECT_EQ(creature.getPos(), second);
}

// Worker threads ask whether a creature is alive through a copy that every
// way of changing the effective ALIVE slot keeps up to date.
TEST_F(HexCreatureTest, TheThreadSafeAliveFollowsEveryChangeOfTheSlot) {
    EXPECT_TRUE(creature.isAliveThreadSafe()) << "made alive";
    EXPECT_FALSE(HexCreature(501, C::Properties{}).isAliveThreadSafe()) << "made from properties without ALIVE";
    EXPECT_FALSE(HexCreature::getInvalidCreature()->isAliveThreadSafe());

    C::Properties values = creature.getAllProperties(EFFECTIVE);
    values[C::ALIVE] = 0;
    creature.setAllProperties(values, C::BASE_PROPERTIES);
    EXPECT_TRUE(creature.isAliveThreadSafe()) << "the base slot is not the effective one";
    // Base and effective properties are two separate sets, and the copy follows the effective one.
    creature.setAllProperties(values, EFFECTIVE);
    EXPECT_FALSE(creature.isAliveThreadSafe()) << "all properties replaced";
    creature.setProperty(C::ALIVE, 1, EFFECTIVE);
    EXPECT_TRUE(creature.isAliveThreadSafe()) << "one property set";
    creature.setProperty(C::ALIVE, 0, C::BASE_PROPERTIES);
    EXPECT_TRUE(creature.isAliveThreadSafe());
    creature.kill();
    EXPECT_FALSE(creature.isAliveThreadSafe()) << "killed";
    // Revived first, because after kill the copy is already false and the check below would prove
    // nothing.
    creature.setProperty(C::ALIVE, 1, EFFECTIVE);
    creature.setDeadState();
    EXPECT_FALSE(creature.isAliveThreadSafe()) << "taken out of play";
}

// Worker threads ask whether a creature is alive while the main thread kills
// and revives it; once the changes end every reader sees the last state.
TEST_F(HexCreatureTest, ThreadsReadAliveWhileTheCreatureDiesAndRevives) {
    std::atomic<bool> changing{true};
    // Not compared with anything: how often a reader meets the dead state depends on how the
    // threads are scheduled. The value of the loop lies in the reads running alongside the writes.
    std::atomic<int> seenDead{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (changing.load()) {
                if (!creature.isAliveThreadSafe()) ++seenDead;
            }
        });
    }
    C::Properties values = creature.getAllProperties(EFFECTIVE);
    for (int change = 0; change < 5000; ++change) {
        creature.kill();
        creature.setProperty(C::ALIVE, 1, EFFECTIVE);
        // Goes through the third way of changing the slot, with ALIVE alternating between 0 and 1,
        // so that kill meets living creatures in each round and the replacement sometimes revives
        // and sometimes does not.
        values[C::ALIVE] = change % 2;
        creature.setAllProperties(values, EFFECTIVE);
    }
    // Fixes the final state explicitly before the readers are told to stop, so the checks after
    // the joins do not depend on the number of rounds.
    creature.setProperty(C::ALIVE, 1, EFFECTIVE);
    changing = false;
    for (std::thread& reader : readers) reader.join();
    EXPECT_TRUE(creature.isAliveThreadSafe());
    EXPECT_EQ(creature.getProperty(C::ALIVE, EFFECTIVE), 1);
}

} // namespace
