/*
 * Plays out a MultiTargetAttackAbility in a small world: creatures attack the owner, the ability
 * remembers them, and a use sends attack requests at those still alive. The fixture builds an
 * owned ability and stages the incoming attacks; the tests then read recorded events, the tracked
 * attack count and the number of subscriptions left. Attacks travel as queued events, so a step
 * shows its result only after a drain or a run of ticks. An ability has to be owned before the
 * attacks arrive, because it remembers nothing without an owner.
 */
#include "abilities/MultiTargetAttackAbility.h"

#include "../ErrorText.h"
#include "TrackedAttackFixture.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace tracked_attack;

class MultiTargetAttackAbilityTest : public TrackedAttackTest {
protected:
    // Up to `count` ranged attacks of 5 within 5 tiles, `delay` ticks apart.
    std::unique_ptr<MultiTargetAttackAbility> makeOwned(int32_t count, int32_t delay) {
        // The three effects differ on purpose: a recorded effect id then tells whether the flash,
        // the bolt or the splash produced it.
        AbilityCreatureAttack::Settings attack;
        attack.attackEffect = effect("venom_splash");
        attack.preAttackEffect = effect("backstab_flash");
        attack.projectileEffect = effect("venom_bolt");
        attack.attackType = H::RANGED_ATTACK_TYPE;
        attack.rollId = ATTACK_ROLL;
        attack.range = 5;
        auto ability = std::make_unique<MultiTargetAttackAbility>(&world, 1, HexAbility::TARGET_SELF,
                                                                  HexAbility::ALL_GROUPS, 0, 0, attack, count, delay);
        // Definitions start with a cooldown of 200; with 0 a test can use the ability again one
        // tick later.
        ability->setCooldown(0);
        // The attacker gets only the id while the test keeps the unique_ptr, so resetting that
        // pointer destroys the ability at a moment the test picks. The drain lets the new
        // ownership take effect before the first attack comes in.
        attacker->addAbility(ability->getId());
        drain();
        return ability;
    }
    // The creature starts a harmless attack on the owner.
    static void attackOwner(uint64_t creatureId) {
        // ATTACKER is the target here. The ability hears of the attack through ATTACK_START_EVENT
        // filtered on that target id, the subscription that must be gone once the ability is
        // destroyed.
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(creatureId, ATTACKER, creatureId, 0, 20, 0,
                                                               H::MEELE_ATTACK_TYPE, H::NO_DICE,
                                                               H::WEAPON_ATTACK_SOURCE, 0, 0, 0, 0));
        drain();
    }
    static std::vector<uint64_t> targetsOf(const std::vector<Recorded>& requests) {
        std::vector<uint64_t> targets;
        for (const Recorded& r : requests) targets.push_back(r.event->getValue<uint64_t>(E::TARGET_ID));
        return targets;
    }
};

TEST_F(MultiTargetAttackAbilityTest, OnlyLivingAttackersInReachMakeItUsable) {
    auto ability = makeOwned(3, 0);
    EXPECT_EQ(ability->getOwnerId(), ATTACKER);
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::INVALID_TARGET);
    // Seven tiles is beyond the ability's range of 5, so this creature counts as an attacker but
    // not as a reachable one.
    HexCreature* far = addCaster(2541, HexCoord(15, 8, 1)); // 7 tiles
    HexCreature* dead = addCaster(2542, HexCoord(8, 9, 1));
    attackOwner(far->getId());
    attackOwner(dead->getId());
    // Killed only after its attack: the creature is already remembered by then and has to be
    // sorted out by the living check.
    setBoth(dead, C::ALIVE, 0);
    // The memory itself is unfiltered and in order of attack. Life and reach come in only when
    // counting, which is why two attackers are listed while the reachable count is 0.
    EXPECT_EQ(ability->getAttackers(), (std::vector<uint64_t>{far->getId(), dead->getId()}));
    EXPECT_EQ(ability->getReachableAttackerCount(ATTACKER), 0);
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::INVALID_TARGET);
    attackOwner(VICTIM);
    EXPECT_EQ(ability->getReachableAttackerCount(ATTACKER), 1);
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);

    // A use picks living attackers whatever their reach: the far one's attack cannot reach.
    EventRecorder events({E::CUSTOM_ATTACK_REQUEST_EVENT, E::ATTACK_UNREACHABLE_EVENT, E::TRIGGER_EFFECT_EVENT});
    use(ability.get(), ATTACKER, 0);
    std::vector<Recorded> recorded = events.take();
    // The picks are shuffled, so their order can't be compared; a multiset still shows a target
    // that was picked twice.
    std::multiset<uint64_t> targets;
    int unreachable = 0;
    for (const Recorded& r : recorded) {
        if (r.type == E::CUSTOM_ATTACK_REQUEST_EVENT) targets.insert(r.event->getValue<uint64_t>(E::TARGET_ID));
        if (r.type == E::ATTACK_UNREACHABLE_EVENT) ++unreachable;
    }
    // Three targets are allowed, but just two of the three remembered attackers are alive, so two
    // requests go out and none is repeated.
    EXPECT_EQ(targets, (std::multiset<uint64_t>{VICTIM, far->getId()}));
    EXPECT_EQ(unreachable, 1);
    // The attack that could not reach is dropped from tracking at once; the one on VICTIM is still
    // under way.
    EXPECT_EQ(ability->getTrackedAttackCount(), 1u);
    runUntil(now() + 40);
    // The earlier take() emptied the recorder, so both effects listed here came after the launch
    // was handled: first the flash, then the splash.
    EXPECT_EQ(effectIds(events.take()), (std::vector<uint64_t>{effect("backstab_flash"), effect("venom_splash")}))
        << "effects only on the reachable target";
    EXPECT_EQ(ability->getTrackedAttackCount(), 0u);
    EXPECT_EQ(trackSubscriptions(), 0u);
}

TEST_F(MultiTargetAttackAbilityTest, LaunchesFollowTheDelayAndCarryTheirOwnTracks) {
    setRoll(ATTACK_ROLL, "0"); // every launch is blocked: nobody dies here
    auto ability = makeOwned(2, 50);
    HexCreature* second = addCaster(2543, HexCoord(8, 9, 1));
    HexCreature* third = addCaster(2544, HexCoord(7, 8, 1));
    // One attacker more than the two targets allowed, so the ability has to choose and a third
    // launch would be noticed.
    for (uint64_t id : {VICTIM, second->getId(), third->getId()}) attackOwner(id);

    EventRecorder requests({E::CUSTOM_ATTACK_REQUEST_EVENT});
    const uint32_t start = now();
    // This is a copy of the generator's state. The drain comes after the comparison, so that draws
    // made while handling the queued events can't be mistaken for the shuffle's.
    HexRandom::Generator before = HexRandom::getGenerator();
    ability->execute(ATTACKER, HexCoord(), HexFace::Face(6), 0);
    // Moves the copy on by two, one draw fewer than there are attackers; the states agree if
    // execute() drew exactly twice.
    before.discard(2);
    EXPECT_TRUE(before == HexRandom::getGenerator()) << "three attackers shuffle with two draws";
    drain();
    std::vector<Recorded> first = requests.take();
    ASSERT_EQ(first.size(), 1u) << "the first launch at once";
    const HexEvent& request = *first[0].event;
    EXPECT_EQ(request.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(request.getValue<uint64_t>(E::ATTACK_START_ID), ATTACKER);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_RANGE), 5);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_PROJECTILE_DELAY), 4);
    EXPECT_EQ(request.getValue<H::AttackType>(E::ATTACK_TYPE), H::RANGED_ATTACK_TYPE);
    EXPECT_EQ(request.getValue<uint64_t>(E::EFFECT_ID), effect("venom_bolt"));
    EXPECT_EQ(request.getValue<uint32_t>(E::HIT_DELAY), 30u);
    // Pins the delay to the tick: with 50 between launches nothing may go out up to start + 49,
    // and the second request comes at start + 50.
    runUntil(start + 49);
    EXPECT_TRUE(requests.take().empty());
    runTick(start + 50);
    std::vector<Recorded> later = requests.take();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].event->getValue<uint64_t>(E::TARGET_ID), request.getValue<uint64_t>(E::TARGET_ID));
    // A track id of its own for each launch keeps the events of two overlapping attacks apart.
    EXPECT_NE(later[0].event->getValue<uint64_t>(E::TRACK_ID), request.getValue<uint64_t>(E::TRACK_ID));
    // Launches fall at 0 and 50, so a third one would show up at 100.
    runUntil(start + 100);
    EXPECT_TRUE(requests.take().empty()) << "two targets at most";
    EXPECT_EQ(trackSubscriptions(), 0u);

    // A new use cancels what the last one has not launched yet.
    use(ability.get(), ATTACKER, 0);
    EXPECT_EQ(requests.take().size(), 1u);
    // With the first use at tick t, its second launch is due at t + 50. The next use at t + 1
    // launches at once and plans t + 51, so one request is left to come instead of two.
    runTick(now() + 1);
    use(ability.get(), ATTACKER, 0);
    EXPECT_EQ(requests.take().size(), 1u);
    runUntil(now() + 100);
    EXPECT_EQ(requests.take().size(), 1u) << "only the last use's second launch";

    // One living attacker: no draw; no target count: nothing launched, yet used.
    auto single = makeOwned(0, 0);
    attackOwner(VICTIM);
    // The recorder also catches the request that attackOwner just sent; it is thrown away so that
    // the check below sees the ability's own requests only.
    requests.take();
    HexRandom::Generator unchanged = HexRandom::getGenerator();
    single->execute(ATTACKER, HexCoord(), HexFace::Face(6), 0);
    EXPECT_TRUE(unchanged == HexRandom::getGenerator());
    EXPECT_EQ(single->getLastUseTick(), now());
    drain();
    EXPECT_TRUE(requests.take().empty());
}

TEST_F(MultiTargetAttackAbilityTest, AttackersAreForgottenAfterTheirLatestAttack) {
    auto ability = makeOwned(1, 0);
    HexCreature* second = addCaster(2545, HexCoord(8, 9, 1));
    // Both creatures attack at the start and one attacks again at start + 1000. Its memory time
    // then counts from the second attack, so it outlasts the other by 1000 ticks.
    const uint32_t start = now();
    attackOwner(VICTIM);
    attackOwner(second->getId());
    runTick(start + 1000);
    attackOwner(second->getId());
    // The last tick at which the first attack is still remembered; one tick later VICTIM is gone
    // from the list.
    runTick(start + MultiTargetAttackAbility::ATTACKER_MEMORY_TICKS - 1);
    EXPECT_EQ(ability->getAttackers().size(), 2u);
    runTick(start + MultiTargetAttackAbility::ATTACKER_MEMORY_TICKS);
    EXPECT_EQ(ability->getAttackers(), (std::vector<uint64_t>{second->getId()}));
    runTick(start + 1000 + MultiTargetAttackAbility::ATTACKER_MEMORY_TICKS);
    EXPECT_TRUE(ability->getAttackers().empty());

    // Without an owner no attacks are remembered.
    attacker->removeAbility(ability->getId());
    // The removal has to be handled before the next attack, or the ability would still count as
    // owned.
    drain();
    attackOwner(VICTIM);
    EXPECT_TRUE(ability->getAttackers().empty());
}

TEST_F(MultiTargetAttackAbilityTest, TargetsLeavingAndTheAbilityEndingMidFlightLeaveNothingBehind) {
    auto ability = makeOwned(2, 0);
    HexCreature* second = addCaster(2546, HexCoord(8, 9, 1));
    attackOwner(VICTIM);
    attackOwner(second->getId());
    // Other parts of the world may watch VICTIM too, so the count is compared with this starting
    // value rather than with zero.
    const std::size_t watchesBefore = removalWatches(VICTIM);
    use(ability.get(), ATTACKER, 0);
    EXPECT_EQ(ability->getTrackedAttackCount(), 2u);
    // Each attack in flight holds four subscriptions: two attacks make 8, and 4 remain when VICTIM
    // leaves.
    EXPECT_EQ(trackSubscriptions(), 8u);
    removeFromWorld(VICTIM);
    EXPECT_EQ(ability->getTrackedAttackCount(), 1u);
    EXPECT_EQ(trackSubscriptions(), 4u);
    EXPECT_EQ(removalWatches(VICTIM), watchesBefore);
    // Destroyed with one attack still flying. Its track, its removal watch and the listening for
    // attackers all have to end here, as a leftover handler would outlive the ability it works
    // for.
    ability.reset();
    EXPECT_EQ(trackSubscriptions(), 0u);
    EXPECT_EQ(removalWatches(second->getId()), 0u);
    EXPECT_EQ(filteredSubscriptions(E::ATTACK_START_EVENT, E::TARGET_ID, ATTACKER), 0u);
    EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    // Long enough for the abandoned attack to have landed; no effect may come from it any more.
    runUntil(now() + 60);
    EXPECT_TRUE(effects.take().empty());
}

TEST_F(MultiTargetAttackAbilityTest, DefinitionsStartAsOneRangedTargetAtOnce) {
    HexAbilityLibrary library;
    const uint64_t plain = library.defineAbility("plain", {{"TYPE", "MULTI_TARGET_ATTACK"}});
    const uint64_t keyed = library.defineAbility(
        "keyed", {{"TYPE", "MULTI_TARGET_ATTACK"}, {"NUM_TARGETS", "3"}, {"TARGET_DELAY", "20"},
                  {"ATTACK_TYPE", "MEELE_ATTACK_TYPE"}, {"MAX_RANGE", "2"}, {"ATTACK_DAMAGE", "1d6"}});
    auto a = library.makeAbility(&world, plain, 0);
    // A cast to a reference throws when the library made another type, so a wrong type fails here
    // instead of giving a null pointer.
    const auto& first = dynamic_cast<MultiTargetAttackAbility&>(*a);
    EXPECT_EQ(first.getTargetType(), HexAbility::TARGET_SELF);
    EXPECT_EQ(first.getDelayGroup(), HexAbility::ALL_GROUPS);
    EXPECT_EQ(first.getCooldown(), 200u);
    EXPECT_EQ(first.getAttackSettings().attackType, H::RANGED_ATTACK_TYPE);
    EXPECT_EQ(first.getAttackSettings().range, 0);
    EXPECT_EQ(first.getTargetCount(), 1);
    EXPECT_EQ(first.getTargetDelay(), 0);
    auto b = library.makeAbility(&world, keyed, 0);
    const auto& second = dynamic_cast<MultiTargetAttackAbility&>(*b);
    EXPECT_EQ(second.getTargetCount(), 3);
    EXPECT_EQ(second.getTargetDelay(), 20);
    EXPECT_EQ(second.getAttackSettings().attackType, H::MEELE_ATTACK_TYPE);
    EXPECT_EQ(second.getAttackSettings().rollId, library.getAbilityAttackRollId(keyed));
    // TARGET_TYPE is refused even with the value the ability has anyway: the target type is fixed
    // to the user and is no setting of this ability.
    EXPECT_EQ(errorOf([&] {
                  HexAbilityLibrary().defineAbility("it",
                                                    {{"TYPE", "MULTI_TARGET_ATTACK"}, {"TARGET_TYPE", "TARGET_SELF"}});
              }),
              "ability \"it\": unknown property \"TARGET_TYPE\"");
}

} // namespace
