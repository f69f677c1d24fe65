/*
 * Checks an ability that calls the user's farthest slave to a cell beside the user. A use shows
 * one effect where the minion stands and one where it will arrive, and the move follows once the
 * longer of the two has run. The tests therefore note the tick of the use and look at positions
 * before and after the arrival tick. Between those two ticks the call is only pending, and a later
 * use or the minion's release can still undo it.
 */
#include "abilities/SummonMinionAbility.h"

#include "CreatureControlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace creature_control;
using flat_world::EventRecorder;

constexpr uint64_t MASTER = 3301;
constexpr uint64_t NEAR_MINION = 3302;
// This id must stay below FAR_TWIN, because the test with equal distances expects the lower id to
// win.
constexpr uint64_t FAR_MINION = 3303;
constexpr uint64_t FAR_TWIN = 3304;
const HexFace::Face TOP = HexFace::Face(6);

class SummonMinionAbilityTest : public CreatureControlTest {
protected:
    void SetUp() override {
        CreatureControlTest::SetUp();
        out = HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff");   // 40 ticks
        in = HexVisualEffectLibrary::getInstance()->getVisualEffectId("white_clink"); // 40 ticks
        // Both effects must exist, since the arrival ticks checked below rest on their length of
        // 40 ticks.
        ASSERT_NE(out, 0u);
        ASSERT_NE(in, 0u);
        master = addCarrier(MASTER, HexCoord(5, 5, 1));
        auto made = std::make_unique<SummonMinionAbility>(&world, 1, HexAbility::TARGET_SELF, HexAbility::NO_GROUP,
                                                          0, 0, out, in);
        // The plain pointer is taken before the move, as the unique pointer is empty afterwards.
        ability = made.get();
        world.addAbility(std::move(made));
        nextTick();
    }
    HexCreature* addMinion(uint64_t id, const HexCoord& pos) {
        HexCreature* minion = addCarrier(id, pos);
        masters->enslaveCreature(MASTER, id, 0, {}, 0);
        drain();
        return minion;
    }
    // Passes an empty position and target 0, because the ability works from the user alone. It
    // calls execute directly, so the target check is tested separately.
    void use() {
        ability->execute(MASTER, HexCoord(), TOP, 0);
        drain();
    }

    uint64_t out = 0;
    uint64_t in = 0;
    HexCreature* master = nullptr;
    SummonMinionAbility* ability = nullptr;
};

TEST_F(SummonMinionAbilityTest, AUserWithoutSlavesOrWithoutRoomBesideItIsRefused) {
    EXPECT_EQ(ability->checkTargetConditions(MASTER, HexCoord(), TOP, 0), HexAbility::INVALID_TARGET);
    addMinion(NEAR_MINION, HexCoord(9, 9, 1));
    EXPECT_EQ(ability->checkTargetConditions(MASTER, HexCoord(), TOP, 0), HexAbility::CAN_EXECUTE);
    // Every neighbouring column taken at the user's height; one above and
    // one below are not walkable on flat ground.
    for (const HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
        terrain->setTileFree(HexCoord(5 + step.q, 5 + step.r, 1), false);
    }
    // The user has a slave by now, so this result means lack of room, in contrast to
    // INVALID_TARGET for having no slave.
    EXPECT_EQ(ability->checkTargetConditions(MASTER, HexCoord(), TOP, 0), HexAbility::INVALID_TARGET_TILE);
}

TEST_F(SummonMinionAbilityTest, TheFarthestMinionArrivesBesideTheUserWhenTheLongerEffectHasRun) {
    addMinion(NEAR_MINION, HexCoord(6, 5, 1));
    addMinion(FAR_MINION, HexCoord(10, 5, 1));
    addMinion(FAR_TWIN, HexCoord(5, 10, 1));
    // Equal distances: the lower id.
    EXPECT_EQ(ability->findFurthestMinion(MASTER), FAR_MINION);
    // Asked before the use while nothing moves in between, so the use must settle on the same
    // cell.
    const auto [found, arrival] = ability->findSummonPos(master->getPos());
    ASSERT_TRUE(found);
    EXPECT_EQ(arrival.getDistance2d(master->getPos()), 1);
    EXPECT_EQ(ability->getEffectDuration(), 40);

    EventRecorder effects({HexEvent::TRIGGER_EFFECT_EVENT});
    const uint32_t start = now();
    use();
    std::vector<flat_world::Recorded> seen = effects.take();
    // Both effects start with the use itself, 40 ticks before the minion moves.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(HexEvent::EFFECT_ID), out);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), FAR_MINION);
    EXPECT_EQ(seen[0].event->getValue<HexCoord>(HexEvent::POS), HexCoord(10, 5, 1));
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(HexEvent::EFFECT_ID), in);
    EXPECT_EQ(seen[1].event->getValue<HexCoord>(HexEvent::POS), arrival);

    // The arrival cell is not tested again: taken meanwhile, it is used anyway.
    terrain->setTileFree(arrival, false);
    runUntil(start + 39);
    EXPECT_EQ(world.getCreature(FAR_MINION)->getPos(), HexCoord(10, 5, 1));
    runTick(start + 40);
    EXPECT_EQ(world.getCreature(FAR_MINION)->getPos(), arrival);
}

TEST_F(SummonMinionAbilityTest, ALaterUseReplacesThePendingOneAndAReleasedMinionStaysPut) {
    addMinion(FAR_MINION, HexCoord(10, 5, 1));
    addMinion(NEAR_MINION, HexCoord(5, 8, 1));
    const uint32_t start = now();
    // The minion at (10,5) is 5 away and the one at (5,8) is 3 away, so this first use calls
    // FAR_MINION.
    use();
    // Before the first arrival the other minion strays farther, so the
    // second use calls it; the first call is dropped and its minion stays.
    world.getCreature(NEAR_MINION)->setPos(HexCoord(14, 14, 1));
    runTick(start + 1);
    use();
    // The first call would have arrived at start + 40 and the second is due at start + 41, so by
    // start + 60 both ticks have passed.
    runUntil(start + 60);
    EXPECT_EQ(world.getCreature(FAR_MINION)->getPos(), HexCoord(10, 5, 1));
    EXPECT_EQ(world.getCreature(NEAR_MINION)->getPos().getDistance2d(master->getPos()), 1);

    // A minion released before its arrival tick stays where it is too.
    runTick(now() + 1);
    // Moves the minion away from the master's side, so that staying put can be told apart from
    // arriving.
    world.getCreature(NEAR_MINION)->setPos(HexCoord(2, 2, 1));
    drain();
    const uint32_t again = now();
    use();
    masters->releaseSlave(NEAR_MINION);
    runUntil(again + 60);
    EXPECT_EQ(world.getCreature(NEAR_MINION)->getPos(), HexCoord(2, 2, 1));
}

} // namespace
