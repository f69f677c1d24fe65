/*
 * Checks an ability that works without a user: at a fixed delay it asks, through an event, for
 * another ability of its own item to be used on the cell where the item lies. The tests build
 * items with chosen ability lists, move the clock and compare the recorded requests by ability,
 * cell and tick. The cycle belongs to the item and runs on while the item is in a container, but
 * only an item on the ground leads to requests. One test lets the shipped bone pile go all the way
 * to a standing skeleton.
 */
#include "abilities/SelfUseAbility.h"

#include "UtilityAbilityFixture.h"
#include "abilities/HexAbilityManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace utility_world;
using E = HexEvent;

// A self-use request as the bus carried it.
struct Request {
    uint64_t abilityId;
    HexCoord pos;
    uint32_t tick;
    // Compares all three fields, so a request on the wrong tick or cell fails just like one for
    // the wrong ability.
    bool operator==(const Request&) const = default;
};

// Lets gtest print readable requests when two lists differ.
std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << r.abilityId << " at (" << r.pos.q << "," << r.pos.r << "," << r.pos.z << ") tick " << r.tick;
}

class SelfUseAbilityTest : public UtilityAbilityTest {
protected:
    void SetUp() override {
        UtilityAbilityTest::SetUp();
        selfUseType = define("stirring", "SELF_USE", {{"USE_DELAY", "10"}});
        // A spawn at a position counts as a ground ability and VANISH does not. The creature need
        // not exist, since these tests look at the request and not at its outcome.
        groundType = define("ground", "SPAWN_AT_POS", {{"CREATURE", "no_such_creature"}});
        selfType = define("self", "VANISH");
        // After the fixture's reset of the event bus.
        recorder = std::make_unique<flat_world::EventRecorder>(std::vector<E::EventType>{E::ABILITY_SELF_USE_REQUEST_EVENT});
    }
    HexItem* carrying(const std::vector<uint64_t>& types) { return UtilityAbilityTest::carrying("wood_log", types); }
    // Taking the events empties the recorder, so each call returns only what came since the one
    // before.
    std::vector<Request> requests() {
        std::vector<Request> out;
        for (const flat_world::Recorded& r : recorder->take()) {
            out.push_back({r.event->getValue<uint64_t>(E::ABILITY_ID), r.event->getValue<HexCoord>(E::TARGET_POS),
                           r.tick});
        }
        return out;
    }

    uint64_t selfUseType = 0, groundType = 0, selfType = 0;
    // Held by pointer so that it can be created in SetUp, once the event bus is ready, and not
    // together with the fixture object.
    std::unique_ptr<flat_world::EventRecorder> recorder;
};

TEST_F(SelfUseAbilityTest, OnTheGroundTheLastGroundAbilityIsRequestedEveryDelayAtTheItemsCell) {
    HexItem* item = carrying({groundType, selfUseType, groundType, selfType});
    // The list is ground, self use, ground, self. Index 2 is the last ground ability; the one
    // after it is passed over because it does not work on the ground.
    const uint64_t lastGround = item->getAbilities()[2];
    auto* selfUse = dynamic_cast<SelfUseAbility*>(world.getAbility(item->getAbilities()[1]));
    ASSERT_NE(selfUse, nullptr);
    EXPECT_EQ(selfUse->getItemId(), item->getId());
    mover->addItemToPos(item->getId(), ground);
    drain();

    const uint32_t start = now();
    // With a delay of 10, a span of 25 ticks covers the requests at 10 and 20 but not the one at
    // 30.
    runUntil(start + 25);
    EXPECT_EQ(requests(), (std::vector<Request>{{lastGround, ground, start + 10}, {lastGround, ground, start + 20}}));
    // The ability itself refuses every use.
    EXPECT_EQ(selfUse->checkTargetConditions(0, ground, HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
}

TEST_F(SelfUseAbilityTest, InAContainerTheCycleGoesOnWithoutRequestsUntilTheItemIsPutDown) {
    HexItem* item = carrying({selfUseType, groundType});
    const uint64_t chest = addContainer(2);
    ASSERT_TRUE(mover->addItemToContainer(item->getId(), chest, 0));
    drain();
    const uint32_t start = now();
    runUntil(start + 15);
    EXPECT_TRUE(requests().empty());

    // The item is put down at tick 15 and the request comes at 20, not at 25: the rounds kept
    // running in the chest, and moving the item does not restart the delay.
    mover->moveItem(item->getId(), 1, ground, 0);
    drain();
    runUntil(start + 25);
    EXPECT_EQ(requests(), (std::vector<Request>{{item->getAbilities()[1], ground, start + 20}}));
}

TEST_F(SelfUseAbilityTest, AnItemWithoutGroundAbilityRequestsNothingAndADestroyedItemEndsTheCycle) {
    HexItem* plain = carrying({selfUseType, selfType});
    mover->addItemToPos(plain->getId(), ground);
    HexItem* doomed = carrying({selfUseType, groundType});
    mover->addItemToPos(doomed->getId(), ground + HexCoord(1, 0, 0));
    drain();
    const uint32_t start = now();
    runUntil(start + 10);
    // Both items had their round at tick 10, so the single request comes from the one with a
    // ground ability.
    EXPECT_EQ(requests().size(), 1u);

    mover->eraseItem(doomed->getId());
    drain();
    // Rounds at 20, 30 and 40 would fall into this span if the cycle outlived its item.
    runUntil(start + 40);
    EXPECT_TRUE(requests().empty());
}

TEST_F(SelfUseAbilityTest, ADelayOfZeroRequestsOnTheTickTheItemIsLearnedAndThenEveryTick) {
    HexItem* item = carrying({groundType});
    mover->addItemToPos(item->getId(), ground);
    drain();
    const uint64_t groundId = item->getAbilities()[0];

    // Learning the item while it lies on the ground: the first request in the same tick.
    std::unique_ptr<HexAbility> eager = library.makeAbility(&world, define("eager", "SELF_USE", {{"USE_DELAY", "0"}}), 0);
    // The id is read before the world takes the ability over, because the local pointer is empty
    // afterwards.
    const uint64_t eagerId = eager->getId();
    world.addAbility(std::move(eager));
    item->addAbility(eagerId);
    drain();
    const uint32_t start = now();
    runUntil(start + 2);
    // A delay of 0 still means one request per tick and not an endless run within one: three
    // ticks, counting the start, give three requests.
    EXPECT_EQ(requests(), (std::vector<Request>{{groundId, ground, start},
                                                {groundId, ground, start + 1},
                                                {groundId, ground, start + 2}}));
}

TEST_F(SelfUseAbilityTest, TheShippedBonePileStandsASkeletonUpOnItselfThroughTheServer) {
    runTick(START_TICK + 6000); // past the first cooldown of the pile's spawn
    makeOn("cursed_bone_pile", ground);
    drain();
    const uint64_t skeleton = creatureType("skeleton");
    const int before = livingCreaturesOfType(skeleton);
    runUntil(now() + 1000);
    // The pile yields one skeleton over the 1000 ticks, and the next checks find it alone on the
    // pile's own cell.
    EXPECT_EQ(livingCreaturesOfType(skeleton), before + 1);
    ASSERT_EQ(creaturesAt(ground).size(), 1u);
    EXPECT_EQ(world.getCreature(*creaturesAt(ground).begin())->getProperty(HexCreature::TYPE, ability_world::EFFECTIVE),
              static_cast<int32_t>(skeleton));
}

TEST_F(SelfUseAbilityTest, APeerMayNeverAskForASelfUse) {
    // The item really carries the requested ability, so the refusal does not come from an unknown
    // id.
    HexItem* item = carrying({selfUseType, groundType});
    EXPECT_FALSE(HexAbilityManager::mayPeerRequestAbilitySelfUse(
        *E::makeAbilitySelfUseRequestEvent(item->getAbilities()[1], ground, HexFace::Face(6), 0), 1234));
}

} // namespace
