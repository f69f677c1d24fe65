/*
 * Checks an attack that leaves poison behind, from the request it sends to the last subscription
 * it drops. A use sends a CUSTOM_ATTACK_REQUEST_EVENT with a track id; projectile, pre-attack
 * effect and hit follow on later ticks, and the damage dealt becomes an entry in the world's
 * damage-over-time manager. Meanwhile the ability holds subscriptions under that track id and a
 * removal watch on the victim, which a hit, a block, a lost target or its own destruction must
 * release. Tests therefore step the world to exact ticks. The closing tests cover target checks
 * and definition keys.
 */
#include "abilities/DamageOverTimeAttackAbility.h"

#include "TrackedAttackFixture.h"
#include "creatures/HexDamageOverTimeManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tracked_attack;

// Most tests build the attack straight from settings, so its delays and poison values are fixed
// here and not by a definition. A use at tick t then reaches the victim at t + 4 and hits at t +
// 34.
class DamageOverTimeAttackAbilityTest : public TrackedAttackTest {
protected:
    // A melee strike of 5 whose projectile flies 4 ticks and whose
    // pre-attack effect holds the hit back 30 more; it poisons for 500 ticks.
    std::unique_ptr<DamageOverTimeAttackAbility> make(uint64_t targetList = 0) {
        AbilityCreatureAttack::Settings attack;
        attack.attackEffect = effect("venom_splash");
        attack.preAttackEffect = effect("backstab_flash");
        attack.projectileEffect = effect("venom_bolt");
        attack.attackType = H::MEELE_ATTACK_TYPE;
        attack.rollId = ATTACK_ROLL;
        attack.range = 1;
        DamageOverTimeProperties poison;
        poison.type = "poison";
        poison.tickInterval = 100;
        poison.duration = 500;
        poison.decayType = HexDamageOverTimeManager::LINEAR;
        poison.decayValue = 1;
        poison.statusDescription = "Poisoned";
        auto ability = std::make_unique<DamageOverTimeAttackAbility>(
            &world, 1, HexAbility::TARGET_CREATURE, HexAbility::ALL_GROUPS, 0, 0, attack, targetList, poison);
        // Without a cooldown the same ability can be used again while its first attack is still in
        // flight.
        ability->setCooldown(0);
        return ability;
    }
    // Gives the first poison found on the creature, or null. Tests ask again after running ticks,
    // since effects come and go with time.
    const HexDamageOverTimeManager::DamageOverTimeInstance* poisonOn(uint64_t creatureId) {
        for (const auto& [id, instance] : world.getDamageOverTimeManager()->getAllEffects()) {
            if (instance.creature_id == creatureId && instance.type == "poison") return &instance;
        }
        return nullptr;
    }
};

TEST_F(DamageOverTimeAttackAbilityTest, AHitPoisonsWithTheDamageItDealtAndLeavesNoSubscription) {
    auto ability = make();
    // The baseline is taken before the use because others may already watch the victim; only the
    // difference belongs to this ability.
    const std::size_t watchesBefore = removalWatches(VICTIM);
    EventRecorder events({E::CUSTOM_ATTACK_REQUEST_EVENT, E::TRIGGER_EFFECT_EVENT});
    const uint32_t start = now();
    use(ability.get(), ATTACKER, VICTIM);

    std::vector<Recorded> recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    const HexEvent& request = *recorded[0].event;
    EXPECT_EQ(request.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(request.getValue<uint64_t>(E::TARGET_ID), VICTIM);
    EXPECT_EQ(request.getValue<uint64_t>(E::ATTACK_START_ID), ATTACKER);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_DAMAGE), 5);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_RANGE), 1);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_PROJECTILE_DELAY), 4);
    EXPECT_EQ(request.getValue<H::AttackType>(E::ATTACK_TYPE), H::MEELE_ATTACK_TYPE);
    EXPECT_EQ(request.getValue<H::AttackSource>(E::ATTACK_SOURCE), H::ABILITY_ATTACK_SOURCE);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_BOUNCE_COUNT), 0);
    EXPECT_EQ(request.getValue<uint64_t>(E::EFFECT_ID), effect("venom_bolt"));
    EXPECT_EQ(request.getValue<uint32_t>(E::HIT_DELAY), 30u);
    const uint64_t track = request.getValue<uint64_t>(E::TRACK_ID);
    // The subscription is filtered by track id, so the ability hears the damage of its own attack
    // and not of other hits on the same victim.
    EXPECT_EQ(filteredSubscriptions(E::DAMAGE_EVENT, E::TRACK_ID, track), 1u);
    EXPECT_EQ(ability->getTrackedAttackCount(), 1u);
    EXPECT_EQ(removalWatches(VICTIM), watchesBefore + 1);

    // The pre-attack effect plays on the victim where it stands when the projectile arrives.
    world.setCreature(victim, HexCoord(8, 9, 1));
    runUntil(start + 4);
    recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].tick, start + 4);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), effect("backstab_flash"));
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CREATURE_ID), VICTIM);
    EXPECT_EQ(recorded[0].event->getValue<HexCoord>(E::POS), HexCoord(8, 9, 1));

    runUntil(start + 33);
    EXPECT_EQ(poisonOn(VICTIM), nullptr) << "the hit waits for the pre-attack effect";
    // 4 ticks of flight and 30 of holding back make 34; at 33 there was no poison yet.
    runTick(start + 34);
    recorded = events.take();
    // Other effects may follow by this tick, so only the first is fixed: the attack effect on the
    // victim.
    ASSERT_GE(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), effect("venom_splash"));
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CREATURE_ID), VICTIM);
    const auto* poison = poisonOn(VICTIM);
    ASSERT_NE(poison, nullptr);
    // The 5 damage dealt becomes the poison's damage per tick, with the attacker as its source.
    EXPECT_DOUBLE_EQ(poison->damage_per_tick, 5.0);
    EXPECT_EQ(poison->source_id, ATTACKER);
    EXPECT_EQ(poison->tick_interval, 100u);
    EXPECT_EQ(poison->end_tick - poison->start_tick, 500u);
    EXPECT_EQ(poison->decay_type, HexDamageOverTimeManager::LINEAR);
    EXPECT_EQ(poison->status_description, "Poisoned");

    // The hit ends the track. Count, track subscriptions and removal watch all return to where
    // they were; otherwise each use would leave another set behind.
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);
    EXPECT_EQ(removalWatches(VICTIM), watchesBefore);
}

TEST_F(DamageOverTimeAttackAbilityTest, BlocksAndUnreachableTargetsPoisonNothingAndEndTheirTrack) {
    auto ability = make();
    EventRecorder events({E::TRIGGER_EFFECT_EVENT});

    // Blocked: the attack effect plays on the defender, and that is all.
    defendWith(victim, "9");
    // A defence of 9 against an attack of 5 lets no damage through, so there is nothing to poison
    // with. Both effects still play, and the track ends as it does after a hit.
    const uint32_t start = now();
    use(ability.get(), ATTACKER, VICTIM);
    runUntil(start + 34);
    EXPECT_EQ(effectIds(events.take()), (std::vector<uint64_t>{effect("backstab_flash"), effect("venom_splash")}));
    EXPECT_EQ(poisonOn(VICTIM), nullptr);
    EXPECT_EQ(trackSubscriptions(), 0u);

    // Unreachable by the time the request is handled: nothing plays at all.
    ability->execute(ATTACKER, HexCoord(), HexFace::Face(6), VICTIM);
    // The ability was executed directly and the victim is moved before drain, so the request is
    // still waiting when the target leaves the range of 1. The track has to end here too, although
    // no hit follows.
    world.setCreature(victim, HexCoord(12, 8, 1));
    drain();
    runUntil(now() + 40);
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);

    // A negative roll is sent as 0.
    world.setCreature(victim, HexCoord(9, 8, 1));
    setRoll(ATTACK_ROLL, "-3");
    EventRecorder requests({E::CUSTOM_ATTACK_REQUEST_EVENT});
    use(ability.get(), ATTACKER, VICTIM);
    const std::vector<Recorded> sent = requests.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::ATTACK_DAMAGE), 0);
}

TEST_F(DamageOverTimeAttackAbilityTest, AttacksInFlightEndIndependently) {
    auto ability = make();
    HexCreature* second = addCaster(2503, HexCoord(8, 7, 1));
    // A defence of 0 lets the hit through, so this creature gets its poison as well.
    defendWith(second, "0");
    const uint32_t start = now();
    use(ability.get(), ATTACKER, VICTIM);
    runUntil(start + 10);
    use(ability.get(), ATTACKER, second->getId());
    EXPECT_EQ(ability->getTrackedAttackCount(), 2u);
    // An attack in flight holds 4 track subscriptions, so two hold 8. The first ends at 34 and the
    // second, used 10 ticks later, at 44. If they weren't told apart by track id, the first
    // outcome would end both.
    EXPECT_EQ(trackSubscriptions(), 8u);
    runUntil(start + 34);
    EXPECT_EQ(ability->getTrackedAttackCount(), 1u) << "the first outcome ends only its own attack";
    EXPECT_EQ(trackSubscriptions(), 4u);
    ASSERT_NE(poisonOn(VICTIM), nullptr);
    runUntil(start + 44);
    EXPECT_NE(poisonOn(second->getId()), nullptr);
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);
}

TEST_F(DamageOverTimeAttackAbilityTest, AVictimLeavingOrTheAbilityEndingMidFlightLeavesNothingBehind) {
    const std::size_t watchesBefore = removalWatches(VICTIM);
    EventRecorder events({E::TRIGGER_EFFECT_EVENT});
    {
        auto ability = make();
        use(ability.get(), ATTACKER, VICTIM);
        runUntil(now() + 10); // the pre-attack effect has started
        // Discards the pre-attack effect that has already played, so the empty list below speaks
        // only of what follows the removal.
        events.take();
        removeFromWorld(VICTIM);
        EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
        EXPECT_EQ(trackSubscriptions(), 0u);
        EXPECT_EQ(removalWatches(VICTIM), watchesBefore);
        // This runs to 50 ticks after the use, well past tick 34, when the hit would have come.
        runUntil(now() + 40); // the creature is still registered when the hit comes
        EXPECT_TRUE(events.take().empty());
        EXPECT_EQ(poisonOn(VICTIM), nullptr);
    }

    // The first victim has left the world, so this half needs a new target.
    HexCreature* other = addCaster(2504, HexCoord(8, 7, 1));
    auto ability = make();
    const uint32_t start = now();
    use(ability.get(), ATTACKER, other->getId());
    EXPECT_EQ(trackSubscriptions(), 4u);
    // Destroying the ability in mid-flight has to release its subscriptions and pending effects,
    // or they would call into a deleted object. Running on to tick 40 passes both due times, 4 and
    // 34, and neither effect may show.
    ability.reset();
    EXPECT_EQ(trackSubscriptions(), 0u);
    EXPECT_EQ(removalWatches(other->getId()), 0u);
    runUntil(start + 40);
    EXPECT_TRUE(events.take().empty()) << "no effect of a destroyed ability";
    EXPECT_EQ(poisonOn(other->getId()), nullptr);
}

TEST_F(DamageOverTimeAttackAbilityTest, ReachComesBeforeTheTargetList) {
    const uint64_t goblins = creatureList("tracked_attack_goblins", {"goblin"});
    ASSERT_NE(goblins, 0u);
    HexCreature* far = addCaster(2505, HexCoord(12, 8, 1));
    struct Case {
        const char* name;
        uint64_t list;
        HexCreature* target;
        int32_t type;
        HexAbility::ExecuteCheckResult result;
    };
    // The fourth case settles the order: its target is both unlisted and too far away, and the
    // answer is CANNOT_REACH. The other cases would pass with the two checks in either order.
    const Case cases[] = {
        {"no list, reachable", 0, victim, creatureType("human"), HexAbility::CAN_EXECUTE},
        {"listed, reachable", goblins, victim, creatureType("goblin"), HexAbility::CAN_EXECUTE},
        {"not listed, reachable", goblins, victim, creatureType("human"), HexAbility::INVALID_TARGET_CREATURE},
        {"not listed, out of reach", goblins, far, creatureType("human"), HexAbility::CANNOT_REACH},
        {"no list, out of reach", 0, far, creatureType("human"), HexAbility::CANNOT_REACH},
    };
    for (const Case& c : cases) {
        // The cases share their creatures, so each sets the type it needs instead of relying on
        // the one before.
        c.target->setProperty(C::TYPE, c.type, EFFECTIVE);
        auto ability = make(c.list);
        EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), c.target->getId()), c.result)
            << c.name;
    }
}

TEST_F(DamageOverTimeAttackAbilityTest, DefinitionsStartAsAPlainMeleeAttack) {
    HexAbilityLibrary library;
    const uint64_t bare = library.defineAbility("bare", {{"TYPE", "DAMAGE_OVER_TIME_ATTACK"}});
    const uint64_t full = library.defineAbility(
        "full", {{"TYPE", "DAMAGE_OVER_TIME_ATTACK"}, {"ATTACK_DAMAGE", "2d4"}, {"ATTACK_TYPE", "RANGED_ATTACK_TYPE"},
                 {"MAX_RANGE", "4"}, {"ATTACK_EFFECT", "venom_splash"}, {"PRE_ATTACK_EFFECT", "no_such_effect"},
                 {"PROJECTILE_EFFECT", "venom_bolt"}, {"TARGET_LIST", "  tracked_attack_goblins  "},
                 {"DAMAGE_OVER_TIME_TYPE", "poison"}, {"DAMAGE_OVER_TIME_DURATION", "300"}, {"COOLDOWN", "40"}});
    const uint64_t unknownList =
        library.defineAbility("unknown_list", {{"TYPE", "DAMAGE_OVER_TIME_ATTACK"}, {"TARGET_LIST", "nobody"}});
    // A list may be created after the abilities that name it, because a definition loads without
    // the list being present.
    creatureList("tracked_attack_goblins", {"goblin"});

    auto made = library.makeAbility(&world, bare, 0);
    // The cast to a reference throws std::bad_cast if the library made another kind. The reference
    // doesn't own the ability, so made must outlive it.
    const auto& plain = dynamic_cast<DamageOverTimeAttackAbility&>(*made);
    EXPECT_EQ(plain.getTargetType(), HexAbility::TARGET_CREATURE);
    EXPECT_EQ(plain.getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_EQ(plain.getCooldown(), 200u);
    EXPECT_EQ(plain.getAttackSettings().attackType, H::MEELE_ATTACK_TYPE);
    EXPECT_EQ(plain.getAttackSettings().range, 0);
    EXPECT_EQ(plain.getAttackSettings().rollId, 0u);
    // The ids are unsigned, so a sum of 0 stands for three ids of 0.
    EXPECT_EQ(plain.getAttackSettings().attackEffect + plain.getAttackSettings().preAttackEffect +
                  plain.getAttackSettings().projectileEffect,
              0u);
    EXPECT_EQ(plain.getTargetListId(), 0u);
    EXPECT_TRUE(plain.getDamageOverTime().causesBlood);

    auto madeFull = library.makeAbility(&world, full, 0);
    const auto& keyed = dynamic_cast<DamageOverTimeAttackAbility&>(*madeFull);
    EXPECT_EQ(keyed.getAttackSettings().attackType, H::RANGED_ATTACK_TYPE);
    EXPECT_EQ(keyed.getAttackSettings().range, 4);
    // ATTACK_DAMAGE gives the type a roll in the library, and the made ability carries its id;
    // without the key the id was 0 above.
    EXPECT_EQ(keyed.getAttackSettings().rollId, library.getAbilityAttackRollId(full));
    EXPECT_EQ(keyed.getAttackSettings().attackEffect, effect("venom_splash"));
    EXPECT_EQ(keyed.getAttackSettings().preAttackEffect, 0u) << "an unknown effect name gives 0";
    EXPECT_EQ(keyed.getAttackSettings().projectileEffect, effect("venom_bolt"));
    EXPECT_EQ(keyed.getTargetListId(), HexCreatureListLibrary::getInstance()->getCreatureListId("tracked_attack_goblins"))
        << "the trimmed name is looked up when the ability is made";
    EXPECT_EQ(keyed.getDamageOverTime().type, "poison");
    EXPECT_EQ(keyed.getDamageOverTime().duration, 300u);
    EXPECT_EQ(keyed.getCooldown(), 40u);
    // An unknown list name loads without an error and gives 0, the same value as no list, so the
    // ability then accepts creature types without restriction.
    EXPECT_EQ(dynamic_cast<DamageOverTimeAttackAbility&>(*library.makeAbility(&world, unknownList, 0)).getTargetListId(),
              0u);

    // The kind itself fixes the target type to TARGET_CREATURE, so a definition can't choose
    // another.
    EXPECT_THROW(library.defineAbility("typed", {{"TYPE", "DAMAGE_OVER_TIME_ATTACK"}, {"TARGET_TYPE", "TARGET_SELF"}}),
                 std::runtime_error);
}

TEST_F(DamageOverTimeAttackAbilityTest, TheShippedVenomStrikePoisonsWhatItHits) {
    HexAbility* strike = makeAbility("venom_strike");
    ASSERT_NE(dynamic_cast<DamageOverTimeAttackAbility*>(strike), nullptr);
    // Pins the shipped ability's roll to 3 so that the poison can be compared with an exact
    // number. The roll is found by type id in the shared library, not in one of the test's own.
    setRoll(HexAbilityLibrary::getInstance()->getAbilityAttackRollId(strike->getTypeId()), "3");
    use(strike, ATTACKER, VICTIM);
    // 5 ticks are enough because the shipped strike doesn't have the 30-tick hold of the attack
    // built by make.
    runUntil(now() + 5);
    const auto* poison = poisonOn(VICTIM);
    ASSERT_NE(poison, nullptr);
    EXPECT_DOUBLE_EQ(poison->damage_per_tick, 3.0);
}

} // namespace
