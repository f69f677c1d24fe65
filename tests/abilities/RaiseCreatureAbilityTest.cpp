/*
 * Checks an ability that turns remains lying on the ground into a creature that follows the one
 * who used it. A use takes an item id, accepts it if its type is on the ability's item list and it
 * lies in range, erases it, draws a creature type by weight and creates that creature at or near
 * the place. Control is then recorded twice, in the master manager with the mana it blocks and in
 * the ability's own list, and the tests compare both. Creation is seen through events, so the
 * event queue has to be drained after a use.
 */
#include "abilities/RaiseCreatureAbility.h"

#include "CreatureControlFixture.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace creature_control;
using flat_world::EventRecorder;
using Raisable = RaiseCreatureAbility::RaisableCreature;

constexpr uint64_t RAISER = 3201;
const HexFace::Face TOP = HexFace::Face(6);

class RaiseCreatureAbilityTest : public CreatureControlTest {
protected:
    // The base set-up builds the world and must run before the raiser is added. A missing skeleton
    // type stops here, because type 0 would turn the tests below into the unknown type case.
    void SetUp() override {
        CreatureControlTest::SetUp();
        raiser = addCarrier(RAISER, HexCoord(5, 5, 1));
        skeleton = HexCreatureLibrary::getInstance()->getCreatureId("skeleton");
        ASSERT_NE(skeleton, 0u);
        corpses = HexItemListLibrary::getInstance()->addItemList({itemTypeId("skeleton_corpse")});
        nextTick();
    }
    // The world takes over the ability, and the returned pointer stays usable for as long as the
    // world keeps it. Each Raisable pairs a creature type with its weight in the draw.
    RaiseCreatureAbility* make(std::vector<Raisable> raisable, uint64_t itemList, int32_t range = 1,
                               uint64_t effect = 0) {
        auto ability = std::make_unique<RaiseCreatureAbility>(&world, 1, HexAbility::TARGET_ITEM,
                                                              HexAbility::NO_GROUP, 5, 0, std::move(raisable),
                                                              itemList, slaveBrainId(), range, effect, 0);
        RaiseCreatureAbility* raw = ability.get();
        world.addAbility(std::move(ability));
        return raw;
    }
    RaiseCreatureAbility* makeSkeletonRaiser(int32_t range = 1) { return make({{skeleton, 1.0}}, corpses, range); }
    // The position is left empty on purpose: the reach is measured to where the item lies, so the
    // id alone settles the result.
    HexAbility::ExecuteCheckResult check(RaiseCreatureAbility* ability, uint64_t itemId) {
        return ability->checkTargetConditions(RAISER, HexCoord(), TOP, itemId);
    }
    // The creature the use raised (the one creature created meanwhile).
    uint64_t raise(RaiseCreatureAbility* ability, uint64_t itemId) {
        // The recorder has to listen before the use, since creation is announced while the queue
        // drains.
        EventRecorder created({HexEvent::CREATURE_CREATED_EVENT});
        ability->execute(RAISER, HexCoord(), TOP, itemId);
        drain();
        std::vector<flat_world::Recorded> events = created.take();
        // A failed count is reported without leaving the function, as a gtest ASSERT cannot be
        // used where a value is returned. The caller then gets 0.
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? 0 : events.front().event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    }

    HexCreature* raiser = nullptr;
    uint64_t skeleton = 0;
    // Id of an item list that holds the skeleton corpse and nothing else.
    uint64_t corpses = 0;
};

TEST_F(RaiseCreatureAbilityTest, OnlyListedRemainsLyingWithinReachCanBeRaised) {
    RaiseCreatureAbility* ability = makeSkeletonRaiser();
    HexItem* beside = makeOn("skeleton_corpse", HexCoord(6, 5, 1));
    HexItem* below = makeOn("skeleton_corpse", HexCoord(6, 5, 0));
    HexItem* apple = makeOn("apple", HexCoord(5, 4, 1));
    HexItem* carried = makeIn("skeleton_corpse", inventoryOf(raiser), 0);
    EXPECT_EQ(check(ability, beside->getId()), HexAbility::CAN_EXECUTE);
    // One column and one level: distance 2, not the larger of the two.
    EXPECT_EQ(check(ability, below->getId()), HexAbility::CANNOT_REACH);
    // The apple lies one step away, so its type is what rules it out. The carried corpse has the
    // right type but lies on no cell.
    EXPECT_EQ(check(ability, apple->getId()), HexAbility::INVALID_TARGET);
    EXPECT_EQ(check(ability, carried->getId()), HexAbility::INVALID_TARGET);
    // With list id 0 even the corpse accepted above is refused.
    EXPECT_EQ(check(make({{skeleton, 1.0}}, 0), beside->getId()), HexAbility::INVALID_TARGET);

    // Remains erased since they were aimed at keep their recorded place but
    // are gone: nothing rises from them.
    world.eraseItem(beside->getId());
    drain();
    EXPECT_EQ(check(ability, beside->getId()), HexAbility::INVALID_TARGET);
    EXPECT_EQ(check(ability, 999999), HexAbility::INVALID_TARGET);
}

TEST_F(RaiseCreatureAbilityTest, TheRemainsAreUsedUpAndTheRaisedCreatureFollowsTheRaiser) {
    // This effect is what later shows up as the single recorded event, so the test needs the id of
    // a real one.
    const uint64_t effect = HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff");
    RaiseCreatureAbility* ability = make({{skeleton, 1.0}}, corpses, 1, effect);
    ability->setManaCost(BLUE, 3);
    HexItem* corpse = makeOn("skeleton_corpse", HexCoord(6, 5, 1));
    EventRecorder events({HexEvent::TRIGGER_EFFECT_EVENT, HexEvent::REWARD_EXPERIENCE_EVENT});

    const uint64_t risen = raise(ability, corpse->getId());
    // The item object can still be read after it was used up. Its VALID flag and the empty cell
    // show that it no longer counts.
    EXPECT_EQ(corpse->getProperty(HexItem::VALID), 0);
    EXPECT_TRUE(itemsAt(HexCoord(6, 5, 1)).empty());
    HexCreature* creature = world.getCreature(risen);
    // Properties are signed 32-bit numbers while type ids are 64-bit, hence the casts in these
    // comparisons.
    EXPECT_EQ(creature->getProperty(C::TYPE, EFFECTIVE), static_cast<int32_t>(skeleton));
    EXPECT_EQ(creature->getPos(), HexCoord(6, 5, 1));
    EXPECT_EQ(masters->getMaster(risen), RAISER);
    EXPECT_EQ(creature->getProperty(C::BRAIN, EFFECTIVE), static_cast<int32_t>(slaveBrainId()));
    // The fixed mana costs are what the raiser keeps blocked.
    EXPECT_EQ(masters->getAllControlManaCosts().at(risen), (HexCreatureMasterManager::ManaCosts{3, 0, 0, 0, 0}));
    EXPECT_EQ(ability->getEnslavedCreatures(), (std::vector<uint64_t>{risen}));
    // The effect plays at the remains; without dice bonuses no experience.
    std::vector<flat_world::Recorded> seen = events.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, HexEvent::TRIGGER_EFFECT_EVENT);
    EXPECT_EQ(seen[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(6, 5, 1));
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), RAISER);
}

TEST_F(RaiseCreatureAbilityTest, TheRaisedCreatureStandsOnTheNearestFreeWalkableCellAtTheRemainsHeight) {
    // Range 3 is for the second corpse: (5,6,2) is one column and one level from the raiser at
    // (5,5,1), which makes a distance of 2.
    RaiseCreatureAbility* ability = makeSkeletonRaiser(3);
    // The remains' own cell is taken: the first free cell of ring 1.
    HexItem* first = makeOn("skeleton_corpse", HexCoord(6, 5, 1));
    // The cell is only marked as taken and no creature stands there, so the search has to go by
    // that mark.
    terrain->setTileFree(HexCoord(6, 5, 1), false);
    const uint64_t firstRisen = raise(ability, first->getId());
    const HexCoord firstPos = world.getCreature(firstRisen)->getPos();
    EXPECT_EQ(firstPos.getDistance2d(HexCoord(6, 5, 1)), 1);
    EXPECT_EQ(firstPos.z, 1);
    // Ring 1 starts at the raiser's own cell, which is taken.
    const std::vector<HexCoord> ring = HexCoord::generateAreaCoords(1, HexCoord(6, 5, 1));
    ASSERT_EQ(ring.at(1), raiser->getPos());
    // Index 0 is the remains' cell itself and index 1 the raiser's, so the first cell left to take
    // is index 2. The ring is walked in the order generateAreaCoords gives, which makes the place
    // predictable.
    EXPECT_EQ(firstPos, ring.at(2));

    // Remains lying in the air: no cell at their height is walkable, so the
    // creature rises on their own cell; cells below are never tried.
    runTick(now() + 300);
    HexItem* floating = makeOn("skeleton_corpse", HexCoord(5, 6, 2));
    const uint64_t secondRisen = raise(ability, floating->getId());
    EXPECT_EQ(world.getCreature(secondRisen)->getPos(), HexCoord(5, 6, 2));
    // A second raise adds to the list in order of raising and does not release the first follower.
    EXPECT_EQ(ability->getEnslavedCreatures(), (std::vector<uint64_t>{firstRisen, secondRisen}));
}

TEST_F(RaiseCreatureAbilityTest, AnUnknownCreatureTypeRaisesNobodyToFollow) {
    // A creature type of 0 matches nothing, yet it is the sole entry and is bound to be drawn.
    RaiseCreatureAbility* ability = make({{0, 1.0}}, corpses);
    HexItem* corpse = makeOn("skeleton_corpse", HexCoord(6, 5, 1));
    testing::internal::CaptureStdout();
    const uint64_t risen = raise(ability, corpse->getId());
    testing::internal::GetCapturedStdout();
    // raise() still expects one creation event, but its id must have no master, and the ability
    // must not list it as a follower.
    EXPECT_EQ(masters->getMaster(risen), 0u);
    EXPECT_TRUE(ability->getEnslavedCreatures().empty());
}

TEST_F(RaiseCreatureAbilityTest, WeightsDrawTheTypesInProportion) {
    // The draw is called on its own and nothing is created, so the two type ids need not belong to
    // real creatures.
    RaiseCreatureAbility* ability = make({{101, 3.0}, {202, 1.0}}, corpses);
    HexRandom::seed(12345);
    int first = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const uint64_t type = ability->pickCreatureType();
        ASSERT_TRUE(type == 101 || type == 202);
        first += type == 101 ? 1 : 0;
    }
    // Weights 3 and 1 give the first type 3/4 of the draws, about 3000 of 4000. The standard
    // deviation of that share is about 0.007, so 0.03 leaves room for more than four of them, and
    // the fixed seed makes the run repeatable.
    EXPECT_NEAR(static_cast<double>(first) / draws, 0.75, 0.03);
}

} // namespace
