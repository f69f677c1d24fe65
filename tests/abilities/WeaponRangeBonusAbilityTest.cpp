/*
 * Checks a passive ability that lengthens its owner's attack range while the wielded weapon is of
 * a type on an item list. The fixture gives one archer a four-slot inventory with a bow and a
 * sword. Tests then grant the ability, move the bow or change the active slot, and drain the event
 * queue before looking, because the bonus follows events. The bonus is a stat effect kept on the
 * archer under the ability's id, so its presence is read from the archer's effects.
 */
#include "abilities/WeaponRangeBonusAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "graphics/SpriteManager.h"
#include "items/HexItemListLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using C = HexCreature;

constexpr uint64_t ARCHER = 2801;

class WeaponRangeBonusAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        archer = addCaster(ARCHER, HexCoord(4, 4, 1));
        // Two hand slots, where weapons are wielded, and two carrying slots.
        auto pack = std::make_unique<HexContainer>(4, &world);
        pack->setSlotType(0, HexContainer::HAND_SLOT);
        pack->setSlotType(1, HexContainer::HAND_SLOT);
        pack->setCreatureOwner(ARCHER);
        inventory = pack->getId();
        containers->addContainer(std::move(pack));
        // The inventory id goes into both property layers, so base and effective reads agree on
        // the container.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            archer->setProperty(C::INVENTORY_ID, static_cast<int32_t>(inventory), layer);
        }
        // Announced again, so the inventory tracker learns the inventory.
        EventHandler::addEvent(HexEvent::makeCreatureCreatedEvent(ARCHER));
        // The bow starts in carrying slot 2 and the sword in hand slot 1. Hand slot 0 stays empty
        // until a test moves the bow there.
        bow = makeIn("wooden_bow", inventory, 2);
        makeIn("iron_sword", inventory, 1);
        drain();
        bows = HexItemListLibrary::getInstance()->addItemList({item_world::itemType("wooden_bow")});
    }
    // Adds the ability to the world first, then links it to the archer by id. The tests find 33
    // again as the effect's icon and the last argument, 2, as its value.
    WeaponRangeBonusAbility* grant(uint64_t listId) {
        auto* ability = static_cast<WeaponRangeBonusAbility*>(addAbility(std::make_unique<WeaponRangeBonusAbility>(
            &world, 1, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, 33, 0, listId, 2)));
        archer->addAbility(ability->getId());
        drain();
        return ability;
    }
    void wield(int32_t slot) {
        EventHandler::addEvent(HexEvent::makeActiveWeaponRequestEvent(ARCHER, slot));
        drain();
    }
    // Empties the bow's present slot before adding it elsewhere, so the inventory does not hold it
    // twice. The bow's own slot number is the source, so it is read before the move.
    void moveBow(int32_t slot) {
        container(inventory)->setItemOnSlot(bow->getPosSlotNum(), 0);
        mover->addItemToContainer(bow->getId(), inventory, slot);
        drain();
    }
    bool hasBonus(const HexAbility* ability) { return archer->getEffects().count(ability->getId()) != 0; }

    HexCreature* archer = nullptr;
    uint64_t inventory = 0;
    HexItem* bow = nullptr;
    uint64_t bows = 0;
};

TEST_F(WeaponRangeBonusAbilityTest, DefinitionKeysAndPassiveDefaults) {
    const Definition bare("    TYPE: WEAPON_RANGE_BONUS\n");
    ASSERT_EQ(bare.error, "");
    auto ability = bare.make<WeaponRangeBonusAbility>(&world);
    EXPECT_EQ(ability->getItemListId(), 0u);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(ability->getDelayGroup(), HexAbility::NO_GROUP);
    EXPECT_EQ(ability->getCooldown(), 0u);
    // A list name that nothing defines gives id 0 and does not fail the definition; the keys after
    // it are still read.
    const Definition named("    TYPE: WEAPON_RANGE_BONUS\n    ITEM_LIST: no_such_list\n    RANGE_BONUS: 3\n"
                           "    STATUS_ICON: wooden_bow.png\n");
    ability = named.make<WeaponRangeBonusAbility>(&world);
    EXPECT_EQ(ability->getItemListId(), 0u);
    EXPECT_EQ(ability->getRangeBonus(), 3);
    EXPECT_EQ(ability->getStatusIconId(), SpriteManager::getInstance()->getImageId("wooden_bow.png"));
    EXPECT_EQ(ability->canExecute(ARCHER, {}, HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
}

TEST_F(WeaponRangeBonusAbilityTest, BonusFollowsTheActiveWeapon) {
    WeaponRangeBonusAbility* ability = grant(bows);
    EXPECT_EQ(ability->getOwner(), ARCHER);
    EXPECT_FALSE(hasBonus(ability)); // the bow is carried, not wielded
    moveBow(0);
    wield(0);
    ASSERT_EQ(archer->getProperty(C::ACTIVE_WEAPON_SLOT, EFFECTIVE), 0);
    ASSERT_TRUE(hasBonus(ability));
    const C::StatEffect bonus = archer->getEffects().at(ability->getId());
    EXPECT_EQ(bonus.type, C::STAT_DELTA);
    EXPECT_EQ(bonus.property, C::ATTACK_RANGE);
    EXPECT_EQ(bonus.value, 2);
    EXPECT_EQ(bonus.iconId, 33u);
    // The range is taken with the bonus already in it, so a second bonus would show as range + 2.
    const int32_t range = archer->getProperty(C::ATTACK_RANGE, EFFECTIVE);
    ability->updateBonus(); // added once only
    EXPECT_EQ(archer->getProperty(C::ATTACK_RANGE, EFFECTIVE), range);
    wield(1); // the sword
    EXPECT_FALSE(hasBonus(ability));
    wield(0);
    EXPECT_TRUE(hasBonus(ability));
    // The bow leaves the hand: the bonus goes.
    moveBow(3);
    EXPECT_FALSE(hasBonus(ability));
    moveBow(0);
    wield(0);
    ASSERT_TRUE(hasBonus(ability));
    // The bow is still in hand here, so only the removal can end the bonus. The ability object
    // outlives it and reports owner 0.
    archer->removeAbility(ability->getId());
    drain();
    EXPECT_FALSE(hasBonus(ability));
    EXPECT_EQ(ability->getOwner(), 0u);
}

TEST_F(WeaponRangeBonusAbilityTest, AListThatNamesNothingNeverGivesTheBonus) {
    // The same steps give the bonus with a real list, so list id 0 is the only difference.
    WeaponRangeBonusAbility* ability = grant(0);
    moveBow(0);
    wield(0);
    EXPECT_FALSE(hasBonus(ability));
}

} // namespace
