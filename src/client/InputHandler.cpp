#include "client/InputHandler.h"

#include "TickHandler.h"
#include "client/CustomCursorImage.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteSheets.h"
#include "graphics/window/WindowHandler.h"

#include <string>

namespace {

// The actions a text field needs; every other key action waits while one has the focus.
bool passesTextFocus(HexInputLibrary::Action action) {
    switch (action) {
    case HexInputLibrary::CANCEL:
    case HexInputLibrary::CHAT:
    case HexInputLibrary::CONSOLE:
    case HexInputLibrary::TEXT_LEFT:
    case HexInputLibrary::TEXT_RIGHT:
    case HexInputLibrary::TEXT_BACKSPACE:
    case HexInputLibrary::TEXT_DELETE:
    case HexInputLibrary::TEXT_HOME:
    case HexInputLibrary::TEXT_END: return true;
    default: return false;
    }
}

// Window coordinates and wheel offsets travel as whole numbers, cut toward zero.
int32_t truncated(double value) { return static_cast<int32_t>(value); }

} // namespace

InputHandler::InputHandler(WindowHandler* window) : window(window) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TEXT_INPUT_FOCUS_EVENT, [this](HexEvent* event) { processTextInputFocusEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CURSOR_UPDATE_EVENT, [this](HexEvent* event) { processCursorUpdate(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CURSOR_CUSTOM_UPDATE_EVENT, [this](HexEvent* event) { processCustomCursorUpdate(event); },
        subscriptionLabel()));
    window->registerKeyCallback(
        [this](int key, int scancode, int action, int mods) { keyEvent(key, scancode, action, mods); });
    window->registerCharacterCallback([this](unsigned int codePoint) { charEvent(codePoint); });
    window->registerCursorPosCallback([this](double x, double y) { mouseMoveEvent(x, y); });
    window->registerMouseButtonCallback(
        [this](int button, int action, int mods) { mouseButtonEvent(button, action, mods); });
    window->registerScrollCallback([this](double xOffset, double yOffset) { scrollEvent(xOffset, yOffset); });
}

// The window's callbacks are left in place: the world manager destroys a
// handler only right before its replacement registers anew, or together with
// the window.
InputHandler::~InputHandler() {
    keyRepeatSubscriptions.clear();
    subscriptions.clear();
}

void InputHandler::keyEvent(int key, int scancode, int action, int mods) {
    if (action == HexInputLibrary::KEY_RELEASE) {
        keyRepeatSubscriptions.erase(key);
    } else {
        scheduleKeyRepeat(key, scancode, action, mods);
    }
    EventHandler::addEvent(HexEvent::makeKeyEvent(key, scancode, action, mods));
    sendKeyActions(key, action, mods);
}

void InputHandler::scheduleKeyRepeat(int key, int scancode, int action, int mods) {
    const uint32_t due = TickHandler::tickAfter(TickHandler::getInstance()->getSteadyTick(), KEY_REPEAT_STEADY_TICKS);
    keyRepeatSubscriptions[key] = EventHandler::subscribeToSteadyTickEvent(
        due, [this, key, scancode, action, mods](HexEvent*) { keyRepeatEvent(key, scancode, action, mods); },
        subscriptionLabel());
}

void InputHandler::keyRepeatEvent(int key, int scancode, int action, int mods) {
    // Replacing the entry drops the subscription that is running now; the bus
    // keeps its callable alive until the dispatch ends, and the values are
    // copies here in any case.
    scheduleKeyRepeat(key, scancode, action, mods);
    EventHandler::addEvent(HexEvent::makeKeyEvent(key, scancode, action, mods));
    sendKeyActions(key, action, mods);
}

void InputHandler::sendKeyActions(int key, int action, int mods) {
    for (HexInputLibrary::Action bound : HexInputLibrary::getInstance()->getActionsForKey(key)) {
        const auto pair = std::make_pair(static_cast<int32_t>(key), bound);
        if (const auto active = activeKeyActions.find(pair); active != activeKeyActions.end()) {
            if (action == HexInputLibrary::KEY_RELEASE) {
                activeKeyActions.erase(active);
            }
            EventHandler::addEvent(HexEvent::makeInputActionEvent(bound, action, mods));
            continue;
        }
        // A release whose press was never announced stays silent, and so
        // does a press held back for a text field.
        if (action == HexInputLibrary::KEY_RELEASE) {
            continue;
        }
        if (textInputFocusOwner != 0 && !passesTextFocus(bound)) {
            continue;
        }
        activeKeyActions.insert(pair);
        EventHandler::addEvent(HexEvent::makeInputActionEvent(bound, action, mods));
    }
}

void InputHandler::charEvent(unsigned int codePoint) { EventHandler::addEvent(HexEvent::makeCharEvent(codePoint)); }

void InputHandler::mouseMoveEvent(double x, double y) {
    EventHandler::addEvent(HexEvent::makeMouseMoveEvent(truncated(x), truncated(y)));
}

void InputHandler::mouseButtonEvent(int button, int action, int mods) {
    EventHandler::addEvent(HexEvent::makeMouseButtonEvent(button, action, mods));
    // Buttons have no repeat and no focus rule: a click always reaches the interface.
    for (HexInputLibrary::Action bound : HexInputLibrary::getInstance()->getActionsForMouseButton(button)) {
        EventHandler::addEvent(HexEvent::makeInputActionEvent(bound, action, mods));
    }
}

void InputHandler::scrollEvent(double xOffset, double yOffset) {
    EventHandler::addEvent(HexEvent::makeMouseScrollEvent(truncated(xOffset), truncated(yOffset)));
}

void InputHandler::processTextInputFocusEvent(HexEvent* event) {
    const auto requester = event->getValue<uint64_t>(HexEvent::REQUESTER_ID);
    const auto focused = event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS);
    if (focused) {
        textInputFocusOwner = requester;
    } else if (textInputFocusOwner == requester) {
        // Only the holder gives the focus up: a field that lost it to
        // another must not take it from that one.
        textInputFocusOwner = 0;
    }
}

void InputHandler::processCursorUpdate(HexEvent* event) {
    const auto type = event->getValue<int32_t>(HexEvent::CURSOR_TYPE);
    const auto requester = event->getValue<uint64_t>(HexEvent::REQUESTER_ID);
    cursorRequests[requester] = type;
    if (cursorOwner != 0) {
        // While it owns the cursor, even the owner's new non-arrow type only waits.
        if (type != WindowHandler::ARROW_CURSOR || requester != cursorOwner) {
            return;
        }
        cursorOwner = 0;
        for (const auto& [waiting, waitingType] : cursorRequests) {
            if (waitingType != WindowHandler::ARROW_CURSOR) {
                cursorOwner = waiting;
                window->setCursorType(waitingType);
                return;
            }
        }
        window->setCursorType(WindowHandler::ARROW_CURSOR);
        return;
    }
    if (type == WindowHandler::ARROW_CURSOR) {
        return;
    }
    cursorOwner = requester;
    window->setCursorType(type);
}

void InputHandler::processCustomCursorUpdate(HexEvent* event) {
    const auto graphicsId = event->getValue<uint64_t>(HexEvent::GRAPHICS_ID);
    if (graphicsId == 0) {
        window->setCustomCursor(nullptr, 0, 0);
        return;
    }
    // The frame is cut from the loaded sheet's pixels; before the sheets are
    // loaded there is no sprite and the cursor stays as it is.
    const DebugSpriteDrawer* sheet = SpriteSheets::getInstance()->getSprite(graphicsId);
    if (sheet == nullptr) {
        return;
    }
    const CustomCursorImage image = CustomCursorImage::fromSprite(*sheet, event->getValue<uint32_t>(HexEvent::POS_X),
                                                                  event->getValue<uint32_t>(HexEvent::POS_Y),
                                                                  event->getValue<int32_t>(HexEvent::STACK_SIZE));
    if (image.width <= 0 || image.height <= 0) {
        return;
    }
    window->setCustomCursor(image.pixels.data(), static_cast<unsigned>(image.width),
                            static_cast<unsigned>(image.height));
}
