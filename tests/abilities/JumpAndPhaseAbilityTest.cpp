/*
 * Tests two movement abilities that don't move the user themselves: each posts one request event
 * with the direction the user faces and its own step height or distance, and the world carries out
 * the move. The first test reads those requests, the second follows a phase to the cell it is
 * heading for.
 */
#include "abilities/JumpAbility.h"

#include "AbilityWorldFixture.h"
#include "abilities/PhaseAbility.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using flat_world::EventRecorder;
using flat_world::Recorded;

constexpr uint64_t MOVER = 2601;

class JumpAndPhaseAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        mover = addCaster(MOVER, start);
    }
    void face(int32_t direction) {
        // Written to both layers, so base and effective value agree on the facing whichever one is
        // read.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) mover->setProperty(C::ORIENTATION, direction, layer);
        drain();
    }
    // A use aimed somewhere else entirely: the target plays no part.
    void use(HexAbility& ability) {
        ability.execute(MOVER, HexCoord(1, 1, 5), HexFace::Face(2), 999);
        drain();
    }

    const HexCoord start{8, 8, 1};
    HexCreature* mover = nullptr;
};

TEST_F(JumpAndPhaseAbilityTest, AUseAsksForOneMoveTheWayTheUserFaces) {
    // The last argument is the ability's own figure: 2 comes back as the jump's step height, and 4
    // below as the phase's distance.
    JumpAbility jump(&world, 1, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0, 2);
    PhaseAbility phase(&world, 2, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0, 4);
    face(3);
    EventRecorder events({E::CREATURE_MOVE_SPECIAL_REQUEST_EVENT, E::CREATURE_PHASE_MOVE_REQUEST_EVENT});

    use(jump);
    std::vector<Recorded> recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, E::CREATURE_MOVE_SPECIAL_REQUEST_EVENT);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CREATURE_ID), MOVER);
    EXPECT_EQ(recorded[0].event->getValue<int32_t>(E::DIRECTION), 3);
    EXPECT_EQ(recorded[0].event->getValue<int32_t>(E::STEP_HEIGHT), 2);

    runTick(now() + 1000); // past the step and the cooldown
    face(5);
    use(phase);
    recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, E::CREATURE_PHASE_MOVE_REQUEST_EVENT);
    EXPECT_EQ(recorded[0].event->getValue<int32_t>(E::DIRECTION), 5);
    EXPECT_EQ(recorded[0].event->getValue<int32_t>(E::DISTANCE), 4);

    // Only the cooldown and the costs refuse them.
    EXPECT_EQ(phase.canExecute(MOVER, HexCoord(), HexFace::Face(6), 0), HexAbility::ON_COOLDOWN);
    // Asking whether the phase can be used posts no request.
    EXPECT_TRUE(events.take().empty());
}

TEST_F(JumpAndPhaseAbilityTest, APhaseOnOpenGroundLandsItsDistanceAhead) {
    PhaseAbility phase(&world, 2, HexAbility::TARGET_SELF, HexAbility::ALL_GROUPS, 0, 0, 3);
    face(0);
    use(phase);
    // One column in direction 0 as axial q and r. Three times this offset, with the level
    // unchanged, is the expected landing cell for distance 3.
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(0));
    // The step is under way; it ends on the cell three columns ahead.
    EXPECT_EQ(mover->getTargetPos(), start + HexCoord(3 * step.q, 3 * step.r, 0));
}

} // namespace
