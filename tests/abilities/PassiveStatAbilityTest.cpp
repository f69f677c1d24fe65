/*
 * Checks that a PassiveStatAbility puts one stat effect on the creature that has it, keyed by the
 * ability's id, and takes it off again when the creature loses the ability or the ability is
 * destroyed. Gains and losses reach the ability as queued events, so each is drained before the
 * effects are read.
 */
#include "abilities/PassiveStatAbility.h"

#include "../FlatWorldFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace flat_world;
using C = HexCreature;

constexpr uint64_t HOLDER = 2501;
constexpr uint64_t STRANGER = 2502;

class PassiveStatAbilityTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        holder = addCreature(HOLDER, HexCoord(4, 4, 1));
        stranger = addCreature(STRANGER, HexCoord(6, 6, 1));
        auto made = std::make_unique<PassiveStatAbility>(&world, 1, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0,
                                                         77, 0, C::MAX_HEALTH, C::STAT_DELTA, 5);
        // The world takes over ownership on the next line; this plain pointer is valid only as
        // long as the world keeps the ability.
        ability = made.get();
        world.addAbility(std::move(made));
    }
    static bool carries(const HexCreature* creature, uint64_t sourceId) {
        return creature->getEffects().count(sourceId) != 0;
    }

    HexCreature* holder = nullptr;
    HexCreature* stranger = nullptr;
    PassiveStatAbility* ability = nullptr;
};

TEST_F(PassiveStatAbilityTest, TheHolderCarriesOneEffectWhileItHasTheAbility) {
    holder->addAbility(ability->getId());
    drain();
    ASSERT_TRUE(carries(holder, ability->getId()));
    // Refers to the entry inside the creature's effects, so it must not be read after the ability
    // is removed below.
    const C::StatEffect& effect = holder->getEffects().at(ability->getId());
    EXPECT_EQ(effect.type, C::STAT_DELTA);
    EXPECT_EQ(effect.property, C::MAX_HEALTH);
    EXPECT_EQ(effect.value, 5);
    EXPECT_EQ(effect.iconId, 77u);
    EXPECT_EQ(ability->getOwnerId(), HOLDER);

    // Updates about a creature without the ability change nothing.
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(STRANGER, ability->getId()));
    // The update names a creature that lacks the ability; neither the effect nor the owner may
    // move to it.
    drain();
    EXPECT_FALSE(carries(stranger, ability->getId()));
    EXPECT_EQ(ability->getOwnerId(), HOLDER);

    holder->removeAbility(ability->getId());
    drain();
    EXPECT_FALSE(carries(holder, ability->getId()));
    EXPECT_EQ(ability->getOwnerId(), 0u);

    // A use is always refused as passive.
    EXPECT_EQ(ability->canExecute(HOLDER, HexCoord(), HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
}

TEST_F(PassiveStatAbilityTest, DestroyingAnOwnedAbilityTakesItsEffectAlong) {
    holder->addAbility(ability->getId());
    drain();
    ASSERT_TRUE(carries(holder, ability->getId()));
    // Copied first, because the next line destroys the object that ability points to.
    const uint64_t id = ability->getId();
    // Adding another ability under the same id replaces the passive one, which destroys it while
    // it still has an owner.
    world.addAbility(std::make_unique<HexAbility>(&world, 0, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, id));
    drain();
    EXPECT_FALSE(carries(holder, id));
    // The clean-up must reach the real holder and leave no trace on the shared invalid creature.
    EXPECT_FALSE(carries(C::getInvalidCreature(), id));
}

} // namespace
