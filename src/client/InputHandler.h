// The window input handler: turns the window's key, character, cursor,
// mouse button and scroll callbacks into events on the bus, and every key or
// button event into one INPUT_ACTION_EVENT per action bound to it (the key
// binding library decides which). Everything that reacts to the player's keys
// listens to INPUT_ACTION_EVENT, not to raw keys.
//
// A held key is announced again every 10 steady ticks (steady ticks run on
// while the game is paused, so keys repeat in pause too). While a text field
// holds the input focus (TEXT_INPUT_FOCUS_EVENT) key actions are held back,
// except those a text field needs (CANCEL, CHAT, CONSOLE and the six TEXT_
// actions); raw key and character events always go out. A release is
// announced only for an action whose press was. It also shows the standard
// cursor asked for by CURSOR_UPDATE_EVENT: the first requester to ask for a
// non-arrow cursor owns it until it asks for the arrow again.
//
// The world manager builds one on its window and owns it; a new one replaces
// the window's callbacks. Main thread only; all announcing is queued on the
// bus and delivered when it dispatches.
#pragma once

#include "client/HexInputLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class WindowHandler;

class InputHandler {
public:
    // Steady ticks between two announcements of a held key.
    static constexpr uint32_t KEY_REPEAT_STEADY_TICKS = 10;

    explicit InputHandler(WindowHandler* window);
    virtual ~InputHandler();
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // The window's callbacks.
    void keyEvent(int key, int scancode, int action, int mods);
    void charEvent(unsigned int codePoint);
    void mouseMoveEvent(double x, double y);
    void mouseButtonEvent(int button, int action, int mods);
    void scrollEvent(double xOffset, double yOffset);

    // Announces the key's bound actions, holding back what the focus and the
    // press-release pairing ask.
    void sendKeyActions(int key, int action, int mods);

    void processTextInputFocusEvent(HexEvent* event);
    void processCursorUpdate(HexEvent* event);
    void processCustomCursorUpdate(HexEvent* event);

    // The requester whose text field has the focus; 0 when none.
    uint64_t getTextInputFocusOwner() const { return textInputFocusOwner; }
    // The requester whose standard cursor is shown; 0 when none.
    uint64_t getCursorOwner() const { return cursorOwner; }

private:
    // One repeat of a held key: schedules the next, then announces again.
    void keyRepeatEvent(int key, int scancode, int action, int mods);
    // The key's next repeat, KEY_REPEAT_STEADY_TICKS from now, replacing any pending one.
    void scheduleKeyRepeat(int key, int scancode, int action, int mods);

    WindowHandler* window; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    uint64_t textInputFocusOwner = 0;
    // (key code, action) pairs whose press was announced and release not yet.
    std::set<std::pair<int32_t, HexInputLibrary::Action>> activeKeyActions;
    // Key code -> the one-shot steady-tick subscription of its next repeat.
    std::map<int32_t, std::unique_ptr<EventSubscription>> keyRepeatSubscriptions;
    uint64_t cursorOwner = 0;
    // Requester id -> the cursor type it asked for last; never shrinks.
    std::map<uint64_t, int32_t> cursorRequests;
};
