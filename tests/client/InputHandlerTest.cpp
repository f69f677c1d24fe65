// The window input handler: input injected through the window's callbacks,
// as the window delivers it, and the events that reach the bus: raw key and
// button events, the bound actions, the repeats of held keys every 10 steady
// ticks, the text focus that holds movement back, and the cursor owner.
#include "client/InputHandler.h"

#include "TemporaryFolder.h"
#include "TickHandler.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/window/TestWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// In the expected lines these show up as the digits after the key code or action name: 0 for a
// release, 1 for a press and 2 for the window's own repeat.
constexpr int RELEASE = GLFW_RELEASE;
constexpr int PRESS = GLFW_PRESS;
constexpr int REPEAT = GLFW_REPEAT;

// The input events of the bus as short lines, in dispatch order:
// "key <code> <action> <mods>", "<ACTION_NAME> <key action> <mods>",
// "button <button> <action>", "char <code point>", "move <x> <y>", "scroll <x> <y>".
class InputRecorder {
public:
    // One subscription per event type, all appending to the same vector, so a test sees the order
    // between different types as well as within one.
    InputRecorder() {
        record(HexEvent::HEX_KEY_EVENT, [](HexEvent* e) {
            return "key " + std::to_string(e->getValue<int32_t>(HexEvent::KEY_CODE)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::KEY_ACTION)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::KEY_MODS));
        });
        record(HexEvent::INPUT_ACTION_EVENT, [](HexEvent* e) {
            // The event carries the action as a number. It is turned into its name here, so the
            // expected lines do not depend on the order of the enumeration.
            const auto action = static_cast<HexInputLibrary::Action>(e->getValue<int32_t>(HexEvent::INPUT_ACTION));
            return HexInputLibrary::getInstance()->getActionName(action) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::KEY_ACTION)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::KEY_MODS));
        });
        record(HexEvent::MOUSE_BUTTON_EVENT, [](HexEvent* e) {
            return "button " + std::to_string(e->getValue<int32_t>(HexEvent::BUTTON)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::BUTTON_ACTION));
        });
        record(HexEvent::HEX_CHAR_EVENT,
               [](HexEvent* e) { return "char " + std::to_string(e->getValue<uint32_t>(HexEvent::CHAR_CODE)); });
        record(HexEvent::MOUSE_MOVE_EVENT, [](HexEvent* e) {
            return "move " + std::to_string(e->getValue<int32_t>(HexEvent::POS_X)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::POS_Y));
        });
        record(HexEvent::MOUSE_SCROLL_EVENT, [](HexEvent* e) {
            return "scroll " + std::to_string(e->getValue<int32_t>(HexEvent::POS_X)) + " " +
                   std::to_string(e->getValue<int32_t>(HexEvent::POS_Y));
        });
    }
    // Hands the lines over and leaves the vector empty, so each expectation covers only what was
    // dispatched since the previous take.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

private:
    // The description function is copied into the callback, since the parameter ends with this
    // call while the callback lives on. The callback also holds a plain pointer to this recorder,
    // so the recorder has to stay at its address while subscribed; the fixture keeps it behind a
    // unique_ptr.
    void record(HexEvent::EventType type, std::function<std::string(HexEvent*)> describe) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, describe](HexEvent* event) { lines.push_back(describe(event)); }, subscriptionLabel()));
    }
    std::vector<std::string> lines;
    // Declared after the lines and therefore destroyed before them: the subscriptions go while the
    // vector their callbacks write to still exists.
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

using Lines = std::vector<std::string>;

// Each test gets a new handler and recorder, but the window, the bus, the tick handler and the key
// bindings are shared by the whole process. SetUp and TearDown therefore bring that shared state
// back to a known start.
class InputHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is reset and initialized before the handler and the recorder are made, because a
        // reset afterwards would fall on the bus they had already been set up with.
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->resumeTicking();
        HexInputLibrary::getInstance()->clearBindings();
        HexInputLibrary::getInstance()->loadDefaults();
        window = test_window::sharedWindow();
        handler = std::make_unique<InputHandler>(window);
        recorder = std::make_unique<InputRecorder>();
    }
    void TearDown() override {
        // The handler and the recorder go first, while the window and the bus they were made for
        // are still in place. Then the shared window loses its callbacks and gets its arrow back,
        // and the default bindings return in case the test loaded others.
        handler.reset();
        recorder.reset();
        test_window::clearCallbacks(window);
        window->setCursorType(WindowHandler::ARROW_CURSOR);
        EventHandler::getInstance()->reset();
        HexInputLibrary::getInstance()->clearBindings();
        HexInputLibrary::getInstance()->loadDefaults();
    }

    // Input as the window delivers it, then the bus's dispatch.
    void key(int code, int action, int mods = 0) {
        window->keyCallback(code, 0, action, mods);
        drain();
    }
    // Injected input reaches the recorder only when the bus dispatches it, so an expectation
    // placed before a drain would find no lines.
    static void drain() { EventHandler::getInstance()->processEvents(); }
    // Main-loop steps: each advances the steady tick and dispatches.
    static void steadyTicks(int count) {
        // Dispatching after every tick, not once at the end, keeps the events of one tick apart
        // from those of the next, as in a running main loop.
        for (int i = 0; i < count; ++i) {
            TickHandler::getInstance()->tick();
            drain();
        }
    }
    void focus(uint64_t requester, bool focused) {
        EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(requester, focused));
        drain();
    }
    void cursor(uint64_t requester, int32_t type) {
        // The event takes the cursor type first and the requester second, the reverse of this
        // helper's own parameters.
        EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(type, requester));
        drain();
    }

    WindowHandler* window = nullptr;
    std::unique_ptr<InputHandler> handler;
    std::unique_ptr<InputRecorder> recorder;
};

const std::string LEFT = std::to_string(GLFW_KEY_LEFT);

} // namespace

TEST_F(InputHandlerTest, AHeldKeyAnnouncesItsActionsAtOnceThenEveryTenSteadyTicksUntilReleased) {
    // The default bindings give the left arrow two actions. One press therefore makes three lines:
    // the raw key first, then each action.
    key(GLFW_KEY_LEFT, PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"key " + LEFT + " 1 0", "ROTATE_LEFT 1 0", "TEXT_LEFT 1 0"}));
    for (int round = 0; round < 2; ++round) {
        // Nine silent ticks and then the tenth pin the interval from both sides. The rounds
        // announce at ticks 10 and 20 after the press, and the repeats carry action 1, that of the
        // press, not 2.
        steadyTicks(9);
        EXPECT_EQ(recorder->take(), Lines{}) << round;
        steadyTicks(1);
        EXPECT_EQ(recorder->take(), (Lines{"key " + LEFT + " 1 0", "ROTATE_LEFT 1 0", "TEXT_LEFT 1 0"})) << round;
    }
    key(GLFW_KEY_LEFT, RELEASE);
    EXPECT_EQ(recorder->take(), (Lines{"key " + LEFT + " 0 0", "ROTATE_LEFT 0 0", "TEXT_LEFT 0 0"}));
    // 25 ticks would hold two more repeats, at 10 and 20, if the release had left the chain
    // running.
    steadyTicks(25);
    EXPECT_EQ(recorder->take(), Lines{}) << "a released key repeats no more";
}

TEST_F(InputHandlerTest, TheWindowsOwnRepeatIsAnnouncedAtOnceAndRestartsTheWait) {
    // 87 is the code of W, and the last 1 of each line is the shift modifier.
    key(GLFW_KEY_W, PRESS, GLFW_MOD_SHIFT);
    EXPECT_EQ(recorder->take(), (Lines{"key 87 1 1", "MOVE_N 1 1"})) << "modifiers pass unchanged";
    // The press alone would announce again at tick 10. The window's repeat at tick 5 moves that to
    // tick 15, so the nine ticks that follow run to tick 14, past the old moment, in silence.
    steadyTicks(5);
    key(GLFW_KEY_W, REPEAT, GLFW_MOD_SHIFT);
    EXPECT_EQ(recorder->take(), (Lines{"key 87 2 1", "MOVE_N 2 1"}));
    steadyTicks(9);
    EXPECT_EQ(recorder->take(), Lines{}) << "ten steady ticks from the window's repeat, not from the press";
    steadyTicks(1);
    EXPECT_EQ(recorder->take(), (Lines{"key 87 2 1", "MOVE_N 2 1"})) << "the chain carries the repeat's action";
}

TEST_F(InputHandlerTest, AKeyWithoutBindingGivesOnlyItsKeyEventAndItsRepeats) {
    key(GLFW_KEY_F1, PRESS);
    // Of the three expected lines, the first is the press, the second the repeat at the tenth tick
    // and the third the release. The last ten ticks add nothing.
    steadyTicks(10);
    key(GLFW_KEY_F1, RELEASE);
    steadyTicks(10);
    const std::string f1 = std::to_string(GLFW_KEY_F1);
    EXPECT_EQ(recorder->take(), (Lines{"key " + f1 + " 1 0", "key " + f1 + " 1 0", "key " + f1 + " 0 0"}));
}

TEST_F(InputHandlerTest, WhileATextFieldHasTheFocusOnlyItsActionsGoOut) {
    focus(5, true);
    EXPECT_EQ(handler->getTextInputFocusOwner(), 5u);
    key(GLFW_KEY_W, PRESS);
    key(GLFW_KEY_W, RELEASE);
    EXPECT_EQ(recorder->take(), (Lines{"key 87 1 0", "key 87 0 0"})) << "movement waits, and so does its release";
    // The same key gives ROTATE_LEFT and TEXT_LEFT when no field has the focus. Here only the text
    // action passes, on the press and on the release, while the raw key event goes out regardless.
    key(GLFW_KEY_LEFT, PRESS);
    key(GLFW_KEY_LEFT, RELEASE);
    EXPECT_EQ(recorder->take(),
              (Lines{"key " + LEFT + " 1 0", "TEXT_LEFT 1 0", "key " + LEFT + " 0 0", "TEXT_LEFT 0 0"}));
    // CANCEL is among the actions that pass while a field has the focus. The character arrives by
    // its own callback and is reported as its code point in decimal: 0xE9 is 233.
    key(GLFW_KEY_ESCAPE, PRESS);
    window->characterCallback(0x00E9);
    drain();
    EXPECT_EQ(recorder->take(), (Lines{"key 256 1 0", "CANCEL 1 0", "char 233"}));

    // Only the holder gives the focus up; another field may take it over.
    focus(6, false);
    EXPECT_EQ(handler->getTextInputFocusOwner(), 5u);
    focus(7, true);
    EXPECT_EQ(handler->getTextInputFocusOwner(), 7u);
    // Requester 5 lost the focus to 7, so giving it up now must not take it from the new holder.
    focus(5, false);
    EXPECT_EQ(handler->getTextInputFocusOwner(), 7u);
    focus(7, false);
    // An owner of 0 means that no field holds the focus, and movement goes out again below.
    EXPECT_EQ(handler->getTextInputFocusOwner(), 0u);
    recorder->take();
    key(GLFW_KEY_W, PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"key 87 1 0", "MOVE_N 1 0"}));
}

TEST_F(InputHandlerTest, AKeyHeldBeforeTheFocusCameKeepsRepeatingAndIsReleased) {
    // What counts is the focus at the moment of the press. MOVE_N was announced before the field
    // took over, so its repeat at tick 10 and its release still go out; otherwise a listener would
    // be left with a movement that never ends.
    key(GLFW_KEY_W, PRESS);
    focus(9, true);
    steadyTicks(10);
    key(GLFW_KEY_W, RELEASE);
    EXPECT_EQ(recorder->take(),
              (Lines{"key 87 1 0", "MOVE_N 1 0", "key 87 1 0", "MOVE_N 1 0", "key 87 0 0", "MOVE_N 0 0"}));
}

TEST_F(InputHandlerTest, AnActionBoundTwiceIsAnnouncedTwicePerPressAndReleasedOnce) {
    TemporaryFolder folder;
    HexInputLibrary* library = HexInputLibrary::getInstance();
    // The library outlives the test, so its own path is put back as soon as the file is read. The
    // bindings themselves stay loaded until TearDown.
    const std::string kept = library->getConfigPath();
    library->setConfigPath(folder.write("bindings.txt", "INPUT\n{\n    PAUSE: GLFW_KEY_P\n    PAUSE: GLFW_KEY_P\n}\n"));
    library->loadConfig();
    library->setConfigPath(kept);

    // 80 is the code of P. The press and the repeat at tick 10 each give one key line and two
    // PAUSE lines, while the release gives a single PAUSE.
    key(GLFW_KEY_P, PRESS);
    steadyTicks(10);
    key(GLFW_KEY_P, RELEASE);
    EXPECT_EQ(recorder->take(), (Lines{"key 80 1 0", "PAUSE 1 0", "PAUSE 1 0", "key 80 1 0", "PAUSE 1 0", "PAUSE 1 0",
                                       "key 80 0 0", "PAUSE 0 0"}));
}

TEST_F(InputHandlerTest, MouseButtonsScrollAndMotionBecomeEvents) {
    focus(3, true);
    window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, PRESS, 0);
    // The modifier, 2 for control, shows only in the SELECT line, since the recorder's button line
    // has none.
    window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, RELEASE, GLFW_MOD_CONTROL);
    // GLFW counts buttons from 0, so button 6 is reported as 5. It has no action bound and gives
    // just its raw line.
    window->mouseButtonCallback(GLFW_MOUSE_BUTTON_6, PRESS, 0);
    // Fractions are cut toward zero, not rounded down: 0.5 becomes 0 and -1.7 becomes -1, and in
    // the motion below 10.9 becomes 10 and -0.5 becomes 0.
    window->scrollCallback(0.5, -1.7);
    handler->mouseMoveEvent(10.9, -0.5);
    drain();
    EXPECT_EQ(recorder->take(),
              (Lines{"button 0 1", "SELECT 1 0", "button 0 0", "SELECT 0 2", "button 5 1", "scroll 0 -1", "move 10 0"}))
        << "a click reaches the interface whatever the focus";
    steadyTicks(10);
    EXPECT_EQ(recorder->take(), Lines{}) << "buttons do not repeat";
}

TEST_F(InputHandlerTest, TheFirstRequesterOwnsTheCursorUntilItAsksForTheArrow) {
    // Requester 3 comes first and takes the cursor. 2 and 4 only wait, although 2 has the lower
    // number.
    cursor(3, WindowHandler::CROSSHAIR_CURSOR);
    cursor(2, WindowHandler::HORIZONTAL_RESIZE_CURSOR);
    cursor(4, WindowHandler::VERTICAL_RESIZE_CURSOR);
    EXPECT_EQ(handler->getCursorOwner(), 3u);
    EXPECT_EQ(window->getCursorType(), WindowHandler::CROSSHAIR_CURSOR);
    cursor(3, WindowHandler::VERTICAL_RESIZE_CURSOR);
    EXPECT_EQ(window->getCursorType(), WindowHandler::CROSSHAIR_CURSOR) << "even the owner's new type waits";
    // This also withdraws the waiting request of 2. When 3 lets go below, 4 is the lowest
    // requester still wanting something other than the arrow.
    cursor(2, WindowHandler::ARROW_CURSOR);
    EXPECT_EQ(handler->getCursorOwner(), 3u) << "only the owner's arrow hands the cursor on";

    // The owner lets go: the lowest waiting requester with a non-arrow type takes over.
    cursor(3, WindowHandler::ARROW_CURSOR);
    EXPECT_EQ(handler->getCursorOwner(), 4u);
    EXPECT_EQ(window->getCursorType(), WindowHandler::VERTICAL_RESIZE_CURSOR);
    // With nobody left waiting, the owner falls back to 0 and the window to the arrow.
    cursor(4, WindowHandler::ARROW_CURSOR);
    EXPECT_EQ(handler->getCursorOwner(), 0u);
    EXPECT_EQ(window->getCursorType(), WindowHandler::ARROW_CURSOR);
    cursor(8, WindowHandler::ARROW_CURSOR);
    EXPECT_EQ(handler->getCursorOwner(), 0u) << "asking for the arrow takes nothing";
}

TEST_F(InputHandlerTest, AReplacedHandlerNoLongerHearsTheWindow) {
    // The old handler is destroyed before the new one is built. Assigning alone would build the
    // new one first and let the old one's destructor run after the new one had attached itself to
    // the window.
    handler.reset();
    handler = std::make_unique<InputHandler>(window);
    key(GLFW_KEY_E, PRESS);
    EXPECT_EQ(recorder->take(), (Lines{"key 69 1 0", "MOVE_NE 1 0"})) << "announced once, by the new handler";
}
