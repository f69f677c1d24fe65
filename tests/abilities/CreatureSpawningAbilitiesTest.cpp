// The five kinds that bring creatures into the world or take them out:
// SPAWN_CREATURE, SPAWN_AT_POS, DIG_CREATURE, REPRODUCE and VANISH.
#include "UtilityAbilityFixture.h"
#include "abilities/DigCreatureAbility.h"
#include "abilities/ReproduceAbility.h"
#include "abilities/SpawnAtPosAbility.h"
#include "abilities/SpawnCreatureAbility.h"
#include "abilities/VanishAbility.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace utility_world;
using A = HexAbility;
using C = HexCreature;
using E = HexEvent;
using ability_world::EFFECTIVE;

// Shared base for the spawning tests: a user stands at (8,8,1), and spawned creatures are
// recognised by the goblin type, which the user doesn't have, so goblin counts start at 0.
class CreatureSpawningAbilitiesTest : public UtilityAbilityTest {
protected:
    void SetUp() override {
        UtilityAbilityTest::SetUp();
        user = addCaster(3001, userPos);
        goblin = creatureType("goblin");
    }
    // The one goblin on the tile, 0 when there is none.
    uint64_t goblinAt(const HexCoord& pos) {
        for (uint64_t id : creaturesAt(pos)) {
            if (world.getCreature(id)->getProperty(C::TYPE, EFFECTIVE) == static_cast<int32_t>(goblin)) return id;
        }
        return 0;
    }
    // Asks for the verdict on a tile without executing anything; the last argument, 0, means no
    // target creature.
    A::ExecuteCheckResult check(HexAbility* ability, const HexCoord& pos) {
        return ability->checkTargetConditions(user->getId(), pos, HexFace::Face(6), 0);
    }

    const HexCoord userPos{8, 8, 1};
    HexCreature* user = nullptr;
    uint64_t goblin = 0;
};

TEST_F(CreatureSpawningAbilitiesTest, SpawnCreatureFillsTheNearestFreeWalkableCellRingByRing) {
    auto* call = instance<SpawnCreatureAbility>(
        define("call", "SPAWN_CREATURE", {{"CREATURE", "goblin"}, {"COOLDOWN", "0"}}));
    // The offsets form a hexagon searched from its centre outwards: 1 cell plus rings of 6, 12, 18
    // and 24 makes 61. They are added to the user's position, so from (8,8) the offset (-1,0)
    // gives (7,8) and (0,-1) gives (8,7), the two cells filled below in that order.
    const std::vector<HexCoord2d>& offsets = SpawnCreatureAbility::getSpawnOffsets();
    ASSERT_EQ(offsets.size(), 61u);
    EXPECT_EQ(offsets[0], HexCoord2d(0, 0));
    EXPECT_EQ(offsets[1], HexCoord2d(-1, 0));
    EXPECT_EQ(offsets[2], HexCoord2d(0, -1));

    // The user's own cell is taken: the first cell of ring 1.
    use(call, user->getId());
    EXPECT_NE(goblinAt(HexCoord(7, 8, 1)), 0u);
    // That one is taken now: the next cell of the ring.
    runTick(now() + 1);
    use(call, user->getId());
    EXPECT_NE(goblinAt(HexCoord(8, 7, 1)), 0u);
    EXPECT_EQ(livingCreaturesOfType(goblin), 2);
}

TEST_F(CreatureSpawningAbilitiesTest, SpawnCreatureOnALedgeLooksOnlyAtItsOwnHeightAndMayFindNothing) {
    auto* call = instance<SpawnCreatureAbility>(define("call", "SPAWN_CREATURE", {{"CREATURE", "goblin"}}));
    // One grass tile at height 2 holds the user up, and the cells around it at that height are
    // air. The user fills the only walkable one, so no offset fits and nothing is spawned, though
    // the ground at height 1 is free.
    const HexCoord ledge = userPos + HexCoord(0, 0, 1);
    terrain->setTile(ledge, flat_world::tileId("grass"));
    drain();
    user->setPos(ledge);
    drain();
    use(call, user->getId());
    EXPECT_EQ(livingCreaturesOfType(goblin), 0);

    // A name that names no creature type spawns nothing either.
    user->setPos(userPos);
    drain();
    // Back on the ground a goblin would land on (7,8,1), so that tile staying empty is due to the
    // name alone. A definition without CREATURE still loads and acts like an unknown name.
    use(instance(define("nobody", "SPAWN_CREATURE", {{"CREATURE", "no_such_creature"}})), user->getId());
    use(instance(define("empty", "SPAWN_CREATURE")), user->getId());
    EXPECT_TRUE(creaturesAt(HexCoord(7, 8, 1)).empty());
}

TEST_F(CreatureSpawningAbilitiesTest, SpawnAtPosNeedsAFreeWalkableCellInsideTheTerrain) {
    ability_world::InfoMessages messages;
    auto* spawnHere = instance<SpawnAtPosAbility>(define("here", "SPAWN_AT_POS", {{"CREATURE", "goblin"}, {"COOLDOWN", "0"}}));
    const HexCoord free(3, 12, 1);
    EXPECT_EQ(check(spawnHere, free), A::CAN_EXECUTE);
    use(spawnHere, user->getId(), free);
    EXPECT_NE(goblinAt(free), 0u);

    struct Case {
        const char* name;
        HexCoord pos;
    };
    // Each bad tile is tried twice, through the check alone and then through a full use. The first
    // one is the tile the goblin above was put on.
    for (const Case& c : {Case{"taken by a creature", free}, Case{"taken by the user", userPos},
                          Case{"off the map", HexCoord(16, 3, 1)}, Case{"below the map", HexCoord(3, -2, 1)},
                          Case{"above the terrain", HexCoord(3, 3, 64)}, Case{"in the air", HexCoord(3, 3, 5)},
                          Case{"in the ground", HexCoord(3, 3, 0)}}) {
        EXPECT_EQ(check(spawnHere, c.pos), A::INVALID_TARGET_TILE) << c.name;
        runTick(now() + 1);
        use(spawnHere, user->getId(), c.pos);
    }
    EXPECT_EQ(livingCreaturesOfType(goblin), 1);
    // Seven messages for seven refused uses: the direct checks and the successful use send none.
    EXPECT_EQ(messages.take(), std::vector<ability_world::Message>(
                                   7, ability_world::refusal(user->getId(), "You can't use this on targeted tile")));

    use(instance(define("nobody", "SPAWN_AT_POS", {{"CREATURE", "no_such_creature"}})), user->getId(), HexCoord(4, 12, 1));
    EXPECT_TRUE(creaturesAt(HexCoord(4, 12, 1)).empty());
}

TEST_F(CreatureSpawningAbilitiesTest, DigCreatureNeedsAReachableFreeWalkableTileOfItsList) {
    auto* dig = instance<DigCreatureAbility>(
        define("dig", "DIG_CREATURE", {{"CREATURE", "goblin"}, {"TILES", "soil"}, {"EFFECT", "dust_puff"}}));
    // No CREATURE is given, yet the check still answers, because it judges the tile and not what
    // would be dug up.
    auto* digFloors = instance<DigCreatureAbility>(define("dig_floors", "DIG_CREATURE", {{"TILES", "floors"}}));
    const HexCoord near(9, 8, 1);
    EXPECT_EQ(check(dig, near), A::CAN_EXECUTE);
    EXPECT_EQ(check(digFloors, near), A::CANNOT_DIG_THERE); // grass is no floor
    EXPECT_EQ(check(dig, HexCoord(10, 8, 1)), A::CANNOT_REACH);
    // Reach is judged before the tile: this cell is air too, but four levels up the answer is
    // CANNOT_REACH. One level up is within reach, so the next check gets as far as the tile.
    EXPECT_EQ(check(dig, HexCoord(9, 8, 5)), A::CANNOT_REACH);
    EXPECT_EQ(check(dig, HexCoord(9, 8, 2)), A::CANNOT_DIG_THERE); // air is not walkable

    flat_world::EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    use(dig, user->getId(), near);
    EXPECT_NE(goblinAt(near), 0u);
    const std::vector<flat_world::Recorded> seen = effects.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event->getValue<HexCoord>(E::POS), near);
    // The effect is tied to the tile and not to a creature, so its creature id is 0.
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::EFFECT_ID), effectId("dust_puff"));
    EXPECT_EQ(check(dig, near), A::CANNOT_DIG_THERE); // taken now
}

// Adds an ability that bears an alpaca after 50 ticks for 3 nutrition. Its cooldown is 0 so that a
// second use can come while a birth is pending.
class ReproduceAbilityTest : public CreatureSpawningAbilitiesTest {
protected:
    void SetUp() override {
        CreatureSpawningAbilitiesTest::SetUp();
        alpaca = creatureType("alpaca");
        birth = instance<ReproduceAbility>(define("birth", "REPRODUCE",
                                              {{"OFFSPRING", "alpaca"},
                                               {"GESTATION_TIME", "50"},
                                               {"NUTRITION_COST", "3"},
                                               {"COOLDOWN", "0"}}));
    }
    // Searches the whole world instead of one tile, since the place of birth depends on where the
    // parent has gone.
    std::vector<HexCreature*> young() {
        std::vector<HexCreature*> found;
        for (const auto& [id, creature] : world.getAllCreatures()) {
            if (creature->getProperty(C::TYPE, EFFECTIVE) == static_cast<int32_t>(alpaca)) found.push_back(creature.get());
        }
        return found;
    }

    uint64_t alpaca = 0;
    ReproduceAbility* birth = nullptr;
};

TEST_F(ReproduceAbilityTest, TheYoungIsBornAfterTheGestationWhereTheParentStandsWithThePaidNutrition) {
    const uint32_t start = now();
    use(birth, user->getId());
    // The cost is paid at the use, not at the birth: 3 is gone and 7 is left. The newborn later
    // starts with those 3.
    EXPECT_EQ(user->getProperty(C::CURRENT_NUTRITION, EFFECTIVE), 7);
    EXPECT_TRUE(birth->isBirthPending());
    const HexCoord moved(4, 4, 1);
    user->setPos(moved);
    drain();
    // Tick 49 is the last before the birth is due, so the checks around it pin the birth to 50
    // ticks after the use. The young shares the parent's cell; unlike the spawning kinds above, it
    // needs no free one.
    runUntil(start + 49);
    EXPECT_TRUE(young().empty());
    runTick(start + 50);
    const std::vector<HexCreature*> born = young();
    ASSERT_EQ(born.size(), 1u);
    EXPECT_EQ(born[0]->getPos(), moved);
    EXPECT_EQ(born[0]->getProperty(C::CURRENT_NUTRITION, EFFECTIVE), 3);
}

TEST_F(ReproduceAbilityTest, ASecondUseReplacesThePendingBirthAndADeadParentGivesNone) {
    const uint32_t start = now();
    use(birth, user->getId());
    runUntil(start + 20);
    // The gestation starts over: the first birth was due at 50, the new one at 20 + 50 = 70.
    // Nothing by 69 and a single young at 70 show that the first was dropped.
    use(birth, user->getId());
    runUntil(start + 69);
    EXPECT_TRUE(young().empty());
    runTick(start + 70);
    EXPECT_EQ(young().size(), 1u);

    use(birth, user->getId());
    user->kill();
    drain();
    // 60 ticks outlast the gestation of 50, so a birth that was still pending would have shown up.
    runUntil(now() + 60);
    EXPECT_EQ(young().size(), 1u);
}

TEST_F(ReproduceAbilityTest, AGestationOfZeroGivesBirthWithinTheUse) {
    // GESTATION_TIME defaults to 0, so the young is there as soon as the use is done and nothing
    // is left pending.
    auto* quick = instance<ReproduceAbility>(define("quick", "REPRODUCE", {{"OFFSPRING", "alpaca"}, {"COOLDOWN", "0"}}));
    use(quick, user->getId());
    EXPECT_EQ(young().size(), 1u);
    EXPECT_FALSE(quick->isBirthPending());
    use(instance(define("barren", "REPRODUCE", {{"OFFSPRING", "no_such_creature"}})), user->getId());
    EXPECT_EQ(young().size(), 1u);
}

TEST_F(CreatureSpawningAbilitiesTest, VanishRemovesTheUserWithoutADeath) {
    auto* vanish = instance<VanishAbility>(define("vanish", "VANISH", {{"EFFECT", "dust_puff"}}));
    // The recorder also listens for DEATH_EVENT, so its absence from the list below proves that
    // none was sent. Code that watches only for deaths won't notice a vanish; it has to watch for
    // the removal.
    flat_world::EventRecorder events(
        {E::TRIGGER_EFFECT_EVENT, E::DEATH_EVENT, E::CREATURE_REMOVED_EVENT, E::CREATURE_DESTROYED_EVENT});
    use(vanish, user->getId());
    const std::vector<flat_world::Recorded> seen = events.take();
    std::vector<E::EventType> types;
    for (const flat_world::Recorded& r : seen) types.push_back(r.type);
    EXPECT_EQ(types, (std::vector<E::EventType>{E::TRIGGER_EFFECT_EVENT, E::CREATURE_REMOVED_EVENT,
                                                 E::CREATURE_DESTROYED_EVENT}));
    // The effect comes before the removal and plays where the user still stood.
    EXPECT_EQ(seen[0].event->getValue<HexCoord>(E::POS), userPos);
    EXPECT_EQ(user->getProperty(C::ALIVE, EFFECTIVE), 0);
    EXPECT_TRUE(creaturesAt(userPos).empty());
}

} // namespace
