/*
 * Checks that a melee hit on a turned back causes one extra damage request and an effect, and that
 * a backstab carried by an item counts only while that item is the active weapon. Tests set
 * positions and the victim's orientation, send a tracked hit through the event queue, and compare
 * the recorded events with the victim's remaining health. Abilities learn their owner from events,
 * so the queue is drained after an ability is given or taken and before the next hit. The last
 * test covers the definition text alone.
 */
#include "abilities/BackstabAbility.h"

#include "../ErrorText.h"
#include "TrackedAttackFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tracked_attack;

constexpr uint64_t BONUS_ROLL = 7520;

class BackstabAbilityTest : public TrackedAttackTest {
protected:
    void SetUp() override {
        TrackedAttackTest::SetUp();
        setRoll(BONUS_ROLL, "4");
    }
    // The test keeps ownership: the world is not handed the ability, and creatures and items
    // receive only its id. The returned pointer must therefore live as long as the hits that
    // should trigger it.
    std::unique_ptr<BackstabAbility> make() {
        return std::make_unique<BackstabAbility>(&world, 1, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, 0,
                                                 BONUS_ROLL, effect("backstab_flash"));
    }
    // A tracked melee hit of 5 from the attacker.
    static void hit(uint64_t attackerId = ATTACKER) {
        // Each hit takes a fresh track id, as a tracked weapon attack does. The bonus damage is
        // checked further down to carry track 0, which tells it apart from the hit that caused it.
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(
            attackerId, VICTIM, attackerId, 5, 1, 0, H::MEELE_ATTACK_TYPE, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, 0, 0,
            HexIdMaker::getInstance()->getUniqueId(H::TRACK_ID_CLASS), 0));
        drain();
    }
    void turnVictim(int32_t orientation) { setBoth(victim, C::ORIENTATION, orientation); }
    // Full health again, so each hit is measured alone.
    void heal() { setBoth(victim, C::CURRENT_HEALTH, 10); }
};

TEST_F(BackstabAbilityTest, OnlyAVictimFacingStraightAwayHasItsBackTurned) {
    struct Case {
        HexCoord attackerPos, victimPos;
        int32_t orientation;
        bool turned;
    };
    // The back is turned when the victim's orientation equals the direction from attacker to
    // victim. From (8, 8) to (9, 8) that direction is 1, so orientation 1 matches, while 4, three
    // of the six steps round, looks straight back at the attacker. From (8, 8) to (8, 10) it is 2.
    // In the same column there is no horizontal direction, so no orientation tried there matches.
    const Case cases[] = {
        {{8, 8, 1}, {9, 8, 1}, 1, true},   // the victim looks the way the blow comes from
        {{8, 8, 1}, {9, 8, 1}, 4, false},  // facing the attacker
        {{8, 8, 1}, {9, 8, 1}, 2, false},  // side on
        {{8, 8, 1}, {10, 8, 1}, 1, true},  // two columns away: only the sector counts
        {{8, 8, 1}, {8, 10, 1}, 2, true},
        {{8, 8, 1}, {8, 8, 3}, 0, false},  // same column, another height
        {{8, 8, 1}, {8, 8, 3}, 1, false},
    };
    for (const Case& c : cases) {
        world.setCreature(attacker, c.attackerPos);
        world.setCreature(victim, c.victimPos);
        turnVictim(c.orientation);
        EXPECT_EQ(BackstabAbility::isBackTurned(attacker, victim), c.turned)
            << c.victimPos.toStr() << " facing " << c.orientation;
    }
}

TEST_F(BackstabAbilityTest, AHitOnATurnedBackDealsTheBonusOnceAndPlaysTheEffect) {
    auto ability = make();
    attacker->addAbility(ability->getId());
    drain();
    ASSERT_EQ(ability->getOwnerId(), ATTACKER);
    EXPECT_EQ(ability->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
    // Recording starts after the ability has its owner, so the list holds only what the hits
    // cause.
    EventRecorder events({E::DIRECT_DAMAGE_REQUEST_EVENT, E::TRIGGER_EFFECT_EVENT, E::DAMAGE_EVENT});

    turnVictim(1);
    hit();
    std::vector<Recorded> recorded = events.take();
    // The victim starts with 10 health: 10 - 5 - 4 = 1.
    EXPECT_EQ(value(victim, C::CURRENT_HEALTH), 1) << "5 from the hit, 4 from the back";
    // The size is asserted first because the indexes below depend on it. Entry 0 is the hit's own
    // damage; the effect at 2 comes before the bonus damage at 3, so the bonus is requested
    // through the queue and not dealt on the spot.
    ASSERT_EQ(recorded.size(), 4u) << "hit, bonus request, effect, bonus damage - and no second backstab";
    const HexEvent& request = *recorded[1].event;
    EXPECT_EQ(recorded[1].type, E::DIRECT_DAMAGE_REQUEST_EVENT);
    EXPECT_EQ(request.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(request.getValue<uint64_t>(E::TARGET_ID), VICTIM);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_DAMAGE), 4);
    EXPECT_EQ(request.getValue<H::AttackSource>(E::ATTACK_SOURCE), H::ABILITY_ATTACK_SOURCE);
    EXPECT_TRUE(request.getValue<bool>(E::CAUSES_BLOOD));
    EXPECT_EQ(recorded[2].event->getValue<uint64_t>(E::EFFECT_ID), effect("backstab_flash"));
    EXPECT_EQ(recorded[2].event->getValue<uint64_t>(E::CREATURE_ID), VICTIM);
    EXPECT_EQ(recorded[3].event->getValue<uint64_t>(E::TRACK_ID), 0u);

    // A negative bonus is sent as 0 and deals nothing, but the effect plays.
    heal();
    setRoll(BONUS_ROLL, "-2");
    hit();
    recorded = events.take();
    EXPECT_EQ(value(victim, C::CURRENT_HEALTH), 5);
    // The three are the hit, the request for 0 and the effect; a request for 0 leads to no damage
    // event.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].event->getValue<int32_t>(E::ATTACK_DAMAGE), 0);
    EXPECT_EQ(recorded[2].type, E::TRIGGER_EFFECT_EVENT);

    // Facing the attacker: an ordinary hit.
    heal();
    turnVictim(4);
    hit();
    EXPECT_EQ(events.take().size(), 1u);

    // An update of another creature leaves the owner; losing the ability ends the backstabs.
    EventHandler::addEvent(E::makeAbilityUpdateEvent(VICTIM, ability->getId()));
    drain();
    EXPECT_EQ(ability->getOwnerId(), ATTACKER);
    attacker->removeAbility(ability->getId());
    drain();
    EXPECT_EQ(ability->getOwnerId(), 0u);
    heal();
    turnVictim(1);
    hit();
    EXPECT_EQ(events.take().size(), 1u);
    // Losing the owner must also release the subscription filtered on the attacker, or the ability
    // would go on hearing that creature's hits.
    EXPECT_EQ(filteredSubscriptions(E::DAMAGE_EVENT, E::CREATURE_ID, ATTACKER), 0u);
}

TEST_F(BackstabAbilityTest, OnAnItemItWorksOnlyFromTheActiveWeapon) {
    // A swordsman whose inventory has two hand slots, known from its creation.
    constexpr uint64_t SWORDSMAN = 2525;
    const uint64_t inventory = addContainer(2);
    for (int32_t slot : {0, 1}) container(inventory)->setSlotType(slot, HexContainer::HAND_SLOT);
    container(inventory)->setCreatureOwner(SWORDSMAN);
    // The array starts as zeros, so whatever the swordsman needs in order to live, fight and find
    // its inventory is set here, before it is constructed.
    C::Properties values{};
    values[C::VALID] = 1;
    values[C::ALIVE] = 1;
    values[C::CLEARANCE_HEIGHT] = 2;
    values[C::MAX_HEALTH] = 10;
    values[C::CURRENT_HEALTH] = 10;
    values[C::MAX_STAMINA] = 1000;
    values[C::CURRENT_STAMINA] = 1000;
    values[C::MAX_NUTRITION] = 100;
    values[C::CURRENT_NUTRITION] = 100;
    // The property is a 32-bit value, so the container id is narrowed and has to fit.
    values[C::INVENTORY_ID] = static_cast<int32_t>(inventory);
    for (const C::TickingProperties* group : {&C::health_properties, &C::nutrition_properties}) {
        values[group->tick] = static_cast<int32_t>(now());
    }
    world.addCreature(std::make_unique<HexCreature>(SWORDSMAN, values));
    HexCreature* swordsman = world.getCreature(SWORDSMAN);
    world.setCreature(swordsman, HexCoord(8, 9, 1));
    drain();

    // Two swords in the hands; the iron one, with the better roll, is the active weapon.
    auto onCopper = make();
    auto onIron = make();
    auto carry = [&](const char* type, BackstabAbility& ability, int32_t slot) {
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType(type), false);
        item->addAbility(ability.getId());
        // The id is read before the move, which leaves item empty.
        const uint64_t id = item->getId();
        world.addItem(std::move(item));
        EXPECT_TRUE(mover->addItemToContainer(id, inventory, slot));
        drain();
    };
    carry("copper_sword", *onCopper, 0);
    carry("iron_sword", *onIron, 1);
    // The test has not set this slot itself; it follows from the two swords placed in the hands,
    // so it is asserted before anything relies on it.
    ASSERT_EQ(value(swordsman, C::ACTIVE_WEAPON_SLOT), 1);
    ASSERT_EQ(onCopper->getOwnerId(), SWORDSMAN);
    // Both abilities belong to the swordsman, so ownership alone cannot tell them apart; the
    // active weapon check has to silence the copper one.
    ASSERT_EQ(onIron->getOwnerId(), SWORDSMAN);
    EXPECT_FALSE(onCopper->isOwningItemActiveWeapon());
    EXPECT_TRUE(onIron->isOwningItemActiveWeapon());

    // The victim at (9, 8) lies in direction 0 of (8, 9).
    turnVictim(0);
    EventRecorder requests({E::DIRECT_DAMAGE_REQUEST_EVENT});
    hit(SWORDSMAN);
    EXPECT_EQ(requests.take().size(), 1u) << "only the active weapon's backstab";

    // Without an active weapon an item's backstab never works; one on the creature always does.
    swordsman->setProperty(C::ACTIVE_WEAPON_SLOT, -1, EFFECTIVE);
    EXPECT_FALSE(onIron->isOwningItemActiveWeapon());
    // This ability is given to no item, and having no owning item is enough for the check to pass,
    // even with the weapon slot at -1.
    auto own = make();
    EXPECT_TRUE(own->isOwningItemActiveWeapon());
}

TEST_F(BackstabAbilityTest, DefinitionsNeedABonusRoll) {
    struct Case {
        HexFileLoader::Entries entries;
        std::string error;
    };
    const Case cases[] = {
        {{{"TYPE", "BACKSTAB"}, {"EFFECT", "backstab_flash"}}, "ability \"it\": missing BONUS_DAMAGE"},
        {{{"TYPE", "BACKSTAB"}, {"BONUS_DAMAGE", "1d4"}, {"TARGET_TYPE", "TARGET_SELF"}},
         "ability \"it\": unknown property \"TARGET_TYPE\""},
    };
    for (const Case& c : cases) {
        // Each case gets a library of its own, so a failed definition cannot affect the next one.
        EXPECT_EQ(errorOf([&] { HexAbilityLibrary().defineAbility("it", c.entries); }), c.error);
    }
    HexAbilityLibrary library;
    const uint64_t typeId = library.defineAbility("it", {{"TYPE", "BACKSTAB"}, {"BONUS_DAMAGE", "1d4"}});
    auto made = library.makeAbility(&world, typeId, 0);
    const auto& backstab = dynamic_cast<BackstabAbility&>(*made);
    EXPECT_EQ(backstab.getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(backstab.getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_EQ(backstab.getCooldown(), 0u);
    EXPECT_EQ(backstab.getEffectId(), 0u);
    // The roll belongs to the library that defined the type, so it is looked up there and not in
    // the world's roll manager. The at() call throws if the id was not registered, which fails the
    // test.
    EXPECT_EQ(backstab.getBonusDamageRollId(), library.getAbilityAttackRollId(typeId));
    EXPECT_EQ(library.getAbilityDiceRolls().at(backstab.getBonusDamageRollId()).serialize(), "1d4");
}

} // namespace
