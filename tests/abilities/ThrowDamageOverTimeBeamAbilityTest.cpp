/*
 * Checks an ability thrown at a ground cell whose pattern of cells then strikes, each after its
 * own delay, and leaves damage over time on those it hurts. A throw runs through flight, the delay
 * of each cell and a warning before the strike; without projectile, warning and delay it all
 * happens within the call. The fixed roll of 4 makes the damage predictable, and the tests read
 * the result from the world's damage-over-time manager under the type "rot". The pattern is
 * written for direction 2 and turned to match the throw.
 */
#include "abilities/ThrowDamageOverTimeBeamAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using flat_world::EventRecorder;
using E = HexEvent;

constexpr uint64_t THROWER = 2711;
constexpr uint64_t ROLL = 92711;

uint64_t effect(const std::string& name) { return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name); }

class ThrowDamageOverTimeBeamAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        thrower = addCaster(THROWER, HexCoord(4, 4, 1));
        runTick(START_TICK + 500);
        world.getDiceRollManager()->registerRoll(ROLL, HexDiceRoll::parse("4"));
    }
    // The tests choose the projectile, the warning and the cells; id 0 leaves out the flight or
    // the warning. Roll, range 6 and the "rot" settings stay the same throughout.
    ThrowDamageOverTimeBeamAbility* make(uint64_t projectile, uint64_t preEffect, std::vector<BeamTileDef> tiles) {
        auto ability = std::make_unique<ThrowDamageOverTimeBeamAbility>(
            &world, 1, HexAbility::TARGET_GROUND, HexAbility::ALL_GROUPS, 0, 0, effect("dust_puff"), preEffect,
            projectile, ROLL, 6, std::move(tiles), "rot", 100, 500, HexDamageOverTimeManager::NONE, 0.0, "", "",
            false, 0);
        return static_cast<ThrowDamageOverTimeBeamAbility*>(addAbility(std::move(ability)));
    }
    // Aims at a cell, so the target id is 0. The last use is not reset here; a test that throws
    // twice has to do that itself.
    void throwAt(HexAbility* ability, const HexCoord& cell) {
        ability->execute(THROWER, cell, HexFace::Face(6), 0);
        drain();
    }
    bool rotting(uint64_t creature) { return world.getDamageOverTimeManager()->hasEffect(creature, "rot"); }

    HexCreature* thrower = nullptr;
};

TEST_F(ThrowDamageOverTimeBeamAbilityTest, DefinitionKeysReachTheBeamAndTheThrowTiming) {
    const Definition definition(
        "    TYPE: THROW_DAMAGE_OVER_TIME_BEAM\n    ATTACK_DAMAGE: 1d4\n    MAX_RANGE: 3\n"
        "    PROJECTILE_EFFECT: flying_stone\n    PRE_ATTACK_EFFECT: warning_glow\n"
        "    TILE_AND_DELAY: (0,1),10\n    TILE_AND_DELAY: (0,0),5\n    TILE_AND_DELAY: (2,-1),0\n"
        "    DAMAGE_OVER_TIME_TYPE: rot\n    DAMAGE_OVER_TIME_DURATION: 300\n    DAMAGE_OVER_TIME_DECAY_TYPE: PERCENT\n");
    ASSERT_EQ(definition.error, "");
    auto ability = definition.make<ThrowDamageOverTimeBeamAbility>(&world);
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_GROUND);
    EXPECT_EQ(ability->getCooldown(), 200u);
    EXPECT_EQ(ability->getRange(), 3);
    // The cells keep the order in which they were written, which matters for the search for the
    // centre cell below.
    ASSERT_EQ(ability->getBeamTiles().size(), 3u);
    EXPECT_EQ(ability->getBeamTiles()[0].offset, HexCoord2d(0, 1));
    EXPECT_EQ(ability->getBeamTiles()[0].delay, 10);
    EXPECT_EQ(ability->getBeamTiles()[2].offset, HexCoord2d(2, -1));
    EXPECT_EQ(ability->getDamageOverTime().type, "rot");
    EXPECT_EQ(ability->getDamageOverTime().duration, 300u);
    EXPECT_EQ(ability->getDamageOverTime().decayType, HexDamageOverTimeManager::PERCENT);
    // The throw timing comes from the first (0, 0) cell.
    const std::optional<ThrowTiming> timing = definition.library.getAbilityThrowTiming(definition.typeId);
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->projectile_effect, effect("flying_stone"));
    EXPECT_EQ(timing->pre_attack_effect, effect("warning_glow"));
    // The second TILE_AND_DELAY line is the (0,0) cell, so its delay of 5 counts and not the 10 of
    // the first line.
    EXPECT_EQ(timing->landing_delay, 5);

    EXPECT_NE(Definition("    TYPE: THROW_DAMAGE_OVER_TIME_BEAM\n    DAMAGE_OVER_TIME_DECAY_TYPE: HALF\n")
                  .error.find("unknown DAMAGE_OVER_TIME_DECAY_TYPE \"HALF\""),
              std::string::npos);
    const Definition noCentre("    TYPE: THROW_DAMAGE_OVER_TIME_BEAM\n    TILE_AND_DELAY: (0,1),0\n");
    // Without a (0, 0) cell nothing strikes where the throw lands, so there is no timing to
    // report.
    EXPECT_FALSE(noCentre.library.getAbilityThrowTiming(noCentre.typeId));
}

TEST_F(ThrowDamageOverTimeBeamAbilityTest, ReachNeedsRangeAndAClearLine) {
    ThrowDamageOverTimeBeamAbility* ability = make(0, 0, {});
    // The range is inclusive: from (4, 4) the cell (4, 10) is exactly 6 away and allowed, (4, 11)
    // is 7 away and refused.
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 10, 1), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 11, 1), HexFace::Face(6), 0), HexAbility::CANNOT_REACH);
    // A wall of stone between thrower and target blocks the throw.
    for (int z = 1; z < 6; ++z) terrain->setTile(HexCoord(4, 6, z), flat_world::tileId("stone"));
    EXPECT_EQ(ability->canExecute(THROWER, HexCoord(4, 8, 1), HexFace::Face(6), 0), HexAbility::CANNOT_REACH);
}

TEST_F(ThrowDamageOverTimeBeamAbilityTest, CellsStrikeAfterLandingAndDamageLeavesDamageOverTime) {
    // Thrown along direction 2: the pattern is used unchanged.
    EventRecorder events({E::VISUAL_EFFECT_PROJECTILE_EVENT, E::TRIGGER_EFFECT_EVENT, E::ATTACK_START_EVENT,
                          E::DAMAGE_EVENT});
    ThrowDamageOverTimeBeamAbility* ability =
        make(effect("flying_stone"), effect("warning_glow"), {{HexCoord2d(0, 0), 0}, {HexCoord2d(0, 1), 5}});
    // The throw lands on (4, 7), so the cell (0, 0) strikes this creature and the cell (0, 1) the
    // next one at (4, 8), five ticks later.
    addCreature(2712, HexCoord(4, 7, 1));
    addCreature(2713, HexCoord(4, 8, 1));
    const uint32_t t0 = now();
    throwAt(ability, HexCoord(4, 7, 1));
    auto recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    // Three cells at 8 ticks each: the projectile announces its landing 24 ticks after the throw.
    const uint32_t landing = t0 + 3 * 8;
    EXPECT_EQ(recorded[0].event->getValue<uint32_t>(E::END_TICK), landing);

    // Each warning lasts 30 ticks. Stopping one tick short shows both warnings and no attack yet.
    runUntil(landing + 30 - 1);
    // The warnings on (4, 7) at the landing and on (4, 8) five ticks later.
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>{E::TRIGGER_EFFECT_EVENT, E::TRIGGER_EFFECT_EVENT}));
    runTick(landing + 30);
    recorded = events.take();
    // The strike on the first cell gives three events: one ahead of the attack, then the attack on
    // the creature there, then its damage.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].event->getValue<uint64_t>(E::TARGET_ID), 2712u);
    EXPECT_EQ(recorded[1].event->getValue<uint32_t>(E::ATTACK_TYPE), HexCombatHandler::TERRAIN_ABILITY_ATTACK_TYPE);
    EXPECT_EQ(recorded[2].type, E::DAMAGE_EVENT);
    EXPECT_TRUE(rotting(2712));
    EXPECT_FALSE(rotting(2713));
    // The damage over time deals what the hit dealt: the victim had 10 health, so 4.
    for (const auto& [id, instance] : world.getDamageOverTimeManager()->getAllEffects()) {
        EXPECT_EQ(instance.damage_per_tick, 4.0);
        EXPECT_EQ(instance.source_id, THROWER);
    }
    // The second cell follows its own clock: landing + 5 for the delay + 30 for the warning.
    runUntil(landing + 35);
    EXPECT_TRUE(rotting(2713));
    // Once the last cell has struck, the ability keeps no record of the throw.
    EXPECT_EQ(ability->getTrackCount(), 0u);
}

TEST_F(ThrowDamageOverTimeBeamAbilityTest, ThePatternTurnsWithTheThrowAndSparesTheThrower) {
    // (0, 1) written for direction 2 lands on (1, 0) for a throw along direction 1.
    ThrowDamageOverTimeBeamAbility* ability = make(0, 0, {{HexCoord2d(0, 1), 0}, {HexCoord2d(0, -3), 0}});
    // The throw lands on (7, 4), and the turned offset (1, 0) leads from there to (8, 4).
    addCreature(2714, HexCoord(8, 4, 1));
    addCreature(2715, HexCoord(7, 5, 1)); // where (0, 1) would lie unturned
    // Thrown along direction 1; (0, -3) turned by 1 is (-3, 0): the thrower's own cell.
    throwAt(ability, HexCoord(7, 4, 1));
    EXPECT_TRUE(rotting(2714));
    EXPECT_FALSE(rotting(2715));
    EXPECT_FALSE(rotting(THROWER));
    // Full health shows that the thrower was spared the hit itself, not just the damage over time.
    EXPECT_EQ(value(thrower, HexCreature::CURRENT_HEALTH), 10);
}

TEST_F(ThrowDamageOverTimeBeamAbilityTest, ANewThrowCancelsTheCellsStillWaiting) {
    // The delay of 50 ticks keeps the first throw's cell waiting while the second throw is made.
    ThrowDamageOverTimeBeamAbility* ability = make(0, 0, {{HexCoord2d(0, 0), 50}});
    addCreature(2716, HexCoord(4, 6, 1));
    addCreature(2717, HexCoord(4, 8, 1));
    throwAt(ability, HexCoord(4, 6, 1));
    // Needed so that the second throw on the same tick is carried out.
    ability->setLastUseTick(0);
    throwAt(ability, HexCoord(4, 8, 1));
    // 60 ticks outlast the delay of 50, so the first throw would have struck by now had it not
    // been cancelled.
    runUntil(now() + 60);
    EXPECT_FALSE(rotting(2716));
    EXPECT_TRUE(rotting(2717));
}

} // namespace
