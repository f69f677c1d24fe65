// The step rule and the movement requests in a flat world: grass at height 1
// under air, so a creature on the ground stands at height 1.
#include "creatures/HexCreatureMovementHandler.h"

#include "FlatWorldFixture.h"
#include "TemporaryFolder.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "proximity/HexProximityDetector.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace flat_world;

namespace {

using C = HexCreature;
using E = HexEvent;
using H = HexCreatureMovementHandler;
constexpr auto EAST = HexCoord2d::DIRECTION_1; // step (1, 0)

// A profile that walks stone floors at 150 and air at 200, loaded once into
// the process-wide library beside the shipped ones.
uint64_t fastFloorProfile() {
    // The initializer of a local static runs once per process, even if several threads arrive
    // together, so later tests and the worker threads further down get the stored id without
    // loading again. The folder has to live only until loadFile has read the file.
    static const uint64_t id = [] {
        TemporaryFolder folder;
        const std::string path = folder.write("test.txt", "test_fast_floor\n{\n    stone_floor: 150\n    air: 200\n}\n");
        // Whatever the load prints is caught and dropped, which keeps the test output readable.
        testing::internal::CaptureStdout();
        HexMoveProfileLibrary::getInstance()->loadFile(path);
        testing::internal::GetCapturedStdout();
        return HexMoveProfileLibrary::getInstance()->getMoveProfileId("test_fast_floor");
    }();
    return id;
}

// Calls the static searches directly, with no creature involved. Both wrappers fix the direction
// to EAST, so the column under test is (9, 8) and a test only varies clearance, step height and
// profile. Profile 0 gives the grass a speed of 100.
class HexCreatureMovementHandlerTest : public FlatWorldTest {
protected:
    // Changes one tile and empties the event queue at once, so a recorder made afterwards does not
    // see the tile update of the set-up.
    void set(const HexCoord& pos, const std::string& type) {
        terrain->setTile(pos, tileId(type));
        drain();
    }
    MoveTarget forward(const HexCoord& start, int clearance, int stepHeight, uint64_t profile = 0) {
        return H::getMoveTargetTile(terrain, start, EAST, clearance, stepHeight, profile);
    }
    MoveTarget reversed(const HexCoord& start, int clearance, int stepHeight, uint64_t profile = 0) {
        return H::getMoveTargetTileReversed(terrain, start, EAST, clearance, stepHeight, profile);
    }
    // A position names the tile stood on, not the space above it: the feet rest on the grass at
    // height 1, and clearance 2 takes the heights 2 and 3.
    const HexCoord start{8, 8, 1};
};

TEST_F(HexCreatureMovementHandlerTest, FlatStepFindsTheNeighbourAtTheSameHeight) {
    const MoveTarget target = forward(start, 2, 1);
    EXPECT_TRUE(target.found);
    EXPECT_TRUE(target.free);
    EXPECT_EQ(target.pos, HexCoord(9, 8, 1));
    EXPECT_EQ(target.speed, 100);
    // Offset 0 would be standable here, yet the forward search finds nothing: a step height below
    // 0 leaves it no offset to accept.
    EXPECT_FALSE(forward(start, 2, -1).found);
    // The reversed search walks its offset rule from -1 and reaches 0.
    EXPECT_EQ(reversed(start, 2, -1).pos, HexCoord(9, 8, 1));
    EXPECT_TRUE(reversed(start, 2, -1).found);
}

TEST_F(HexCreatureMovementHandlerTest, ReversedSearchWithANegativeStepHeightFollowsItsOffsetRule) {
    // Only offset +1 is standable: -1 tries -1 and 0 and finds nothing, -2
    // tries -2, +1, -1, 0 and finds +1.
    set(HexCoord(9, 8, 2), "stone");
    // Stone at height 2 fills the space above the grass, which rules out offset 0, and is itself a
    // floor with air above, which makes offset +1 good.
    EXPECT_FALSE(reversed(start, 2, -1).found);
    EXPECT_EQ(reversed(start, 2, -2).pos, HexCoord(9, 8, 2));
    // The forward search has no counterpart to that rule: +1 is standable, but a negative step
    // height still finds nothing.
    EXPECT_FALSE(forward(start, 2, -2).found);
    // Any step height ends, however far below 0.
    EXPECT_EQ(reversed(start, 2, std::numeric_limits<int>::min()).pos, HexCoord(9, 8, 2));
}

TEST_F(HexCreatureMovementHandlerTest, OffsetOrderOfBothSearches) {
    // Standable at offset 0 (clearance 1) and at offset +2 in the same column.
    set(HexCoord(9, 8, 3), "stone");
    // With clearance 1 only height 2 must be open above the grass, so heights 1 and 3 are both
    // standable. The forward search settles for the nearest, offset 0, while the reversed one
    // starts at the full step height and returns offset +2.
    EXPECT_EQ(forward(start, 1, 2).pos, HexCoord(9, 8, 1));
    EXPECT_EQ(reversed(start, 1, 2).pos, HexCoord(9, 8, 3));
    // Step height 0 tries only offset 0; offset 0 blocked finds nothing there.
    set(HexCoord(9, 8, 2), "stone");
    // Stone at height 2 now takes the one tile of clearance above the grass, and step height 0
    // allows no other offset.
    EXPECT_FALSE(forward(start, 1, 0).found);
    EXPECT_EQ(reversed(start, 1, 2).pos, HexCoord(9, 8, 3)) << "offset +2 is still the first tried";
}

TEST_F(HexCreatureMovementHandlerTest, ClimbNeedsHeadroomAboveTheCreature) {
    set(HexCoord(9, 8, 2), "stone"); // one step up
    EXPECT_EQ(forward(start, 2, 1).pos, HexCoord(9, 8, 2));
    EXPECT_EQ(reversed(start, 2, 1).pos, HexCoord(9, 8, 2));

    set(HexCoord(8, 8, 4), "stone"); // no room to rise above the creature's head
    // At height 1 the creature fills heights 2 and 3. Standing one higher it would fill 3 and 4,
    // so height 4 above its own column must be open before it can rise, and the stone is exactly
    // there.
    EXPECT_FALSE(forward(start, 2, 1).found);
    EXPECT_FALSE(reversed(start, 2, 1).found);

    // With its own clearance space blocked, the forward search skips the
    // headroom test; the reversed one does not.
    set(HexCoord(8, 8, 3), "stone");
    // Here the two searches disagree on the same terrain. Whoever changes the headroom test must
    // keep the difference: forward still climbs out of a blocked space, reversed refuses.
    EXPECT_EQ(forward(start, 2, 1).pos, HexCoord(9, 8, 2));
    EXPECT_FALSE(reversed(start, 2, 1).found);
}

TEST_F(HexCreatureMovementHandlerTest, DescentNeedsTheTargetColumnOpenToTheStartHeight) {
    set(HexCoord(9, 8, 1), "air"); // one step down onto the dirt
    // The candidate is the dirt at height 0, where clearance 2 needs heights 1 and 2 open.
    EXPECT_EQ(forward(start, 2, 1).pos, HexCoord(9, 8, 0));
    EXPECT_EQ(reversed(start, 2, 1).pos, HexCoord(9, 8, 0));
    set(HexCoord(9, 8, 3), "stone"); // the third tile above the candidate
    // Standing on the dirt would still fit under this stone. What fails is the way in: the
    // creature comes from height 1 with its head at height 3, and that tile of the target column
    // is now solid.
    EXPECT_FALSE(forward(start, 2, 1).found);
    EXPECT_FALSE(reversed(start, 2, 1).found);
}

TEST_F(HexCreatureMovementHandlerTest, ProfilesChangeSpeedsButNotPassability) {
    set(HexCoord(9, 8, 1), "stone_floor");
    const HexMoveProfileLibrary::MoveProfile& profile = HexMoveProfileLibrary::getInstance()->getMoveProfile(fastFloorProfile());
    // The pair holds the verdict and the speed. The profile gives 150 to the floor and 200 to the
    // air above it, and the result is the lower, 150; an empty profile leaves the speed at 100.
    EXPECT_EQ(H::isTileWalkableForHeight(terrain, HexCoord(9, 8, 1), 2, profile), (H::HeightTest{true, 150}));
    EXPECT_EQ(H::isTileWalkableForHeight(terrain, HexCoord(9, 8, 1), 2, {}), (H::HeightTest{true, 100}));
    // With a height of 0 there is no tile above to test, so the answer is passable and the speed
    // is the largest int, a limit that slows nothing down.
    EXPECT_EQ(H::isTilePassableForHeight(terrain, start, 0, profile), (H::HeightTest{true, 2147483647}));
    set(HexCoord(9, 8, 2), "stone_floor");
    // A profile entry of 150 for stone_floor does not open the tile: it still blocks as an
    // obstacle at height 2, inside the clearance.
    EXPECT_FALSE(H::isTilePassableForHeight(terrain, HexCoord(9, 8, 1), 2, profile).first);
}

// Sends requests for creature 3001 over the event bus and lets the world's own movement handler
// answer them. The tests then look at the creature, at the terrain reservations and at the
// recorded events.
class MovementRequestTest : public HexCreatureMovementHandlerTest {
protected:
    // The base set-up comes first, so that the walker is placed once the flat world is ready.
    void SetUp() override {
        HexCreatureMovementHandlerTest::SetUp();
        walker = addCreature(3001, start);
    }
    // Draining delivers the request and the events it causes, but does not advance the tick: a
    // step started here is still under way when the call returns.
    void request(HexCoord2d::HexDirection direction) {
        EventHandler::addEvent(E::makeCreatureMoveRequestEvent(3001, direction));
        drain();
    }
    HexCreature* walker = nullptr;
};

TEST_F(MovementRequestTest, StepReservesTheTargetAndAveragesSpeeds) {
    set(HexCoord(9, 8, 1), "stone_floor");
    C::Properties values = walker->getAllProperties(EFFECTIVE);
    // Property slots hold 32-bit values while library ids have 64 bits, hence the cast.
    values[C::MOVE_PROFILE_ID] = static_cast<int32_t>(fastFloorProfile());
    walker->setAllProperties(values, EFFECTIVE);
    // Made after the floor was set, so the one tile update it sees comes from the reservation.
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT, E::TILE_UPDATE_EVENT});
    request(EAST);
    // start 100 (grass), target 150: the step runs at 125, 100 * 100 / 125 ticks.
    EXPECT_EQ(walker->getMoveEndTick(), 1080u);
    EXPECT_EQ(walker->getProperty(C::ORIENTATION, EFFECTIVE), EAST);
    // The target is taken as soon as the step starts, long before the creature is in it; otherwise
    // a second creature could choose the same tile meanwhile.
    EXPECT_FALSE(terrain->getTile(HexCoord(9, 8, 1)).isFree());
    const std::vector<E::EventType> types = recorder.takeTypes();
    // The order matters to listeners: the tile is reported as taken before the step is announced.
    EXPECT_EQ(types, (std::vector<E::EventType>{E::TILE_UPDATE_EVENT, E::CREATURE_START_MOVE_EVENT}));
}

TEST_F(MovementRequestTest, AnOccupiedTargetBlocks) {
    addCreature(3002, HexCoord(9, 8, 1));
    // The search reports where a creature could stand, whether or not someone is there. Occupancy
    // is a separate answer, free, so the request must check both.
    EXPECT_TRUE(forward(start, 2, 1).found);
    EventRecorder recorder({E::CREATURE_MOVE_BLOCKED_EVENT, E::CREATURE_START_MOVE_EVENT});
    request(EAST);
    const std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, E::CREATURE_MOVE_BLOCKED_EVENT);
    EXPECT_EQ(events[0].event->getValue<int32_t>(E::DIRECTION), EAST);
    EXPECT_EQ(walker->getProperty(C::ORIENTATION, EFFECTIVE), EAST) << "it still turns";
}

TEST_F(MovementRequestTest, ARequestDuringAStepBecomesTheNextStep) {
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT});
    request(EAST);
    // The first step runs from 1000 to 1100, so this request arrives in the middle of it.
    runTick(1010);
    request(HexCoord2d::DIRECTION_2);
    // A special request during a step neither runs nor replaces the waiting one: the step that
    // follows still goes in DIRECTION_2.
    EventHandler::addEvent(E::makeCreatureMoveSpecialRequestEvent(3001, HexCoord2d::DIRECTION_4, 2)); // dropped
    drain();
    EXPECT_EQ(recorder.take().size(), 1u) << "only the first step started";
    runUntil(1100);
    const std::vector<Recorded> steps = recorder.take();
    ASSERT_EQ(steps.size(), 1u);
    // The waiting step starts on the very tick the first one ends, with no idle tick between, and
    // counts its direction from the new cell: (9, 8) plus (0, 1) is (9, 9).
    EXPECT_EQ(steps[0].tick, 1100u);
    EXPECT_EQ(steps[0].event->getValue<HexCoord>(E::POS), HexCoord(9, 8, 1));
    EXPECT_EQ(steps[0].event->getValue<HexCoord>(E::TARGET_POS), HexCoord(9, 9, 1));
}

TEST_F(MovementRequestTest, AJumpLandsAsHighAsItCan) {
    set(HexCoord(9, 8, 4), "stone");
    // A jump height of 3 from height 1 reaches exactly the stone at height 4. The grass below it
    // is standable as well, so landing on the stone shows that the highest offset is tried first.
    EventHandler::addEvent(E::makeCreatureMoveSpecialRequestEvent(3001, EAST, 3));
    drain();
    EXPECT_EQ(walker->getTargetPos(), HexCoord(9, 8, 4));
    EXPECT_FALSE(terrain->getTile(HexCoord(9, 8, 4)).isFree());

    HexCreature* other = addCreature(3002, HexCoord(8, 10, 1));
    set(HexCoord(9, 10, 4), "stone");
    request(EAST); // the walker is busy; this one is for nobody else
    EventHandler::addEvent(E::makeCreatureMoveRequestEvent(3002, EAST));
    drain();
    EXPECT_EQ(other->getTargetPos(), HexCoord(9, 10, 1)) << "an ordinary step takes the nearest height";
}

TEST_F(MovementRequestTest, PhaseMoveGoesToTheFarthestStandableColumnBeforeAWall) {
    set(HexCoord(10, 8, 1), "air"); // a hole with open space above it
    set(HexCoord(10, 8, 0), "air");
    set(HexCoord(11, 8, 2), "stone"); // a wall
    // Three columns are in reach. (9, 8) is standable, (10, 8) has no floor, and at (11, 8) stone
    // stands in the way at height 2. The walker stops at (9, 8); it neither ends over the hole nor
    // climbs the wall.
    EventHandler::addEvent(E::makeCreaturePhaseMoveRequestEvent(3001, EAST, 3));
    drain();
    EXPECT_EQ(walker->getTargetPos(), HexCoord(9, 8, 1));

    HexCreature* other = addCreature(3002, HexCoord(8, 10, 1));
    set(HexCoord(9, 10, 1), "air");
    set(HexCoord(9, 10, 0), "air");
    set(HexCoord(11, 10, 2), "stone");
    // The hole is now the nearest column and the good one lies behind it. A hole only fails as a
    // landing place, while a wall ends the search.
    EventHandler::addEvent(E::makeCreaturePhaseMoveRequestEvent(3002, EAST, 3));
    drain();
    EXPECT_EQ(other->getTargetPos(), HexCoord(10, 10, 1)) << "the hole is passed over";
}

TEST_F(MovementRequestTest, PhaseMoveReachesAcrossATerrainLargerThanTheWorldWasMadeWith) {
    // A loaded game sizes the terrain from its own files, before any worker
    // reads it: let the proximity workers finish the checks of the fixture's
    // placements first.
    world.getProximityDetector()->waitEmptyQueue();
    terrain->setSize(48);
    // Lays ground along the whole row the move will follow, since each landing place needs a
    // floor. The tile events pile up here and are handled by the drain below.
    for (int q = 0; q < 48; ++q) {
        terrain->setTile(HexCoord(q, 8, 1), tileId("grass"));
    }
    // From column 1 a move of 40 ends at column 41, inside the new size of 48 but far beyond the
    // 16 columns of the fixture's grid.
    world.setCreature(walker, HexCoord(1, 8, 1));
    drain();
    EventHandler::addEvent(E::makeCreaturePhaseMoveRequestEvent(3001, EAST, 40));
    drain();
    EXPECT_EQ(walker->getTargetPos(), HexCoord(41, 8, 1));
}

TEST_F(MovementRequestTest, DeferredPhaseMoveRunsAtTheStepEndOnlyForTheLiving) {
    request(EAST);
    // The walker is already stepping, so this request is kept for the end of that step.
    EventHandler::addEvent(E::makeCreaturePhaseMoveRequestEvent(3001, EAST, 2));
    drain();
    walker->kill();
    drain();
    runUntil(1101);
    EXPECT_NE(walker->getTargetPos(), HexCoord(11, 8, 1));
    // The state stays 1 because the death at tick 1000 also stopped the first step from finishing.
    // A zero here would mean that the step had ended for a dead creature.
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 1) << "no phase step started for the dead";

    HexCreature* other = addCreature(3002, HexCoord(8, 10, 1));
    EventHandler::addEvent(E::makeCreatureMoveRequestEvent(3002, EAST));
    // Both requests are queued before either is handled. The first starts a step to (9, 10), and
    // the second then waits; two columns on from there is (11, 10).
    EventHandler::addEvent(E::makeCreaturePhaseMoveRequestEvent(3002, EAST, 2));
    drain();
    // Read before the clock moves on, because the phase move overwrites the end tick when it
    // starts.
    const uint32_t end = other->getMoveEndTick();
    runUntil(end);
    EXPECT_EQ(other->getTargetPos(), HexCoord(11, 10, 1));
    EXPECT_EQ(other->getMoveStartTick(), end);
}

TEST_F(MovementRequestTest, LadderClimbInThreeStages) {
    for (int z = 2; z <= 5; ++z) {
        set(HexCoord(9, 8, z), "ladder");
    }
    set(HexCoord(10, 8, 5), "stone"); // the landing at the top
    EventRecorder recorder({E::CREATURE_LADDER_MOVE_REQUEST_EVENT, E::CREATURE_START_MOVE_EVENT});
    // Using the lowest ladder tile is enough: the whole extent is worked out from it. The bottom
    // is the grass below the ladder, height 1, and the top is the last ladder tile, height 5.
    EventHandler::addEvent(E::makeTileUseRequestEvent(HexCoord(9, 8, 2), HexFace::FACE_TOP, 3001));
    drain();

    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::BOT_POS), HexCoord(9, 8, 1));
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::TOP_POS), HexCoord(9, 8, 5));
    EXPECT_EQ(events[1].event->getValue<HexCoord>(E::TARGET_POS), HexCoord(9, 8, 1)) << "stage 1: onto the near end";
    // Without this early reservation another creature could take the landing while the climber is
    // still on the ladder, leaving it no way off.
    EXPECT_FALSE(terrain->getTile(HexCoord(10, 8, 5)).isFree()) << "the exit is reserved from the start";

    // Each stage begins one tick before the previous one would end: 1000 to 1100, then 1099 to
    // 1199, then 1198 to 1298. The four heights of the climb take as long as a single step.
    runUntil(1099);
    events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].tick, 1099u);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::TARGET_POS), HexCoord(9, 8, 5)) << "stage 2: up the ladder";
    EXPECT_EQ(walker->getPos(), HexCoord(9, 8, 1));

    runUntil(1198);
    events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::TARGET_POS), HexCoord(10, 8, 5)) << "stage 3: off the top";
    EXPECT_EQ(walker->getPos(), HexCoord(9, 8, 5));
    runUntil(1298);
    EXPECT_EQ(walker->getPos(), HexCoord(10, 8, 5));
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 0);
    // Nothing follows the third stage: no further step or ladder request was recorded up to its
    // end.
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(MovementRequestTest, HalfwayUpTheLadderClimbsDownFromTheTop) {
    for (int z = 2; z <= 5; ++z) {
        set(HexCoord(9, 8, z), "ladder");
    }
    set(HexCoord(10, 8, 3), "stone"); // a ledge as far from the bottom (1) as from the top (5)
    HexCreature* climber = addCreature(3002, HexCoord(10, 8, 3));
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT});
    // The ledge at height 3 is two away from either end, and the tie goes to the top, so the
    // climber travels down.
    EventHandler::addEvent(E::makeCreatureLadderMoveRequestEvent(3002, HexCoord(9, 8, 1), HexCoord(9, 8, 5)));
    drain();
    // Late enough for all three stages, the last of which ends at 1298.
    runUntil(1400);
    std::vector<HexCoord> targets;
    for (const Recorded& entry : recorder.take()) {
        targets.push_back(entry.event->getValue<HexCoord>(E::TARGET_POS));
    }
    // Onto the tile below the top, down to the bottom, and off: straight on
    // is (8, 8, 1), where the walker stands, so the next direction round.
    EXPECT_EQ(targets, (std::vector<HexCoord>{HexCoord(9, 8, 4), HexCoord(9, 8, 1), HexCoord(9, 7, 1)}));
    EXPECT_EQ(climber->getPos(), HexCoord(9, 7, 1));
}

TEST_F(MovementRequestTest, DyingOnALadderReleasesTheExit) {
    for (int z = 2; z <= 5; ++z) {
        set(HexCoord(9, 8, z), "ladder");
    }
    set(HexCoord(10, 8, 5), "stone");
    EventHandler::addEvent(E::makeCreatureLadderMoveRequestEvent(3001, HexCoord(9, 8, 1), HexCoord(9, 8, 5)));
    drain();
    // Halfway through the first stage, when the exit has been reserved since tick 1000 but the
    // climb has not begun.
    runTick(1050);
    walker->kill();
    drain();
    // Runs past 1099, where the second stage would have started. The dead creature will not use
    // the landing, so the reservation must be gone by then or the tile would stay blocked.
    runUntil(1100);
    EXPECT_TRUE(terrain->getTile(HexCoord(10, 8, 5)).isFree());
}

TEST_F(MovementRequestTest, LadderWithoutAFreeExitBlocks) {
    for (int z = 2; z <= 5; ++z) {
        set(HexCoord(9, 8, z), "ladder");
    }
    EventRecorder recorder({E::CREATURE_MOVE_BLOCKED_EVENT, E::CREATURE_START_MOVE_EVENT});
    // No tile beside the top offers a floor this time. The request is turned down as a whole,
    // before the first stage, so the creature is not led up a ladder it cannot leave.
    EventHandler::addEvent(E::makeCreatureLadderMoveRequestEvent(3001, HexCoord(9, 8, 1), HexCoord(9, 8, 5)));
    drain();
    EXPECT_EQ(recorder.takeTypes(), std::vector<E::EventType>{E::CREATURE_MOVE_BLOCKED_EVENT});
}

TEST_F(MovementRequestTest, TurnsStopsAndCancels) {
    EventHandler::addEvent(E::makeCreatureRotateRequestEvent(3001, HexCoord2d::DIRECTION_4));
    drain();
    EXPECT_EQ(walker->getProperty(C::ORIENTATION, EFFECTIVE), 4);
    request(EAST);
    // An idle creature turns at once, but during a step the turn waits in the slot for the next
    // action.
    EventHandler::addEvent(E::makeCreatureRotateRequestEvent(3001, HexCoord2d::DIRECTION_5));
    drain();
    EXPECT_EQ(walker->getNextMoveType(), C::MOVE_ROTATE);
    // A stop empties that slot and leaves the running step alone; ending the step itself takes
    // cancelCreatureMove, below.
    EventHandler::addEvent(E::makeCreatureStopRequestEvent(3001));
    drain();
    EXPECT_EQ(walker->getNextMoveType(), C::MOVE_NONE);

    world.getCreatureMovementHandler()->cancelCreatureMove(3001);
    drain();
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 0);
    EXPECT_TRUE(terrain->getTile(HexCoord(9, 8, 1)).isFree()) << "the reservation is released";
}

TEST_F(MovementRequestTest, InvalidDirectionsAreRefused) {
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT, E::CREATURE_MOVE_BLOCKED_EVENT});
    testing::internal::CaptureStdout();
    // The valid directions are 0 to 5. The capture starts before the drain because the warning is
    // printed while the request is handled.
    EventHandler::addEvent(E::makeCreatureMoveRequestEvent(3001, static_cast<HexCoord2d::HexDirection>(9)));
    drain();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Warning. HexCreatureMovementHandler"), std::string::npos) << output;
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(forward(start, 2, 1).found);
    // The static search checks the direction itself as well, so callers that bypass the event bus
    // get an ordinary "not found". The line before shows that the same search succeeds with a
    // valid direction.
    EXPECT_FALSE(H::getMoveTargetTile(terrain, start, static_cast<HexCoord2d::HexDirection>(-1), 2, 1, 0).found);
}

// Worker threads search steps while the main thread waits; the results must
// equal the main thread's.
class HexCreatureMovementHandlerThreadsTest : public HexCreatureMovementHandlerTest {};

TEST_F(HexCreatureMovementHandlerThreadsTest, ConcurrentSearchesAgreeWithTheMainThread) {
    set(HexCoord(9, 8, 2), "stone");
    set(HexCoord(7, 8, 1), "air");
    set(HexCoord(8, 9, 2), "wooden_door_closed");
    set(HexCoord(8, 9, 3), "wooden_door_closed");
    for (int z = 2; z <= 4; ++z) {
        set(HexCoord(9, 7, z), "ladder");
    }
    // Doors and ladders are read by the same workers, so their answers are also taken once on the
    // main thread as a reference.
    const HexDoorManager::DoorTarget door = HexDoorManager::getMoveTargetDoor(start, HexCoord2d::DIRECTION_2, 2, 1, terrain);
    const HexLadderManager::LadderExtent ladder = HexLadderManager::getLadderBaseAndHeight(HexCoord(9, 7, 3), terrain);
    ASSERT_TRUE(door.found);
    ASSERT_EQ(ladder.height, 3);
    // Holds two results per direction: the forward one at index 2 * d and the reversed one at 2 *
    // d + 1. The first call to fastFloorProfile also loads the profile here, before a worker needs
    // it.
    std::vector<MoveTarget> expected;
    for (int d = 0; d < 6; ++d) {
        const auto direction = static_cast<HexCoord2d::HexDirection>(d);
        expected.push_back(H::getMoveTargetTile(terrain, start, direction, 2, 1, fastFloorProfile()));
        expected.push_back(H::getMoveTargetTileReversed(terrain, start, direction, 2, 2, fastFloorProfile()));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        // The workers capture the locals by reference, which holds only because they are joined
        // before the test returns. They count differences in an atomic instead of asserting in the
        // thread.
        workers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                for (int d = 0; d < 6; ++d) {
                    const auto direction = static_cast<HexCoord2d::HexDirection>(d);
                    const MoveTarget a = H::getMoveTargetTile(terrain, start, direction, 2, 1, fastFloorProfile());
                    const MoveTarget b = H::getMoveTargetTileReversed(terrain, start, direction, 2, 2, fastFloorProfile());
                    const MoveTarget& ea = expected[2 * d];
                    const MoveTarget& eb = expected[2 * d + 1];
                    if (a.found != ea.found || a.pos != ea.pos || a.speed != ea.speed || b.found != eb.found ||
                        b.pos != eb.pos || b.speed != eb.speed) {
                        ++mismatches;
                    }
                }
                const HexDoorManager::DoorTarget d =
                    HexDoorManager::getMoveTargetDoor(start, HexCoord2d::DIRECTION_2, 2, 1, terrain);
                const HexLadderManager::LadderExtent l =
                    HexLadderManager::getLadderBaseAndHeight(HexCoord(9, 7, 3), terrain);
                if (d.found != door.found || d.pos != door.pos || l.base != ladder.base || l.height != ladder.height) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // Guards against a reference that is wrong in the same way everywhere. Index 2 is the forward
    // search in direction 1, up onto the stone; index 8 is direction 4, down to the dirt.
    EXPECT_EQ(expected[2].pos, HexCoord(9, 8, 2));
    EXPECT_EQ(expected[8].pos, HexCoord(7, 8, 0));
}

} // namespace
