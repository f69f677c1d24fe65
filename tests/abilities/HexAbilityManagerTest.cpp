/*
 * Sends ability use requests through the event queue of a flat test world and checks what comes
 * back: use events, refusal messages, spent mana and cooldowns. A typical test gives a creature an
 * ability, then starts its recorders, makes requests and compares what the recorders took.
 * Recorders start after the preparation so that its events don't count, and each take() returns
 * only what arrived since the one before. The last tests cover requests made on behalf of others,
 * uses without a user, and how a client takes over the server's use tick.
 */
#include "abilities/HexAbilityManager.h"

#include "AbilityWorldFixture.h"
#include "abilities/PassiveStatAbility.h"
#include "client/HexAbilityClientManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using flat_world::EventRecorder;
using flat_world::Recorded;

constexpr uint64_t CASTER = 2201;
constexpr uint64_t OTHER = 2202;

class HexAbilityManagerTest : public AbilityWorldTest {
protected:
    // The base set-up comes first, since both creatures are added to the world it prepares. They
    // stand well apart and start with 10 blue mana each.
    void SetUp() override {
        AbilityWorldTest::SetUp();
        caster = addCaster(CASTER, HexCoord(8, 8, 1));
        other = addCaster(OTHER, HexCoord(3, 3, 1));
        // Past the first cooldown of fresh abilities, which counts from tick 0.
        runTick(START_TICK + 2000);
    }
    // An ability of the shipped type given to the creature as its own.
    HexAbility* give(HexCreature* creature, const std::string& name) {
        HexAbility* ability = makeAbility(name);
        creature->addAbility(ability->getId());
        // Delivers whatever the new ability posted, so a recorder started afterwards sees only the
        // test's own events.
        drain();
        return ability;
    }

    HexCreature* caster = nullptr;
    HexCreature* other = nullptr;
};

TEST_F(HexAbilityManagerTest, OnlyAServerWorldHasAManager) {
    HexWorld client(8, false, "", 0, nullptr);
    client.initializeWithoutEvents(FLAT_TERRAIN);
    bool found = false;
    // The flag stays false both when no slot has this name and when the slot exists but is empty;
    // either way the client has no manager.
    for (const HexWorld::ManagerSlot& slot : client.getManagerSlots()) {
        if (slot.className == "HexAbilityManager") found = slot.filled;
    }
    EXPECT_FALSE(found);
}

TEST_F(HexAbilityManagerTest, AnOwnAbilityIsExecutedAndStartsItsGroupOnTheCreature) {
    HexAbility* heal = give(caster, "minor_heal"); // ALL_GROUPS, cooldown 1000, 5 blue mana
    EventRecorder uses({E::ABILITY_USE_EVENT});
    requestUse(CASTER, heal->getId());
    ASSERT_EQ(uses.take().size(), 1u);
    // 10 blue mana at the start less the cost of 5.
    EXPECT_EQ(value(caster, C::CURRENT_BLUE_MANA), 5);
    EXPECT_TRUE(caster->isAbilityGroupOnCooldown(HexAbility::ALL_GROUPS));
    // No potion was used: a use in ALL_GROUPS puts the other groups on cooldown too, which the
    // next test relies on.
    EXPECT_TRUE(caster->isAbilityGroupOnCooldown(HexAbility::POTION_GROUP));
}

TEST_F(HexAbilityManagerTest, RefusalsNameTheirReasonInTheRefusalColour) {
    HexAbility* heal = give(caster, "minor_heal");
    HexAbility* wind = give(caster, "second_wind");                 // NO_GROUP
    HexItem* potion = makeOn("healing_draught", HexCoord(9, 8, 1)); // next to the caster
    HexItem* farPotion = makeOn("healing_draught", HexCoord(13, 8, 1));
    const uint64_t potionAbility = potion->getAbilities().at(0);
    // With inventory use switched off, a potion merely lying nearby is refused as not equipped. It
    // is switched on again below so that the later requests get past this check and meet the
    // cooldown.
    world.getAbility(potionAbility)->setUseableFromInventory(false);
    // The passive ability has no named type. The library creates the type on the spot, and the
    // result goes straight into makeAbility as the type to instantiate.
    HexAbility* passive = addAbility(HexAbilityLibrary::getInstance()->makeAbility(
        &world, HexAbilityLibrary::getInstance()->createImplicitPassiveStatAbility(C::VALID, C::STAT_DELTA, 0), 0));
    caster->addAbility(passive->getId());
    drain();

    InfoMessages messages;
    EventRecorder uses({E::ABILITY_USE_EVENT});
    requestUse(CASTER, potionAbility);
    requestUse(CASTER, farPotion->getAbilities().at(0));
    requestUse(CASTER, passive->getId());
    // Messages come in the order of the requests. The near potion is one column away and the far
    // one five, which is out of reach.
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(CASTER, "healing_draught is not equipped"),
                                                     refusal(CASTER, "You can't reach there"),
                                                     refusal(CASTER, "This ability is passive")}));

    // An ALL_GROUPS use blocks the potion group until its cooldown ends.
    const uint32_t healed = now();
    requestUse(CASTER, heal->getId());
    world.getAbility(potionAbility)->setUseableFromInventory(true);
    // With a cooldown of 1000 the potion is still blocked 999 ticks after the heal and free at
    // exactly 1000. The tick is read before the heal is requested, so both numbers count from the
    // use itself.
    runTick(healed + 999);
    requestUse(CASTER, potionAbility);
    EXPECT_EQ(messages.take(), std::vector<Message>{refusal(CASTER, "healing_draught is still on cooldown")});
    requestUse(CASTER, wind->getId()); // no group: not blocked
    EXPECT_TRUE(messages.take().empty());
    runTick(healed + 1000);
    requestUse(CASTER, potionAbility);
    EXPECT_TRUE(messages.take().empty());
    ASSERT_EQ(uses.take().size(), 3u) << "the heal, the second wind and the potion";

    // Dead creatures are told so first, for their own abilities and items alike.
    caster->kill();
    drain();
    requestUse(CASTER, wind->getId());
    // This potion is out of reach as well, so being told of the death shows that the death check
    // runs before the reach check.
    requestUse(CASTER, farPotion->getAbilities().at(0));
    EXPECT_EQ(messages.take(),
              (std::vector<Message>{refusal(CASTER, "You are dead"), refusal(CASTER, "You are dead")}));
    EXPECT_TRUE(uses.take().empty());
}

TEST_F(HexAbilityManagerTest, HostileRequestsChangeNothing) {
    HexAbility* heal = give(caster, "minor_heal");
    HexAbility* foreign = give(other, "minor_heal");
    // Builds a request without posting it, so the permission checks can be asked directly and the
    // manager never sees it.
    const auto use = [](uint64_t creatureId, uint64_t abilityId) {
        return E::makeAbilityUseRequestEvent(creatureId, abilityId, HexCoord(), HexFace::Face(6), 0);
    };

    // The network lets a peer speak for its own creature only.
    EXPECT_TRUE(HexAbilityManager::mayPeerRequestAbilityUse(*use(CASTER, heal->getId()), CASTER));
    // The ability does belong to OTHER, so the request is consistent in itself; it is refused
    // because the peer plays CASTER.
    EXPECT_FALSE(HexAbilityManager::mayPeerRequestAbilityUse(*use(OTHER, foreign->getId()), CASTER));
    EXPECT_FALSE(HexAbilityManager::mayPeerRequestAbilityUse(*use(CASTER, heal->getId()), 0));
    // The creature id matches the peer, so only the values left out, such as the ability id, can
    // be the reason for the refusal.
    auto shortRequest = std::make_unique<HexEvent>(E::ABILITY_USE_REQUEST_EVENT);
    shortRequest->addValue<uint64_t>(E::CREATURE_ID, CASTER);
    EXPECT_FALSE(HexAbilityManager::mayPeerRequestAbilityUse(*shortRequest, CASTER));
    // A self-use request names no creature that could be matched with the peer, so it is refused
    // even for the caster's own ability.
    EXPECT_FALSE(HexAbilityManager::mayPeerRequestAbilitySelfUse(
        *E::makeAbilitySelfUseRequestEvent(heal->getId(), HexCoord(), HexFace::Face(6), 0), CASTER));

    // Whatever reaches the manager: another's ability, an unknown one.
    InfoMessages messages;
    EventRecorder changes({E::ABILITY_USE_EVENT, E::MANA_USE_EVENT, E::CREATURE_UPDATE_PROPERTY_EVENT});
    requestUse(CASTER, foreign->getId());
    requestUse(CASTER, 987654321);
    // An ability of another creature and an id that does not exist get the same answer, the one
    // also used for distance.
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(CASTER, "You can't reach there"),
                                                     refusal(CASTER, "You can't reach there")}));
    EXPECT_TRUE(changes.take().empty());
    EXPECT_EQ(value(other, C::CURRENT_BLUE_MANA), 10);
    // A last use tick of 0 is the value of an ability that has not been used yet.
    EXPECT_EQ(foreign->getLastUseTick(), 0u);
}

TEST_F(HexAbilityManagerTest, ASelfUseRunsWithoutAUserAndTheClientCopiesUseTicks) {
    HexItem* potion = makeOn("healing_draught", HexCoord(13, 13, 1));
    const uint64_t abilityId = potion->getAbilities().at(0);
    EventRecorder uses({E::ABILITY_USE_EVENT, E::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT});
    EventHandler::addEvent(E::makeAbilitySelfUseRequestEvent(abilityId, HexCoord(13, 13, 1), HexFace::Face(6), 0));
    drain();
    const std::vector<Recorded> recorded = uses.take();
    ASSERT_EQ(recorded.size(), 2u);
    // The item asks to be consumed while its effect runs, and the use is announced after that, so
    // the use event is the second one. Its creature id is 0 because nobody used the potion.
    EXPECT_EQ(recorded[0].type, E::CONSUME_ITEM_FROM_ABILITY_REQUEST_EVENT);
    EXPECT_EQ(recorded[1].event->getValue<uint64_t>(E::CREATURE_ID), 0u);

    // A client copies the server's use tick into its own copy of the
    // ability, only for a creature that lists it.
    HexAbility* heal = give(caster, "minor_heal");
    requestUse(CASTER, heal->getId());
    // Server and client share one world here, so the same ability object plays both copies. The
    // server's values must be read before the tick is reset below.
    const uint32_t serverRemaining = heal->getRemainingCooldown();
    ASSERT_GT(serverRemaining, 0u);
    const uint32_t usedAt = heal->getLastUseTick();
    heal->setLastUseTick(0); // as the client's copy starts
    {
        // The scope keeps the client manager alive until the drain has delivered all three events,
        // and ends it before the results are checked.
        HexAbilityClientManager client(&world);
        EventHandler::addEvent(E::makeAbilityUseEvent(CASTER, heal->getId(), usedAt));
        // OTHER does not list the ability and 0 is no creature. Both events come after the valid
        // one and carry other ticks, so accepting either would overwrite usedAt and show up below.
        EventHandler::addEvent(E::makeAbilityUseEvent(OTHER, heal->getId(), usedAt + 7));
        EventHandler::addEvent(E::makeAbilityUseEvent(0, heal->getId(), usedAt + 9));
        drain();
    }
    EXPECT_EQ(heal->getLastUseTick(), usedAt);
    EXPECT_EQ(heal->getRemainingCooldown(), serverRemaining);
}

} // namespace
