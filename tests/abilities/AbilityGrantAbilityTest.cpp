/*
 * Checks how a gift ability hands other abilities to the creature that receives it, and how its
 * grants are read from definition text. The first test adds the gift, drains the queue so that the
 * grant takes place, then reads the creature's ability list. The second makes a gift from loaded
 * definitions and compares its pairs of type and chance.
 */
#include "abilities/AbilityGrantAbility.h"

#include "AbilityWorldFixture.h"
#include "SkillDefinitions.h"
#include "abilities/JumpAbility.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ability_world;
using C = HexCreature;

constexpr uint64_t HEIR = 2641;
constexpr uint64_t SECOND_HEIR = 2642;

class AbilityGrantAbilityTest : public AbilityWorldTest {
protected:
    static uint64_t shippedType(const std::string& name) {
        const uint64_t id = HexAbilityLibrary::getInstance()->getAbilityId(name);
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    // The types of the creature's abilities, ascending.
    std::vector<uint64_t> typesOf(const HexCreature* creature) {
        std::vector<uint64_t> types;
        for (uint64_t id : creature->getAbilities()) types.push_back(world.getAbility(id)->getTypeId());
        // Sorting frees the comparison from the order of granting; duplicates stay, so a type
        // granted twice would show up twice.
        std::sort(types.begin(), types.end());
        return types;
    }
};

TEST_F(AbilityGrantAbilityTest, GrantsOnceByChanceThenLeavesTheCreature) {
    HexCreature* heir = addCaster(HEIR, HexCoord(8, 8, 1));
    const uint64_t jump = shippedType("jump");
    const uint64_t phase = shippedType("phase_step");
    auto* gift = static_cast<AbilityGrantAbility*>(addAbility(std::make_unique<AbilityGrantAbility>(
        &world, 1, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, 0,
        AbilityGrantAbility::Grants{{jump, 1.0f}, {phase, 0.0f}})));
    // The world owns the gift, so the plain pointer is good only while the world keeps it. The id
    // is copied because the last check runs after the gift has gone.
    const uint64_t giftId = gift->getId();

    heir->addAbility(giftId);
    drain();
    EXPECT_FALSE(heir->isAbility(giftId)) << "the gift is gone after the same event handling";
    EXPECT_EQ(typesOf(heir), std::vector<uint64_t>{jump}) << "a chance of 1 grants, a chance of 0 never";
    EXPECT_NE(dynamic_cast<JumpAbility*>(world.getAbility(heir->getAbilities().at(0))), nullptr);
    EXPECT_EQ(gift->getGrantedCreatureId(), HEIR);
    EXPECT_EQ(gift->canExecute(HEIR, HexCoord(), HexFace::FACE_TOP, 0), HexAbility::ABILITY_PASSIVE);

    // Given again, to the same creature or another, it grants nothing more.
    HexCreature* second = addCaster(SECOND_HEIR, HexCoord(9, 9, 1));
    heir->addAbility(giftId);
    second->addAbility(giftId);
    drain();
    // Only jumps are counted, since the heir's list may hold the gift itself again.
    EXPECT_EQ(std::count_if(heir->getAbilities().begin(), heir->getAbilities().end(),
                            [&](uint64_t id) { return world.getAbility(id)->getTypeId() == jump; }),
              1);
    EXPECT_TRUE(second->getAbilities() == std::vector<uint64_t>{giftId}) << "it stays, but grants nothing";

    // The world lets the gift go a while later.
    runUntil(now() + 1001);
    // The lookup is dereferenced directly: an id the world has let go is expected to give an
    // object of type 0, not null.
    EXPECT_EQ(world.getAbility(giftId)->getTypeId(), 0u);
}

TEST_F(AbilityGrantAbilityTest, NamesResolveWhenTheGiftIsMade) {
    // The gift is read before the types it names; the same name twice keeps
    // the second chance, and unknown names meet at type 0, where the later
    // name's chance holds.
    skill_definitions::Definitions loaded("gift\n{\nTYPE: ABILITY_GRANT\nABILITY: hop , 0.25\nABILITY: hop, 0.75\n"
                                          "ABILITY: ghost, 0.5\nABILITY: zombie, 0.125\n}\n"
                                          "hop\n{\nTYPE: JUMP\n}\n");
    ASSERT_EQ(loaded.error, "");
    const auto gift = loaded.make("gift");
    // Four ABILITY lines become two entries: hop goes from 0.25 to 0.75, and type 0 from 0.5 to
    // 0.125. These chances are exact in binary, so plain equality works.
    EXPECT_EQ(dynamic_cast<AbilityGrantAbility&>(*gift).getGrants(),
              (AbilityGrantAbility::Grants{{0, 0.125f}, {loaded.library.getAbilityId("hop"), 0.75f}}));
    EXPECT_EQ(gift->getTargetType(), HexAbility::TARGET_NONE);
}

} // namespace
