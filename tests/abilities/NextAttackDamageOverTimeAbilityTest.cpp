/*
 * Follows a NextAttackDamageOverTimeAbility from arming to the attack that spends it. A use gives
 * the creature a status effect and, while its attack type matches the ability's, an override of
 * its projectile effect; the first matching attack that starts with this projectile ends the
 * arming, and if it gets through it leaves damage over time on the victim. The tests watch this
 * through the creature's effects, the description manager, the damage over time manager and
 * recorded events. They also cover the ways an arming or a followed attack can end early, and the
 * properties a definition must have.
 */
#include "abilities/NextAttackDamageOverTimeAbility.h"

#include "../ErrorText.h"
#include "TrackedAttackFixture.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tracked_attack;

constexpr uint64_t STATUS_ICON = 77;

class NextAttackDamageOverTimeAbilityTest : public TrackedAttackTest {
protected:
    void SetUp() override {
        // Has to run first, as the lines below change the attacker and look up an effect that this
        // set-up provides.
        TrackedAttackTest::SetUp();
        // The attacker's own weapon: melee, range 1, a roll of 7, no flight time.
        attackWith(attacker, "7");
        // The same attack type as the ability from make(), without which arming would not put the
        // projectile override in place.
        setBoth(attacker, C::ATTACK_TYPE, H::MEELE_ATTACK_TYPE);
        bolt = effect("venom_bolt");
    }
    std::unique_ptr<NextAttackDamageOverTimeAbility> make() {
        // No damage is set here: the amount for each tick comes from the attack, so a weapon roll
        // of 7 is expected to give 7.0.
        DamageOverTimeProperties poison;
        poison.type = "poison";
        poison.tickInterval = 50;
        poison.duration = 300;
        auto ability = std::make_unique<NextAttackDamageOverTimeAbility>(
            &world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, STATUS_ICON,
            std::string(NextAttackDamageOverTimeAbility::DEFAULT_STATUS_DESCRIPTION), 0, H::MEELE_ATTACK_TYPE, bolt,
            effect("venom_splash"), poison);
        ability->setCooldown(0);
        return ability;
    }
    void weaponAttack() {
        // This request names only the two creatures, so the projectile comes from the attacker's
        // own properties. That is how the override reaches an ordinary weapon attack.
        EventHandler::addEvent(E::makeAttackRequestEvent(ATTACKER, VICTIM));
        drain();
    }
    // A creature's effects are keyed by their source id; status and override have an id each and
    // can come and go separately.
    bool hasEffect(uint64_t sourceId) const { return attacker->getEffects().count(sourceId) != 0; }
    std::string description(uint64_t effectId) const {
        return world.getStatusEffectDescriptionManager()->getDescription(effectId);
    }
    // Gives the first entry found for VICTIM, or null when it has none, so check for null before
    // reading from it.
    const HexDamageOverTimeManager::DamageOverTimeInstance* poisonOnVictim() {
        for (const auto& [id, instance] : world.getDamageOverTimeManager()->getAllEffects()) {
            if (instance.creature_id == VICTIM) return &instance;
        }
        return nullptr;
    }

    uint64_t bolt = 0;
};

TEST_F(NextAttackDamageOverTimeAbilityTest, TheNextWeaponAttackCarriesThePoisonAndEndsTheArming) {
    auto ability = make();
    EXPECT_NE(ability->getStatusEffectId(), 0u);
    // Both ids exist before the first use. The check expects consecutive numbers, so drawing
    // another id between them in the constructor would break it.
    EXPECT_EQ(ability->getOverrideId(), ability->getStatusEffectId() + 1) << "drawn in this order";
    use(ability.get(), ATTACKER, 0);
    EXPECT_EQ(ability->getArmedCreature(), ATTACKER);
    ASSERT_TRUE(hasEffect(ability->getStatusEffectId()));
    // A copy, so the values stay readable whatever later happens to the creature's effects.
    const C::StatEffect status = attacker->getEffects().at(ability->getStatusEffectId());
    EXPECT_EQ(status.type, C::STAT_ICON);
    EXPECT_EQ(status.iconId, STATUS_ICON);
    EXPECT_EQ(description(ability->getStatusEffectId()), "Your next attack is empowered");
    // Properties are int32_t while effect ids are uint64_t, hence the cast before comparing.
    EXPECT_EQ(value(attacker, C::ATTACK_EFFECT_ID), static_cast<int32_t>(bolt)) << "the override is in place";
    // A second use while armed is refused, so armings don't stack.
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::ALREADY_ACTIVE);

    EventRecorder events({E::ATTACK_START_EVENT, E::TRIGGER_EFFECT_EVENT});
    // The weapon has no flight time, so start, hit and poison are all handled within this one
    // drain.
    weaponAttack();
    const std::vector<Recorded> recorded = events.take();
    ASSERT_GE(recorded.size(), 2u);
    // The attack's start is the first event recorded, and it already carries the overriding
    // projectile.
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), bolt);
    EXPECT_EQ(effectIds(recorded), (std::vector<uint64_t>{effect("venom_splash")}));
    const auto* poison = poisonOnVictim();
    ASSERT_NE(poison, nullptr);
    EXPECT_DOUBLE_EQ(poison->damage_per_tick, 7.0);
    EXPECT_EQ(poison->source_id, ATTACKER);
    EXPECT_EQ(poison->tick_interval, 50u);

    // Spending the arming undoes everything the use set up: both effects, the description and the
    // subscriptions. The attack is no longer followed either, since it has already landed.
    EXPECT_EQ(ability->getArmedCreature(), 0u);
    EXPECT_FALSE(hasEffect(ability->getStatusEffectId()));
    EXPECT_FALSE(hasEffect(ability->getOverrideId()));
    // Back to the creature's own value; 0 means that its weapon has no projectile.
    EXPECT_EQ(value(attacker, C::ATTACK_EFFECT_ID), 0);
    EXPECT_EQ(description(ability->getStatusEffectId()), "");
    EXPECT_EQ(ability->getArmingSubscriptionCount(), 0u);
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);

    // The next weapon attack is an ordinary one.
    weaponAttack();
    EXPECT_EQ(events.take().at(0).event->getValue<uint64_t>(E::EFFECT_ID), 0u);
}

TEST_F(NextAttackDamageOverTimeAbilityTest, TheOverrideFollowsTheAttackTypeAndOnlyAMatchingFirstAttackCounts) {
    // Ranged before the use, while the ability is for melee: the creature is armed and shows the
    // status, but the override waits for a matching attack type.
    setBoth(attacker, C::ATTACK_TYPE, H::RANGED_ATTACK_TYPE);
    auto ability = make();
    use(ability.get(), ATTACKER, 0);
    EXPECT_TRUE(hasEffect(ability->getStatusEffectId()));
    EXPECT_FALSE(hasEffect(ability->getOverrideId()));
    weaponAttack(); // a ranged weapon attack with its own (no) projectile
    // The ranged attack did not carry the ability's projectile, so it leaves the arming unspent.
    EXPECT_EQ(ability->getArmedCreature(), ATTACKER);

    setBoth(attacker, C::ATTACK_TYPE, H::MEELE_ATTACK_TYPE); // a change of weapon
    // The override is looked at again whenever the attack type changes during the arming, not just
    // at the use: on with melee, off with boomerang, on again below.
    EXPECT_TRUE(hasEffect(ability->getOverrideId()));
    setBoth(attacker, C::ATTACK_TYPE, H::BOOMERANG_ATTACK_TYPE);
    EXPECT_FALSE(hasEffect(ability->getOverrideId()));
    setBoth(attacker, C::ATTACK_TYPE, H::MEELE_ATTACK_TYPE);

    // A bounce with the projectile does not count, another ability's first attack with it does.
    auto attackWith = [](int32_t bounceCount, uint64_t trackId) {
        // Names the projectile itself and so doesn't depend on the override. Only the bounce count
        // and the track id differ between calls. Inside this test the lambda hides the fixture's
        // function of the same name.
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(ATTACKER, VICTIM, ATTACKER, 7, 1, 0,
                                                               H::MEELE_ATTACK_TYPE, H::NO_DICE,
                                                               H::ABILITY_ATTACK_SOURCE, bounceCount,
                                                               effect("venom_bolt"), trackId, 0));
        drain();
    };
    attackWith(1, 0);
    EXPECT_EQ(ability->getArmedCreature(), ATTACKER);
    EXPECT_EQ(poisonOnVictim(), nullptr);
    // A defence of 9 against the attack's 7, so the next attack starts but is blocked.
    defendWith(victim, "9");
    attackWith(0, HexIdMaker::getInstance()->getUniqueId(H::TRACK_ID_CLASS));
    // The start of the attack spends the arming, whatever comes of the hit; the poison needs the
    // hit as well.
    EXPECT_EQ(ability->getArmedCreature(), 0u);
    EXPECT_EQ(poisonOnVictim(), nullptr) << "a blocked empowered attack applies nothing";
    EXPECT_EQ(trackSubscriptions(), 0u);
}

TEST_F(NextAttackDamageOverTimeAbilityTest, LeavingTheWorldOrDestroyingTheAbilityEndsTheArming) {
    // Destroyed while armed: the status and the override leave the user.
    auto ability = make();
    use(ability.get(), ATTACKER, 0);
    // Both ids are read now because the ability can't be asked for them after the reset.
    const uint64_t status = ability->getStatusEffectId();
    const uint64_t override = ability->getOverrideId();
    ability.reset();
    EXPECT_FALSE(hasEffect(status));
    EXPECT_FALSE(hasEffect(override));
    EXPECT_EQ(description(status), "");
    EXPECT_EQ(filteredSubscriptions(E::ATTACK_START_EVENT, E::CREATURE_ID, ATTACKER), 0u);

    // The user leaves: the arming ends, its effects go with the creature untouched.
    ability = make();
    use(ability.get(), ATTACKER, 0);
    removeFromWorld(ATTACKER);
    // Leaving the world ends the arming from the ability's side, although nothing was attacked.
    EXPECT_EQ(ability->getArmedCreature(), 0u);
    EXPECT_EQ(ability->getArmingSubscriptionCount(), 0u);
    // The effects stay on the creature that left, while the description is held by the world's
    // manager and must be taken out separately.
    EXPECT_TRUE(hasEffect(ability->getStatusEffectId()));
    EXPECT_EQ(description(ability->getStatusEffectId()), "");

    // An empowered attack whose victim leaves in flight stops being followed.
    HexCreature* user = addCaster(2520, HexCoord(8, 9, 1));
    setBoth(user, C::ATTACK_TYPE, H::MEELE_ATTACK_TYPE);
    auto second = make();
    use(second.get(), user->getId(), 0);
    // The 50 ticks of delay keep this attack in the air; with 0, as in the other tests, it would
    // have landed before VICTIM could leave.
    EventHandler::addEvent(E::makeCustomAttackRequestEvent(user->getId(), VICTIM, user->getId(), 7, 1, 50,
                                                           H::MEELE_ATTACK_TYPE, H::NO_DICE,
                                                           H::ABILITY_ATTACK_SOURCE, 0, bolt,
                                                           HexIdMaker::getInstance()->getUniqueId(H::TRACK_ID_CLASS),
                                                           0));
    drain();
    EXPECT_EQ(second->getTrackedAttackCount(), 1u);
    removeFromWorld(VICTIM);
    EXPECT_EQ(second->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);
    // The watch for the victim's removal has to go together with the attack it was set for.
    EXPECT_EQ(removalWatches(VICTIM), 0u);
}

TEST_F(NextAttackDamageOverTimeAbilityTest, DefinitionsNeedAnAttackTypeAndAProjectile) {
    HexAbilityLibrary library;
    struct Case {
        HexFileLoader::Entries entries;
        std::string error;
    };
    const std::string type = "NEXT_ATTACK_DAMAGE_OVER_TIME";
    // The first case lacks both properties and names ATTACK_TYPE, so that one is checked first.
    // NO_ATTACK_TYPE and an effect name that can't be found are treated like absent properties and
    // give the same messages.
    const Case cases[] = {
        {{{"TYPE", type}}, "ability \"it\": NEXT_ATTACK_DAMAGE_OVER_TIME ability missing ATTACK_TYPE"},
        {{{"TYPE", type}, {"ATTACK_TYPE", "NO_ATTACK_TYPE"}, {"PROJECTILE_EFFECT", "venom_bolt"}},
         "ability \"it\": NEXT_ATTACK_DAMAGE_OVER_TIME ability missing ATTACK_TYPE"},
        {{{"TYPE", type}, {"ATTACK_TYPE", "MEELE_ATTACK_TYPE"}},
         "ability \"it\": NEXT_ATTACK_DAMAGE_OVER_TIME ability missing PROJECTILE_EFFECT"},
        {{{"TYPE", type}, {"ATTACK_TYPE", "MEELE_ATTACK_TYPE"}, {"PROJECTILE_EFFECT", "no_such_effect"}},
         "ability \"it\": NEXT_ATTACK_DAMAGE_OVER_TIME ability missing PROJECTILE_EFFECT"},
    };
    for (const Case& c : cases) {
        // A new library for each case, so that no earlier try at defining "it" can influence the
        // next.
        EXPECT_EQ(errorOf([&] { HexAbilityLibrary fresh; fresh.defineAbility("it", c.entries); }), c.error);
    }
    const uint64_t plain = library.defineAbility(
        "plain", {{"TYPE", type}, {"ATTACK_TYPE", "RANGED_ATTACK_TYPE"}, {"PROJECTILE_EFFECT", "venom_bolt"}});
    // The spaces around the description are there to be trimmed; "Venom drips" is what must
    // remain.
    const uint64_t told = library.defineAbility(
        "told", {{"TYPE", type}, {"ATTACK_TYPE", "MEELE_ATTACK_TYPE"}, {"PROJECTILE_EFFECT", "venom_bolt"},
                 {"STATUS_DESCRIPTION", "  Venom drips  "}, {"DAMAGE_OVER_TIME_TYPE", "poison"}});
    auto first = library.makeAbility(&world, plain, 0);
    const auto& a = dynamic_cast<NextAttackDamageOverTimeAbility&>(*first);
    EXPECT_EQ(a.getStatusDescription(), "Your next attack is empowered");
    EXPECT_EQ(a.getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_EQ(a.getCooldown(), 200u);
    EXPECT_EQ(a.getAttackType(), H::RANGED_ATTACK_TYPE);
    auto second = library.makeAbility(&world, told, 0);
    const auto& b = dynamic_cast<NextAttackDamageOverTimeAbility&>(*second);
    EXPECT_EQ(b.getStatusDescription(), "Venom drips");
    EXPECT_EQ(b.getDamageOverTime().type, "poison");
    EXPECT_EQ(b.getProjectileEffect(), effect("venom_bolt"));
}

} // namespace
