// The movement keys: the camera angle and the directions the six keys walk
// at each angle, the requests a press, a held key, Shift and a release send,
// and, end to end, keys injected through the window that move the controlled
// creature of a flat world the right way before and after a camera turn.
#include "client/HexUserMovementHandler.h"

#include "FlatWorldFixture.h"
#include "client/HexInputLibrary.h"
#include "client/InputHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/window/TestWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace flat_world;

namespace {

using Lines = std::vector<std::string>;
using A = HexInputLibrary;

// The requests of the movement keys as short lines: "move <creature> <direction>",
// "turn <creature> <direction>", "stop <creature>", "follow", "camera <angle>".
class RequestRecorder {
public:
    // Five event types are subscribed, and all of them append to one list, so the lines keep the
    // order in which the events were dispatched. The tests compare whole lists and so check order
    // and absence as well as content.
    RequestRecorder() {
        record(HexEvent::CREATURE_MOVE_REQUEST_EVENT, [](HexEvent* e) {
            return "move " + std::to_string(e->getValue<uint64_t>(HexEvent::CREATURE_ID)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::DIRECTION));
        });
        record(HexEvent::CREATURE_ROTATE_REQUEST_EVENT, [](HexEvent* e) {
            return "turn " + std::to_string(e->getValue<uint64_t>(HexEvent::CREATURE_ID)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::DIRECTION));
        });
        record(HexEvent::CREATURE_STOP_REQUEST_EVENT,
               [](HexEvent* e) { return "stop " + std::to_string(e->getValue<uint64_t>(HexEvent::CREATURE_ID)); });
        // The line carries the mode, with " moved" added when the position is not exactly the
        // origin. A plain "follow 0" therefore checks both mode 0 and a zero position.
        record(HexEvent::SET_CAMERA_MODE_EVENT, [](HexEvent* e) {
            const auto position = e->getValue<std::array<float, 3>>(HexEvent::CAMERA_POS);
            const bool origin = position == std::array<float, 3>{0.0f, 0.0f, 0.0f};
            return "follow " + std::to_string(e->getValue<int32_t>(HexEvent::CAMERA_MODE)) + (origin ? "" : " moved");
        });
        record(HexEvent::ROTATE_CAMERA_EVENT,
               [](HexEvent* e) { return "camera " + std::to_string(e->getValue<int32_t>(HexEvent::ANGLE)); });
    }
    // Hands over the lines and leaves the list empty, so each expectation covers only what came
    // since the previous call. Tests also call it just to discard what the setup caused.
    Lines take() { return std::exchange(lines, {}); }

private:
    // The callback holds this recorder's address, so the recorder must stay where it is for as
    // long as its subscriptions live.
    void record(HexEvent::EventType type, std::function<std::string(HexEvent*)> describe) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, describe](HexEvent* event) { lines.push_back(describe(event)); }, subscriptionLabel()));
    }
    // Members are destroyed in reverse order: the subscriptions go first, while the list their
    // callbacks append to still exists.
    Lines lines;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

class HexUserMovementHandlerTest : public FlatWorldTest {
protected:
    // The recorder is built before the handler so that it catches the starting angle the handler
    // announces; the first line a test can take is "camera 60".
    void SetUp() override {
        FlatWorldTest::SetUp();
        recorder = std::make_unique<RequestRecorder>();
        keys = std::make_unique<HexUserMovementHandler>(&world);
        drain();
    }
    // Undoes the setup in reverse. The handler was given the address of the fixture's world, so it
    // goes before the base class tears down.
    void TearDown() override {
        keys.reset();
        recorder.reset();
        FlatWorldTest::TearDown();
    }
    // Connection 0 stands for the local player; a control event with another connection leaves the
    // handler's creature as it was.
    void control(uint64_t connection, uint64_t creature) {
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(connection, creature));
        drain();
    }
    // Feeds the action straight to the bus, past the window and the key bindings, and dispatches
    // it before returning, so consecutive inputs never share a dispatch.
    void input(A::Action action, int32_t keyAction, int32_t mods = 0) {
        EventHandler::addEvent(HexEvent::makeInputActionEvent(action, keyAction, mods));
        drain();
    }
    std::vector<int32_t> directions() const {
        std::vector<int32_t> walked;
        for (A::Action action : {A::MOVE_NW, A::MOVE_N, A::MOVE_NE, A::MOVE_SE, A::MOVE_S, A::MOVE_SW}) {
            // The direction starts at zero, which is also a valid direction, so only the returned
            // flag tells a failed lookup from a real answer.
            HexCoord2d::HexDirection direction{};
            EXPECT_TRUE(keys->getKeyDirection(action, direction));
            walked.push_back(direction);
        }
        return walked;
    }

    std::unique_ptr<RequestRecorder> recorder;
    std::unique_ptr<HexUserMovementHandler> keys;
};

} // namespace

TEST_F(HexUserMovementHandlerTest, TheCameraStartsAt60AndEveryTurnReaimsTheKeys) {
    EXPECT_EQ(recorder->take(), Lines{"camera 60"});
    EXPECT_EQ(keys->getCameraAngle(), 60);
    struct Row {
        int32_t angle;
        std::vector<int32_t> walked; // MOVE_NW .. MOVE_SW
    };
    // Each turn to the right lowers every key's direction by one, modulo 6: MOVE_N goes from 1 at
    // 60 to 0 at 120 and 5 at 180. Along a row, each key is also one lower than the key before it.
    const std::vector<Row> turningRight = {
        {120, {1, 0, 5, 4, 3, 2}}, {180, {0, 5, 4, 3, 2, 1}}, {240, {5, 4, 3, 2, 1, 0}},
        {300, {4, 3, 2, 1, 0, 5}}, {0, {3, 2, 1, 0, 5, 4}},   {60, {2, 1, 0, 5, 4, 3}},
    };
    // Six turns of 60 make a full circle, so the last row is also the starting state.
    EXPECT_EQ(directions(), turningRight.back().walked);
    for (const Row& row : turningRight) {
        keys->shiftCamera(60);
        drain();
        EXPECT_EQ(keys->getCameraAngle(), row.angle);
        EXPECT_EQ(directions(), row.walked) << row.angle;
        // MOVE_N walks the view direction, (8 - angle / 60) mod 6.
        EXPECT_EQ(directions()[1], (8 - row.angle / 60) % 6);
        EXPECT_EQ(recorder->take(), Lines{"camera " + std::to_string(row.angle)});
    }
    // Both turns are made before the dispatch, and each still announces its own angle: 60 to 0,
    // then 0 to 300 rather than -60.
    keys->shiftCamera(-60);
    keys->shiftCamera(-60);
    drain();
    EXPECT_EQ(recorder->take(), (Lines{"camera 0", "camera 300"})) << "left from 0 is 300";
    HexCoord2d::HexDirection unused{};
    EXPECT_FALSE(keys->getKeyDirection(A::PAUSE, unused));
}

TEST_F(HexUserMovementHandlerTest, CameraKeysTurnOnReleaseOnly) {
    recorder->take();
    input(A::ROTATE_LEFT, A::KEY_PRESS);
    input(A::ROTATE_LEFT, A::KEY_REPEAT);
    EXPECT_EQ(recorder->take(), Lines{});
    input(A::ROTATE_LEFT, A::KEY_RELEASE, GLFW_MOD_CONTROL);
    EXPECT_EQ(recorder->take(), Lines{"camera 0"}) << "whatever modifiers are held";
    input(A::ROTATE_RIGHT, A::KEY_RELEASE);
    input(A::ROTATE_RIGHT, A::KEY_RELEASE);
    EXPECT_EQ(recorder->take(), (Lines{"camera 60", "camera 120"}));
    input(A::PAUSE, A::KEY_RELEASE);
    input(A::ABILITY_3, A::KEY_PRESS);
    input(A::TEXT_LEFT, A::KEY_RELEASE);
    EXPECT_EQ(recorder->take(), Lines{}) << "other actions are not the movement keys' business";
}

TEST_F(HexUserMovementHandlerTest, AHeldKeyMovesEveryTenTicksUntilReleased) {
    control(0, 42);
    recorder->take();
    // Ticks below are counted from the press, so the repeats fall due at t + 10, t + 20 and t +
    // 30.
    const uint32_t t = now();
    input(A::MOVE_N, A::KEY_PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"move 42 1", "follow 0"}));
    runUntil(t + 9);
    EXPECT_EQ(recorder->take(), Lines{});
    runUntil(t + 10);
    EXPECT_EQ(recorder->take(), Lines{"move 42 1"}) << "a repeat moves but leaves the camera be";
    runUntil(t + 20);
    EXPECT_EQ(recorder->take(), Lines{"move 42 1"});

    // A turn while the key is held: the next repeat walks the new way.
    input(A::ROTATE_RIGHT, A::KEY_RELEASE);
    // The direction is looked up at each repeat, not kept from the press: at 120 MOVE_N walks 0
    // instead of 1.
    runUntil(t + 30);
    EXPECT_EQ(recorder->take(), (Lines{"camera 120", "move 42 0"}));

    // A new press moves at once and restarts the wait.
    runUntil(t + 35);
    // MOVE_N was never released, yet its repeat due at t + 40 does not come: the new key takes
    // over, and its own first repeat is due at t + 45.
    input(A::MOVE_SW, A::KEY_PRESS);
    runUntil(t + 44);
    EXPECT_EQ(recorder->take(), (Lines{"move 42 2", "follow 0"}));
    runUntil(t + 45);
    EXPECT_EQ(recorder->take(), Lines{"move 42 2"});

    input(A::MOVE_SW, A::KEY_RELEASE);
    // Another repeat would have been due at t + 55; running well past it shows that the release
    // ended the repeat.
    runUntil(t + 80);
    EXPECT_EQ(recorder->take(), Lines{"stop 42"});
}

TEST_F(HexUserMovementHandlerTest, TheWindowsRepeatMovesAtOnceAndEndsTheOwnRepeat) {
    control(0, 42);
    recorder->take();
    const uint32_t t = now();
    input(A::MOVE_S, A::KEY_PRESS);
    runUntil(t + 3);
    // Comes before the own repeat due at t + 10. It acts like a press, camera line included, and
    // nothing follows up to t + 40, so from here only further window repeats would move the
    // creature.
    input(A::MOVE_S, A::KEY_REPEAT);
    runUntil(t + 40);
    EXPECT_EQ(recorder->take(), (Lines{"move 42 4", "follow 0", "move 42 4", "follow 0"}));
}

TEST_F(HexUserMovementHandlerTest, ShiftTurnsTheCreatureWithoutMovingOrStopping) {
    control(0, 42);
    recorder->take();
    const uint32_t t = now();
    input(A::MOVE_NE, A::KEY_PRESS);
    input(A::MOVE_NE, A::KEY_PRESS, GLFW_MOD_SHIFT);
    input(A::MOVE_NE, A::KEY_RELEASE, GLFW_MOD_SHIFT);
    // Shift together with Control neither turns nor moves: the four inputs yield one move with its
    // camera line and a single turn.
    input(A::MOVE_NE, A::KEY_PRESS, GLFW_MOD_SHIFT | GLFW_MOD_CONTROL);
    EXPECT_EQ(recorder->take(), (Lines{"move 42 0", "follow 0", "turn 42 0"}));
    runUntil(t + 10);
    EXPECT_EQ(recorder->take(), Lines{"move 42 0"}) << "a release with Shift held leaves the repeat running";
    input(A::MOVE_NE, A::KEY_RELEASE);
    EXPECT_EQ(recorder->take(), Lines{"stop 42"});
}

TEST_F(HexUserMovementHandlerTest, AServerTakesOnlyItsOwnPlayersCreature) {
    // The recorder is not emptied first, so the expected list opens with the starting angle. The
    // same key is then tried in three states: no control, control by connection 5, control by
    // connection 0.
    input(A::MOVE_N, A::KEY_PRESS);
    input(A::MOVE_N, A::KEY_RELEASE);
    control(5, 77);
    input(A::MOVE_N, A::KEY_PRESS);
    input(A::MOVE_N, A::KEY_RELEASE);
    control(0, 78);
    input(A::MOVE_N, A::KEY_PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"camera 60", "move 0 1", "follow 0", "stop 0", "move 0 1", "follow 0", "stop 0",
                                       "move 78 1", "follow 0"}))
        << "before any control the requests name creature 0; a remote player's control is not ours";
    EXPECT_EQ(keys->getControlledCreatureId(), 78u);
}

// Keys pressed in the window, through the input handler and the bus, move the
// controlled creature: W walks the view direction, 1 at the start and 0 after
// one turn to the right.
TEST_F(HexUserMovementHandlerTest, KeysInTheWindowMoveTheControlledCreatureTheWayTheCameraLooks) {
    WindowHandler* window = test_window::sharedWindow();
    // The input library is a shared instance, so its bindings are reset to the defaults that tie W
    // and the right arrow to their actions.
    HexInputLibrary::getInstance()->clearBindings();
    HexInputLibrary::getInstance()->loadDefaults();
    InputHandler inputHandler(window);
    TickHandler* clock = TickHandler::getInstance();
    clock->resumeTicking();
    const HexCoord start{8, 8, 1};
    // The other tests name creatures that need not exist, as they check requests only; here a real
    // one is needed to follow its position.
    HexCreature* walker = addCreature(3001, start);
    control(0, 3001);
    recorder->take();
    // A main-loop step: the clock, the window's input, the dispatch.
    auto step = [&](int key, int action) {
        clock->tick();
        window->keyCallback(key, 0, action, 0);
        drain();
    };
    auto neighbour = [](const HexCoord& from, int32_t direction) {
        const HexCoord2d column =
            HexCoord2d(from) + HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction));
        return HexCoord(column.q, column.r, from.z);
    };

    // The press alone sets the target, one column away in direction 1.
    step(GLFW_KEY_W, GLFW_PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"move 3001 1", "follow 0"}));
    EXPECT_EQ(walker->getTargetPos(), neighbour(start, 1));
    step(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_EQ(recorder->take(), Lines{"stop 3001"});
    // The release ends the requests but not the step already begun, which gets 300 ticks to
    // finish.
    runUntil(now() + 300);

    const HexCoord arrived = walker->getPos();
    EXPECT_EQ(arrived, neighbour(start, 1));
    // The press turns nothing; the one camera line comes from the release.
    step(GLFW_KEY_RIGHT, GLFW_PRESS);
    step(GLFW_KEY_RIGHT, GLFW_RELEASE);
    EXPECT_EQ(recorder->take(), Lines{"camera 120"});
    step(GLFW_KEY_W, GLFW_PRESS);
    step(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_EQ(recorder->take(), (Lines{"move 3001 0", "follow 0", "stop 3001"}));
    EXPECT_EQ(walker->getTargetPos(), neighbour(arrived, 0));
    // The window is shared and outlives the local input handler, so its callbacks are cleared
    // while that handler still exists. The checks above are EXPECTs, which do not return early, so
    // a failed one still gets here.
    test_window::clearCallbacks(window);
}
