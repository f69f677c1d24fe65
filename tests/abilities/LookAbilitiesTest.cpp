// The two kinds that change how a creature looks: the illusion, which a user
// casts on another creature to look like it for a while at a mana price that
// grows with the creature's size, and the passive sprite override.
#include "AbilityWorldFixture.h"
#include "abilities/CreatureIllusionAbility.h"
#include "abilities/SpriteOverrideAbility.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "graphics/CustomizedSpriteHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ability_world;
using flat_world::EventRecorder;
using A = HexAbility;
using C = HexCreature;

constexpr uint64_t USER = 2801;
constexpr uint64_t LOOK = 2802;
constexpr uint64_t OTHER_LOOK = 2803;
constexpr uint64_t STATUS_ICON = 77;

// Places the user and a creature to look at two steps apart. Their sprite ids all differ, 500 for
// the user and 601 and 602 for the other, so an id read back from the user tells whose look it
// wears.
class LookAbilitiesTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        user = addCaster(USER, HexCoord(4, 4, 1));
        setBoth(user, C::GRAPHICS_ID, 500);
        looked = addCaster(LOOK, HexCoord(6, 4, 1));
        setBoth(looked, C::GRAPHICS_ID, 601);
        setBoth(looked, C::EXTRA_GRAPHICS_ID, 602);
        drain();
    }
    static void setBoth(HexCreature* creature, C::Property property, int32_t value) {
        creature->setProperty(property, value, C::BASE_PROPERTIES);
        creature->setProperty(property, value, EFFECTIVE);
    }
    // A creature of the given size: health plus stamina plus every mana above 10.
    void setSize(HexCreature* creature, int32_t health) {
        setBoth(creature, C::MAX_HEALTH, health);
        setBoth(creature, C::MAX_STAMINA, 0);
        for (ManaColor color : {BLUE, RED, BROWN, WHITE, BLACK}) {
            // A maximum of 12 is 2 above the 10 that does not count, so the five colours add 10 to
            // the size: health 20 gives 30, health 21 gives 31.
            setBoth(creature, C::getManaTickingProperties(color).max, 12);
        }
    }
    // The world takes over the ability and the user gets its id. The raw pointer is fetched before
    // std::move, because the unique_ptr is empty afterwards. The factor is the extra mana per
    // point of the target's size.
    CreatureIllusionAbility* illusion(uint32_t duration, double factor, uint64_t statusIcon = STATUS_ICON) {
        auto made = std::make_unique<CreatureIllusionAbility>(&world, 1, A::TARGET_CREATURE, A::ALL_GROUPS, 0,
                                                              statusIcon, 0, 3, duration, factor);
        auto* raw = made.get();
        world.addAbility(std::move(made));
        user->addAbility(raw->getId());
        drain();
        return raw;
    }
    static bool carries(const HexCreature* creature, uint64_t sourceId) {
        return creature->getEffects().count(sourceId) != 0;
    }

    HexCreature* user = nullptr;
    HexCreature* looked = nullptr;
};

// Follows the price from the target's size to the split: size times factor, rounded, is divided
// evenly over the colours that have an own cost. In ManaCosts blue stands at index 0 and white at
// index 3, so the other three entries stay 0.
TEST_F(LookAbilitiesTest, TheExtraManaGrowsWithTheTargetAndIsSplitOverThePayingColours) {
    CreatureIllusionAbility* mimic = illusion(100, 0.5);
    EXPECT_EQ(mimic->getVariableManaCostSplit(LOOK), (A::ManaCosts{})) << "no mana cost, no extra";
    mimic->setManaCost(BLUE, 1);
    mimic->setManaCost(WHITE, 1);
    // Both costs are set by now, so the empty split comes from the target id 0, which names no
    // creature.
    EXPECT_EQ(mimic->getVariableManaCostSplit(0), (A::ManaCosts{}));
    setSize(looked, 21); // 21 + 0 + 5 x 2 = 31; 15.5 rounds to 16
    EXPECT_EQ(mimic->getVariableManaCostSplit(LOOK), (A::ManaCosts{8, 0, 0, 8, 0}));
    setSize(looked, 23); // 33: 16.5 rounds to 17, the first paying colour takes the odd one
    // Blue 9 with the own cost of 1 comes to exactly the user's 10, so the refusal below is due to
    // white alone.
    EXPECT_EQ(mimic->getVariableManaCostSplit(LOOK), (A::ManaCosts{9, 0, 0, 8, 0}));

    // The user has 10 blue and no white mana: white 8 + 1 is short.
    EXPECT_EQ(mimic->checkTargetConditions(USER, HexCoord(), HexFace::FACE_TOP, LOOK), A::NOT_ENOUGH_MANA);
    // Far beyond the range, reach is named before any mana.
    looked->setPos(HexCoord(12, 4, 1));
    drain();
    // The mana is as short as before: white would still need 9 and there is none. Getting
    // CANNOT_REACH instead of NOT_ENOUGH_MANA therefore shows which check comes first.
    EXPECT_EQ(mimic->checkTargetConditions(USER, HexCoord(), HexFace::FACE_TOP, LOOK), A::CANNOT_REACH);
}

TEST_F(LookAbilitiesTest, AnIllusionGivesTheTargetsLookForItsDurationAndTakesTheExtraMana) {
    CreatureIllusionAbility* mimic = illusion(100, 0.1);
    mimic->setManaCost(BLUE, 1);
    mimic->setManaCost(RED, 1);
    setSize(looked, 20); // 30 x 0.1 = 3: 2 blue, 1 red
    EventRecorder manaUse({HexEvent::MANA_USE_EVENT});
    mimic->execute(USER, HexCoord(), HexFace::FACE_TOP, LOOK);
    drain();
    // The 3 extra mana go 2 to blue and 1 to red, as blue comes first. The own cost of 1 is taken
    // on top in each colour, which leaves 7 and 8.
    EXPECT_EQ(value(user, C::CURRENT_BLUE_MANA), 10 - 1 - 2);
    EXPECT_EQ(value(user, C::CURRENT_RED_MANA), 10 - 1 - 1);
    EXPECT_EQ(manaUse.take().size(), 4u) << "the own costs and the extra, per colour";

    EXPECT_EQ(value(user, C::GRAPHICS_ID), 601);
    EXPECT_EQ(value(user, C::EXTRA_GRAPHICS_ID), 602);
    ASSERT_TRUE(carries(user, mimic->getId()));
    const C::StatEffect mark = user->getEffects().at(mimic->getId());
    EXPECT_EQ(mark.type, C::STAT_ICON);
    EXPECT_EQ(mark.iconId, STATUS_ICON);
    EXPECT_EQ(mark.startTick, START_TICK);
    EXPECT_EQ(mark.endTick, START_TICK + 100);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(mimic->getId()),
              "You are disguised as another creature.");

    // Used again on another creature half-way: the new look, and the time starts over.
    HexCreature* other = addCaster(OTHER_LOOK, HexCoord(4, 6, 1));
    // Just the main sprite is set here. The extra sprite of 0 must be taken over too, or the user
    // would keep the 602 of its first disguise.
    setBoth(other, C::GRAPHICS_ID, 701);
    setSize(other, 20);
    runUntil(START_TICK + 50);
    mimic->execute(USER, HexCoord(), HexFace::FACE_TOP, OTHER_LOOK);
    drain();
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 701);
    EXPECT_EQ(value(user, C::EXTRA_GRAPHICS_ID), 0);
    // Tick 149 lies well past the first end at 100, so the end of the first use must not cut the
    // second short. The new end is 50 + 100 = 150.
    runUntil(START_TICK + 149);
    EXPECT_TRUE(mimic->isDisguiseActive());
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 701);
    runTick(START_TICK + 150);
    EXPECT_FALSE(mimic->isDisguiseActive());
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 500);
    EXPECT_FALSE(carries(user, mimic->getId()));
    EXPECT_FALSE(carries(user, mimic->getEffects().getGraphicsSourceId()));
}

TEST_F(LookAbilitiesTest, AnIllusionOfNoDurationEndsAtOnceAndOneWhoseAbilityIsLostEndsThen) {
    // With duration 0 the look is put on and taken off within one drain. The factor 0 asks for no
    // extra mana in either half of this test.
    CreatureIllusionAbility* instant = illusion(0, 0);
    instant->execute(USER, HexCoord(), HexFace::FACE_TOP, LOOK);
    drain();
    EXPECT_FALSE(instant->isDisguiseActive());
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 500);
    EXPECT_FALSE(carries(user, instant->getEffects().getGraphicsSourceId()));
    EXPECT_FALSE(carries(user, instant->getId()));

    CreatureIllusionAbility* lasting = illusion(1000, 0, 0);
    lasting->execute(USER, HexCoord(), HexFace::FACE_TOP, LOOK);
    drain();
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 601);
    EXPECT_FALSE(carries(user, lasting->getId())) << "no status mark without a status icon";
    user->removeAbility(lasting->getId());
    drain();
    EXPECT_FALSE(lasting->isDisguiseActive());
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 500);
    runUntil(START_TICK + 1001); // the cancelled end changes nothing
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 500);
}

TEST_F(LookAbilitiesTest, ASpriteOverrideDressesItsHolderInItsOwnColoursWhileItHasTheAbility) {
    CustomizedSpriteHandler* sprites = world.getCustomizedSpriteHandler();
    ASSERT_NE(sprites, nullptr);
    const std::vector<Color> colours = {Color{1, 2, 3, 255}, Color{4, 5, 6, 255}};
    // Gives the creature a recoloured sprite: the handler turns base 900 and the two colours into
    // one graphics id, from which both can be looked up again. The property holds an int32_t,
    // hence the casts.
    setBoth(looked, C::GRAPHICS_ID, static_cast<int32_t>(sprites->getCustomGraphicsId(900, colours)));

    auto made = std::make_unique<SpriteOverrideAbility>(&world, 1, A::TARGET_NONE, A::NO_GROUP, 0, 0, 300, 301,
                                                        STATUS_ICON, "Bony.");
    SpriteOverrideAbility* mask = made.get();
    world.addAbility(std::move(made));
    EXPECT_EQ(mask->checkTargetConditions(USER, HexCoord(), HexFace::FACE_TOP, 0), A::ABILITY_PASSIVE);

    // A creature whose own sprite is not recoloured gets the plain sprite.
    user->addAbility(mask->getId());
    drain();
    EXPECT_EQ(mask->getWearerId(), USER);
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 300);
    EXPECT_EQ(value(user, C::EXTRA_GRAPHICS_ID), 301);
    ASSERT_TRUE(carries(user, mask->getId()));
    EXPECT_EQ(user->getEffects().at(mask->getId()).iconId, STATUS_ICON);
    // An end tick of 0 stands for no end: the override lasts as long as the ability is held.
    EXPECT_EQ(user->getEffects().at(mask->getId()).endTick, 0u);
    EXPECT_EQ(world.getStatusEffectDescriptionManager()->getDescription(mask->getId()), "Bony.");

    // Losing it gives the own look back; the next holder gets it in its colours.
    user->removeAbility(mask->getId());
    drain();
    EXPECT_EQ(value(user, C::GRAPHICS_ID), 500);
    // Status mark, sprite and extra sprite each sit under a source id of their own, so all three
    // must be gone.
    for (uint64_t source : {mask->getId(), mask->getEffects().getGraphicsSourceId(),
                            mask->getEffects().getExtraGraphicsSourceId()}) {
        EXPECT_FALSE(carries(user, source));
    }
    looked->addAbility(mask->getId());
    drain();
    // The worn id is a custom one made for the holder. Looking it up gives the override's sprite
    // 300 as the base and the colours the holder had on its own sprite 900.
    const auto worn = static_cast<uint64_t>(value(looked, C::GRAPHICS_ID));
    EXPECT_EQ(sprites->getCustomSpriteDefinition(worn).baseId, 300u);
    EXPECT_EQ(sprites->getCustomSpriteDefinition(worn).colors, colours);
    EXPECT_EQ(sprites->getCustomSpriteDefinition(static_cast<uint64_t>(value(looked, C::EXTRA_GRAPHICS_ID))).baseId,
              301u);
}

} // namespace
