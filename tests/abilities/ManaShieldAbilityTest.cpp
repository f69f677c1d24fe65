/*
 * Tests an ability that puts a defence bonus on its user and charges the user's mana for the
 * attacks this bonus stops. The fixture's tests raise a shield, let the event queue drain and read
 * the result from the user's properties and effects and from recorded events. An attack is either
 * reported as already stopped, by a defence event, or sent as an attack request that runs through
 * the combat. A recorder has to exist before the step whose events it should catch. The last suite
 * checks the sharing of a blow between mana and damage by itself, without a world.
 */
#include "abilities/ManaShieldAbility.h"

#include "AbilityWorldFixture.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "random/HexDiceRoll.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using D = HexCombatHandler;
using flat_world::EventRecorder;
using flat_world::Recorded;

constexpr uint64_t WIZARD = 2661;
constexpr uint64_t BRUTE = 2662;
constexpr uint64_t START_EFFECT = 51;
constexpr uint64_t DEFENSE_LOOK = 52;
constexpr uint64_t TEXT_EFFECT = 53;
constexpr uint64_t END_EFFECT = 54;
constexpr uint64_t STATUS_ICON = 55;

// Keeps a wizard to shield and a neighbour to attack it. The shields belong to the test that makes
// them, so one that is still up is destroyed with its scope and takes its effects off the wizard.
class ManaShieldAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        wizard = addCaster(WIZARD, HexCoord(8, 8, 1));
        // Enough health to outlive every blow the shield passes on.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            wizard->setProperty(C::MAX_HEALTH, 1000, layer);
            wizard->setProperty(C::CURRENT_HEALTH, 1000, layer);
        }
        addCaster(BRUTE, HexCoord(9, 8, 1));
        // The bonus is the fixed roll 1000, far above the attacks used here. A defence roll of
        // 1012 thus means 1000 from the shield and 12 from the wizard's own defence.
        bonus = HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(HexDiceRoll::parse("1000"));
    }
    std::unique_ptr<ManaShieldAbility> make(uint32_t duration, uint64_t defenseEffect = 0) {
        auto shield = std::make_unique<ManaShieldAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS,
                                                          0, STATUS_ICON, 0, BLUE, duration, START_EFFECT, bonus,
                                                          defenseEffect, TEXT_EFFECT, END_EFFECT);
        // Without a cooldown, a second use is refused because the shield is up and not because the
        // ability has to wait.
        shield->setCooldown(0);
        return shield;
    }
    void raise(ManaShieldAbility& shield) {
        // The far-off position and the target 0 are there to be ignored: the shield goes on the
        // user, who stands at (8, 8, 1).
        shield.execute(WIZARD, HexCoord(3, 3, 3), HexFace::FACE_TOP, 0);
        drain();
    }
    void setMana(int32_t mana) {
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) wizard->setProperty(C::CURRENT_BLUE_MANA, mana, layer);
        drain();
    }
    // The combat handler's report of an attack the wizard's defence stopped.
    static void defend(int32_t attack, int32_t defenseRoll) {
        EventHandler::addEvent(HexEvent::makeDefenseEvent(BRUTE, WIZARD, 0, D::MEELE_DICE, D::WEAPON_ATTACK_SOURCE,
                                                          attack, defenseRoll));
        drain();
    }

    // Whether the wizard carries any effect of the shield.
    bool shielded(const ManaShieldAbility& shield) const {
        // The status sits under the ability's id and the defence look under the override id, and
        // either one left behind counts as shielded.
        return wizard->getEffects().count(shield.getId()) + wizard->getEffects().count(shield.getOverrideSourceId()) != 0;
    }

    HexCreature* wizard = nullptr;
    uint64_t bonus = 0;
};

TEST_F(ManaShieldAbilityTest, RaisingPutsTheBonusTheStatusAndTheLookOnTheUser) {
    auto shield = make(500, DEFENSE_LOOK);
    EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    raise(*shield);
    const uint32_t used = now();
    EXPECT_EQ(shield->getShieldedCreatureId(), WIZARD);
    ASSERT_EQ(wizard->getEffects().count(shield->getId()), 1u);
    const C::StatEffect& effect = wizard->getEffects().at(shield->getId());
    EXPECT_EQ(effect.type, C::STAT_DICE_BONUS);
    // The value of a dice bonus effect is the bonus's id in the library, not its amount of 1000.
    EXPECT_EQ(static_cast<uint64_t>(effect.value), bonus);
    EXPECT_EQ(effect.iconId, STATUS_ICON);
    EXPECT_EQ(effect.startTick, used);
    EXPECT_EQ(effect.endTick, used + 500);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(shield->getId()), "You have a mana shield");
    EXPECT_EQ(value(wizard, C::DEFENSE_EFFECT_ID), static_cast<int32_t>(DEFENSE_LOOK));
    std::vector<Recorded> played = effects.take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(E::EFFECT_ID), START_EFFECT);

    // Up, it refuses another use.
    InfoMessages messages;
    runTick(used + 1);
    raise(*shield);
    EXPECT_EQ(messages.take(), std::vector<Message>{refusal(WIZARD, "Ability is already active")});

    // It ends at the use tick + duration, and with it everything it put on.
    runUntil(used + 499);
    EXPECT_EQ(shield->getShieldedCreatureId(), WIZARD);
    effects.take();
    runTick(used + 500);
    EXPECT_EQ(shield->getShieldedCreatureId(), 0u);
    EXPECT_FALSE(shielded(*shield));
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(shield->getId()), "");
    EXPECT_EQ(value(wizard, C::DEFENSE_EFFECT_ID), 0) << "its own defence effect again";
    played = effects.take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(E::EFFECT_ID), END_EFFECT);

    // Without a defence bonus or look: an icon-only status and no override.
    ManaShieldAbility plain(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0, 0, RED, 100, 0, 0, 0,
                            0, 0);
    plain.execute(WIZARD, HexCoord(), HexFace::FACE_TOP, 0);
    drain();
    ASSERT_EQ(wizard->getEffects().count(plain.getId()), 1u);
    EXPECT_EQ(wizard->getEffects().count(plain.getOverrideSourceId()), 0u);
    EXPECT_EQ(wizard->getEffects().at(plain.getId()).type, C::STAT_ICON);
    EXPECT_EQ(wizard->getEffects().at(plain.getId()).value, 0);
}

TEST_F(ManaShieldAbilityTest, StoppedAttacksArePaidFromManaAsFarAsItGoes) {
    // An empty optional demands that no such event came at all, which is different from an event
    // with the value 0.
    struct Case {
        std::string name;
        int32_t mana, attack, defenseRoll;
        int32_t manaAfter;
        std::optional<int32_t> manaUsed; // MANA_USE_EVENT and the shown text
        std::optional<int32_t> damage;   // the direct damage passed on
        bool ends;
    };
    // What the mana has to cover is the attack minus the wizard's own part of the defence. For 30
    // against 1012 that is 30 - 12 = 18: with 50 mana 32 remain; with 10 mana 10 are paid, 8 go on
    // as damage and the shield ends. A roll of 1000 leaves no own part, so all 30 are charged. An
    // attack of 10 is below 12 and costs nothing. The shield ends when the mana stands at 0 after
    // a blow that had to be paid for, even if no damage passes.
    const Case cases[] = {
        {"plenty of mana", 50, 30, 1012, 32, 18, std::nullopt, false},
        {"too little mana", 10, 30, 1012, 0, 10, 8, true},
        {"exactly enough", 18, 30, 1012, 0, 18, std::nullopt, true},
        {"no mana", 0, 30, 1012, 0, std::nullopt, 18, true},
        {"the defence alone stops it", 50, 10, 1012, 50, std::nullopt, std::nullopt, false},
        {"a defence of nothing takes nothing off", 50, 30, 1000, 20, 30, std::nullopt, false},
        {"no attack", 50, 0, 1012, 50, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new shield. The old one is destroyed at the end of its round, so one
        // that did not end is off the wizard before the next is raised.
        auto shield = make(5000);
        setMana(c.mana);
        raise(*shield);
        ASSERT_EQ(shield->getShieldedCreatureId(), WIZARD) << c.name;
        EventRecorder events({E::MANA_USE_EVENT, E::TRIGGER_EFFECT_EVENT, E::DIRECT_DAMAGE_REQUEST_EVENT});
        defend(c.attack, c.defenseRoll);

        EXPECT_EQ(value(wizard, C::CURRENT_BLUE_MANA), c.manaAfter) << c.name;
        std::optional<int32_t> used, shown, damage;
        bool ended = false;
        for (const Recorded& r : events.take()) {
            if (r.type == E::MANA_USE_EVENT) {
                EXPECT_EQ(r.event->getValue<ManaColor>(E::MANA_COLOR), BLUE);
                used = r.event->getValue<int32_t>(E::MANA_VALUE);
            } else if (r.type == E::DIRECT_DAMAGE_REQUEST_EVENT) {
                EXPECT_EQ(r.event->getValue<uint64_t>(E::CREATURE_ID), BRUTE) << "the attacker is the source";
                EXPECT_EQ(r.event->getValue<uint64_t>(E::TARGET_ID), WIZARD);
                EXPECT_EQ(r.event->getValue<D::DiceType>(E::DICE_TYPE), D::MEELE_DICE);
                EXPECT_EQ(r.event->getValue<D::AttackSource>(E::ATTACK_SOURCE), D::WEAPON_ATTACK_SOURCE);
                damage = r.event->getValue<int32_t>(E::ATTACK_DAMAGE);
            } else if (r.event->getValue<uint64_t>(E::EFFECT_ID) == TEXT_EFFECT) {
                // The shown text has to start with the number of mana paid: std::stoi throws on
                // anything else, which fails the test.
                shown = std::stoi(r.event->getValue<std::string>(E::TEXT));
            } else if (r.event->getValue<uint64_t>(E::EFFECT_ID) == END_EFFECT) {
                ended = true;
            }
        }
        EXPECT_EQ(used, c.manaUsed) << c.name;
        EXPECT_EQ(shown, c.manaUsed) << c.name;
        EXPECT_EQ(damage, c.damage) << c.name;
        EXPECT_EQ(ended, c.ends) << c.name;
        EXPECT_EQ(shield->getShieldedCreatureId(), c.ends ? 0u : WIZARD) << c.name;
    }
}

TEST_F(ManaShieldAbilityTest, TheShieldEndsEarlyOnceAndLeavesWithTheAbility) {
    // Duration 0: over within the use that raised it.
    auto brief = make(0);
    raise(*brief);
    EXPECT_EQ(brief->getShieldedCreatureId(), 0u);
    EXPECT_FALSE(shielded(*brief));

    // Spent mana ends it early; the timer then plays no second end.
    auto shield = make(500);
    setMana(5);
    raise(*shield);
    const uint32_t used = now();
    // The blow leaves 30 - 12 = 18 to pay and there are 5, so the mana runs out and the shield
    // ends well before its 500 ticks.
    defend(30, 1012);
    EXPECT_EQ(shield->getShieldedCreatureId(), 0u);
    // Made after the early end, so that end effect is not recorded; anything caught up to 501
    // ticks after the use would be a second one.
    EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    runUntil(used + 501);
    EXPECT_TRUE(effects.take().empty());

    // Losing the ability ends it with the end effect; updates while it is held do not.
    auto held = make(5000);
    setMana(50);
    wizard->addAbility(held->getId());
    drain();
    raise(*held);
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(WIZARD, held->getId()));
    drain();
    EXPECT_EQ(held->getShieldedCreatureId(), WIZARD);
    effects.take();
    wizard->removeAbility(held->getId());
    drain();
    EXPECT_EQ(held->getShieldedCreatureId(), 0u);
    const std::vector<Recorded> played = effects.take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(E::EFFECT_ID), END_EFFECT);

    // Destroyed while up, it takes its effects along without an end effect.
    auto doomed = make(5000, DEFENSE_LOOK);
    raise(*doomed);
    // Both ids are copied first, because the object they are read from is gone after reset().
    const uint64_t doomedId = doomed->getId();
    const uint64_t lookId = doomed->getOverrideSourceId();
    ASSERT_EQ(wizard->getEffects().count(doomedId) + wizard->getEffects().count(lookId), 2u);
    effects.take();
    doomed.reset();
    drain();
    EXPECT_EQ(wizard->getEffects().count(doomedId) + wizard->getEffects().count(lookId), 0u);
    EXPECT_TRUE(effects.take().empty());
}

// Runs the whole path: the request is fought out, the bonus of 1000 stops the blow, and the
// resulting defence event makes the shield charge 30 - 0 = 30 mana, so 50 become 20. A
// DAMAGE_EVENT in the list would mean that the blow had got through as well.
TEST_F(ManaShieldAbilityTest, AnAttackTheShieldStopsCostsManaInsteadOfHealth) {
    auto shield = make(5000);
    setMana(50);
    raise(*shield);
    const int32_t health = value(wizard, C::CURRENT_HEALTH);
    EventRecorder events({E::DEFENSE_EVENT, E::DAMAGE_EVENT});
    // A melee hit of 30 from the neighbour; the wizard's own defence rolls 0.
    EventHandler::addEvent(HexEvent::makeCustomAttackRequestEvent(BRUTE, WIZARD, BRUTE, 30, 1, 0, D::MEELE_ATTACK_TYPE,
                                                                  D::MEELE_DICE, D::ABILITY_ATTACK_SOURCE, 0, 0, 0, 0));
    drain();
    const std::vector<E::EventType> types = events.takeTypes();
    EXPECT_EQ(types, std::vector<E::EventType>{E::DEFENSE_EVENT}) << "the bonus stopped it";
    EXPECT_EQ(value(wizard, C::CURRENT_BLUE_MANA), 20);
    EXPECT_EQ(value(wizard, C::CURRENT_HEALTH), health);
}

} // namespace

namespace {

// The three results are mana absorbed, mana left and damage passed on. Absorbed and damage
// together make up the whole attack: 10 mana against 18 give 10, 0 and 8.
TEST(ManaShieldAbsorptionTest, ManaPaysWhatItCanAndNeverLessThanNothing) {
    using A = ManaShieldAbility::Absorption;
    struct Case {
        int32_t mana, attack;
        A expected;
    };
    const Case cases[] = {
        {50, 18, {18, 32, 0}}, {10, 18, {10, 0, 8}}, {18, 18, {18, 0, 0}}, {0, 18, {0, 0, 18}},
        // Overdrawn mana neither sinks lower nor adds to the damage.
        {-5, 18, {0, 0, 18}},
    };
    for (const Case& c : cases) {
        const A got = ManaShieldAbility::absorb(c.mana, c.attack);
        EXPECT_TRUE(got == c.expected) << c.mana << " vs " << c.attack << ": " << got.absorbed << "/" << got.left
                                       << "/" << got.damage;
    }
}

} // namespace
