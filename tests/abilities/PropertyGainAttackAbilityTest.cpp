/*
 * Checks a melee strike that pays the attacker back, in points of its own properties, for the
 * damage it deals. The tests fix the attack roll to a plain number, set current values and maxima
 * by hand, use the ability and then compare the attacker's properties and the recorded effect
 * events with the expected gain. Pay-out happens either with the hit or, when a return projectile
 * is set, on the tick the projectile arrives. The last two tests go through the ability library,
 * one for the defaults of a definition and one for the shipped life_drain.
 */
#include "abilities/PropertyGainAttackAbility.h"

#include "../ErrorText.h"
#include "TrackedAttackFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tracked_attack;

class PropertyGainAttackAbilityTest : public TrackedAttackTest {
protected:
    // A melee strike that gives percent (killPercent on a kill) of the
    // damage dealt to the listed properties of the attacker.
    std::unique_ptr<PropertyGainAttackAbility> make(std::vector<C::Property> properties, int32_t percent,
                                                    int32_t killPercent, uint64_t returnProjectile = 0) {
        // The caller owns the ability and the world only lends itself by pointer, so a test can
        // destroy the ability while a gain is still under way.
        AbilityCreatureAttack::Settings attack;
        attack.attackEffect = effect("venom_splash");
        attack.attackType = H::MEELE_ATTACK_TYPE;
        attack.rollId = ATTACK_ROLL;
        attack.range = 1;
        PropertyGainAttackAbility::Gain gain;
        gain.returnProjectileEffect = returnProjectile;
        gain.properties = std::move(properties);
        gain.percent = percent;
        gain.killPercent = killPercent;
        gain.gainEffect = effect("white_clink");
        gain.textEffect = effect("heal_text");
        auto ability = std::make_unique<PropertyGainAttackAbility>(
            &world, 1, HexAbility::TARGET_CREATURE, HexAbility::ALL_GROUPS, 0, 0, attack, gain, 0);
        // Without a cooldown one ability can be used several times in a row within a test.
        ability->setCooldown(0);
        return ability;
    }
    // The maximum is looked up from the current property, so the same helper serves health and
    // stamina. It is written first, so the new current value is not set against the old maximum.
    static void setResource(HexCreature* creature, C::Property current, int32_t max, int32_t value) {
        creature->setProperty(C::getTickingProperties(current).max, max, EFFECTIVE);
        creature->setProperty(current, value, EFFECTIVE);
    }
};

// Every row makes its own victim, lets a hit of 7 land and compares the attacker's health with the
// starting value plus the expected gain.
TEST_F(PropertyGainAttackAbilityTest, AHitGivesItsShareOfTheDamageDealtToTheAttacker) {
    struct Case {
        const char* name;
        // percent applies when the victim survives the hit, killPercent when the hit kills it; a
        // row only sees the one that fits its victimHealth.
        int32_t percent, killPercent;
        int32_t victimHealth;   // 7 or less: the hit of 7 kills
        int32_t attackerHealth; // of 30
        // The roll is added after the percentage is taken: 7 x 50% gives 3, and a roll of 2 makes
        // it 5. With -9 the sum is -6, which counts as no gain and does not hurt the attacker.
        std::string gainRoll;   // "" none
        int32_t given;          // shown by the text, 0 for no effects at all
    };
    // With 200% a kill is worth 14, so health goes from 10 to 24. Starting at 25 of 30 there is
    // room for 5 only, and the text must show those 5 and not the 14. At 30 of 30 nothing is left
    // to give, and the text and gain effects are dropped as well.
    const Case cases[] = {
        {"survivor: 7 x 50% truncated", 50, 50, 10, 10, "", 3},
        {"kill: the kill percent", 50, 200, 7, 10, "", 14},
        {"kill without a kill percent of its own", 50, 50, 7, 10, "", 3},
        {"capped by the room", 50, 200, 7, 25, "", 5},
        {"full health: nothing, no effects", 50, 200, 7, 30, "", 0},
        {"rolled part added", 50, 50, 10, 10, "2", 5},
        {"negative total gives nothing", 50, 50, 10, 10, "-9", 0},
        {"a negative percent takes nothing away", -100, -100, 10, 10, "", 0},
    };
    for (const Case& c : cases) {
        // The same id and cell serve every row, which works because the victim is removed and the
        // removal drained at the end of each pass.
        HexCreature* target = addCaster(2510, HexCoord(9, 8, 1));
        // A defence of 0 lets the whole roll through, so the damage dealt is exactly 7.
        defendWith(target, "0");
        setResource(target, C::CURRENT_HEALTH, 10, c.victimHealth);
        setResource(attacker, C::CURRENT_HEALTH, 30, c.attackerHealth);
        setRoll(ATTACK_ROLL, "7");
        auto ability = make({C::CURRENT_HEALTH}, c.percent, c.killPercent);
        // make() leaves the gain roll unset, so a row with a roll copies the gain, adds the roll
        // id and builds a second ability from it. The first one is replaced only after the second
        // is built, so its attack settings can still be read for the constructor call.
        PropertyGainAttackAbility::Gain gain = ability->getGain();
        if (!c.gainRoll.empty()) {
            setRoll(GAIN_ROLL, c.gainRoll);
            gain.rollId = GAIN_ROLL;
            ability = std::make_unique<PropertyGainAttackAbility>(&world, 1, HexAbility::TARGET_CREATURE,
                                                                  HexAbility::ALL_GROUPS, 0, 0,
                                                                  ability->getAttackSettings(), gain, 0);
        }
        // Recording starts after the set-up, so index 0 is the first effect of the use itself.
        EventRecorder events({E::TRIGGER_EFFECT_EVENT});
        use(ability.get(), ATTACKER, target->getId());
        EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), c.attackerHealth + c.given) << c.name;
        const std::vector<Recorded> recorded = events.take();
        ASSERT_FALSE(recorded.empty()) << c.name;
        EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), effect("venom_splash")) << c.name;
        // The order of effects is part of the check: the attack effect first, then the text with
        // the amount on the attacker, then the gain effect. A gain of 0 leaves the attack effect
        // alone.
        if (c.given == 0) {
            EXPECT_EQ(recorded.size(), 1u) << c.name;
        } else {
            ASSERT_EQ(recorded.size(), 3u) << c.name;
            EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), std::to_string(c.given)) << c.name;
            EXPECT_EQ(recorded[1].event->getValue<uint64_t>(E::CREATURE_ID), ATTACKER) << c.name;
            EXPECT_EQ(recorded[2].event->getValue<uint64_t>(E::EFFECT_ID), effect("white_clink")) << c.name;
        }
        // Once the hit is settled the ability must have let go of the attack and of its event
        // subscriptions; anything left over would go on listening after the strike and pile up
        // with each use.
        EXPECT_EQ(ability->getTrackedAttackCount(), 0u) << c.name;
        EXPECT_EQ(trackSubscriptions(), 0u) << c.name;
        world.removeCreature(target->getId());
        drain();
    }
}

// Half of 6 is 3, which does not divide evenly over two properties: health gets 2 and stamina 1.
// Swapping the two in the list would swap the amounts, so the order given in a definition matters.
TEST_F(PropertyGainAttackAbilityTest, TheGainIsSharedOverThePropertiesInTheirOrder) {
    setResource(attacker, C::CURRENT_HEALTH, 30, 10);
    setResource(attacker, C::CURRENT_STAMINA, 30, 10);
    setRoll(ATTACK_ROLL, "6");
    auto ability = make({C::CURRENT_HEALTH, C::CURRENT_STAMINA}, 50, 50);
    use(ability.get(), ATTACKER, VICTIM);
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 12) << "the odd unit goes to the first";
    EXPECT_EQ(value(attacker, C::CURRENT_STAMINA), 11);
}

// At 100% even one point of damage would show in the attacker's health, so an unchanged 10 proves
// that no damage was counted.
TEST_F(PropertyGainAttackAbilityTest, BlocksAndUnreachableTargetsGiveNothing) {
    setResource(attacker, C::CURRENT_HEALTH, 30, 10);
    auto ability = make({C::CURRENT_HEALTH}, 100, 100);
    EventRecorder events({E::TRIGGER_EFFECT_EVENT});
    // The defence of 9 stops the blow, yet the strike was carried out, so its attack effect still
    // plays.
    defendWith(victim, "9");
    use(ability.get(), ATTACKER, VICTIM);
    EXPECT_EQ(effectIds(events.take()), (std::vector<uint64_t>{effect("venom_splash")}));
    // execute() is called directly so that the victim can be moved before drain() lets the queued
    // events run. The strike then finds its target out of reach, and this time not even the attack
    // effect appears.
    ability->execute(ATTACKER, HexCoord(), HexFace::Face(6), VICTIM);
    world.setCreature(victim, HexCoord(12, 8, 1));
    drain();
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 10);
    // Blocked and failed strikes have to give up their subscriptions just as a hit does.
    EXPECT_EQ(trackSubscriptions(), 0u);
}

// Half of the 4 damage is 2, held back until the orb has flown the single tile from the victim to
// the attacker, six ticks later.
TEST_F(PropertyGainAttackAbilityTest, AReturnProjectileCarriesTheGainToALivingAttacker) {
    setResource(attacker, C::CURRENT_HEALTH, 30, 10);
    setRoll(ATTACK_ROLL, "4");
    const uint64_t orb = effect("life_orb"); // six ticks a tile
    auto ability = make({C::CURRENT_HEALTH}, 50, 50, orb);
    EventRecorder projectiles({E::VISUAL_EFFECT_PROJECTILE_EVENT});
    const uint32_t start = now();
    use(ability.get(), ATTACKER, VICTIM);
    const std::vector<Recorded> flights = projectiles.take();
    ASSERT_EQ(flights.size(), 1u);
    const HexEvent& flight = *flights[0].event;
    // The flight runs backwards compared with an attack: it starts at the victim and ends at the
    // attacker.
    EXPECT_EQ(flight.getValue<HexCoord>(E::POS), victim->getPos());
    EXPECT_EQ(flight.getValue<HexCoord>(E::TARGET_POS), attacker->getPos());
    EXPECT_EQ(flight.getValue<uint32_t>(E::START_TICK), start);
    EXPECT_EQ(flight.getValue<uint32_t>(E::END_TICK), start + 6);
    EXPECT_EQ(flight.getValue<uint64_t>(E::EFFECT_ID), orb);
    EXPECT_EQ(ability->getPendingGainCount(), 1u);
    // One tick before the arrival health is still 10, so the gain is credited by the landing and
    // not by the hit.
    runUntil(start + 5);
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 10);
    runTick(start + 6);
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 12);
    EXPECT_EQ(ability->getPendingGainCount(), 0u);

    // An attacker that died on the way gains nothing; a destroyed ability gives nothing.
    use(ability.get(), ATTACKER, VICTIM);
    // The attacker is alive at the hit and dead at the landing, so this passes only if life is
    // checked on arrival. The flag is set back afterwards, or the next use would prove nothing.
    attacker->setProperty(C::ALIVE, 0, EFFECTIVE);
    runUntil(now() + 6);
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 12);
    attacker->setProperty(C::ALIVE, 1, EFFECTIVE);
    use(ability.get(), ATTACKER, VICTIM);
    // The ability goes away with a gain in the air. The tick of arrival then has to pass without a
    // pay-out.
    ability.reset();
    runUntil(now() + 6);
    EXPECT_EQ(value(attacker, C::CURRENT_HEALTH), 12);
}

TEST_F(PropertyGainAttackAbilityTest, DefinitionsNeedAPropertyAndKillPercentFollowsThePercent) {
    HexAbilityLibrary library;
    // A definition without a PROPERTY is refused while it is being defined, with the ability's
    // name in the message, and not later when an ability is made from it.
    EXPECT_EQ(errorOf([&] { library.defineAbility("none", {{"TYPE", "PROPERTY_GAIN_ATTACK"}}); }),
              "ability \"none\": PROPERTY_GAIN_ATTACK ability needs at least one PROPERTY");
    const uint64_t plain = library.defineAbility(
        "plain", {{"TYPE", "PROPERTY_GAIN_ATTACK"}, {"PROPERTY", "CURRENT_HEALTH"}, {"GAIN_PERCENT", "40"}});
    // A property listed twice stays twice in the list. A kill percent below zero counts as not
    // given, so -5 falls back to the 40 of GAIN_PERCENT.
    const uint64_t negative =
        library.defineAbility("negative", {{"TYPE", "PROPERTY_GAIN_ATTACK"}, {"PROPERTY", "CURRENT_HEALTH"},
                                           {"PROPERTY", "CURRENT_HEALTH"}, {"GAIN_PERCENT", "40"},
                                           {"KILL_GAIN_PERCENT", "-5"}, {"GAIN_VALUE", "1d4"}});
    // Leaving out GAIN_PERCENT means 0, so this ability pays only for kills.
    const uint64_t kill = library.defineAbility(
        "kill", {{"TYPE", "PROPERTY_GAIN_ATTACK"}, {"PROPERTY", "CURRENT_STAMINA"}, {"KILL_GAIN_PERCENT", "150"},
                 {"RETURN_PROJECTILE_EFFECT", "life_orb"}});
    // The shared pointers a, b and k keep the abilities alive for the references taken from them
    // below.
    auto get = [&](uint64_t typeId) {
        return std::shared_ptr<HexAbility>(library.makeAbility(&world, typeId, 0));
    };
    auto a = get(plain);
    const auto& first = dynamic_cast<PropertyGainAttackAbility&>(*a);
    EXPECT_EQ(first.getTargetType(), HexAbility::TARGET_CREATURE);
    EXPECT_EQ(first.getCooldown(), 200u);
    EXPECT_EQ(first.getAttackSettings().attackType, H::MEELE_ATTACK_TYPE);
    EXPECT_EQ(first.getGain().killPercent, 40);
    EXPECT_EQ(first.getGain().rollId, 0u);
    auto b = get(negative);
    const auto& second = dynamic_cast<PropertyGainAttackAbility&>(*b);
    EXPECT_EQ(second.getGain().killPercent, 40);
    EXPECT_EQ(second.getGain().properties, (std::vector<C::Property>{C::CURRENT_HEALTH, C::CURRENT_HEALTH}));
    // GAIN_VALUE is stored under the library's heal roll id for this type; without it the roll id
    // stays 0, as checked for the plain ability.
    EXPECT_EQ(second.getGain().rollId, library.getAbilityHealRollId(negative));
    auto k = get(kill);
    const auto& third = dynamic_cast<PropertyGainAttackAbility&>(*k);
    EXPECT_EQ(third.getGain().percent, 0);
    EXPECT_EQ(third.getGain().killPercent, 150);
    EXPECT_EQ(third.getGain().returnProjectileEffect, effect("life_orb"));
}

TEST_F(PropertyGainAttackAbilityTest, TheShippedLifeDrainTakesOnlyThePeople) {
    creatureList("people", {"human"}); // the shipped list, as start-up loads it
    HexAbility* drainAbility = makeAbility("life_drain");
    ASSERT_NE(dynamic_cast<PropertyGainAttackAbility*>(drainAbility), nullptr);
    // Only the creature type changes between the two checks. Place, distance and attacker stay the
    // same, so the differing results come from the people list alone.
    victim->setProperty(C::TYPE, creatureType("goblin"), EFFECTIVE);
    EXPECT_EQ(drainAbility->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), VICTIM),
              HexAbility::INVALID_TARGET_CREATURE);
    victim->setProperty(C::TYPE, creatureType("human"), EFFECTIVE);
    EXPECT_EQ(drainAbility->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), VICTIM),
              HexAbility::CAN_EXECUTE);
}

} // namespace
