/*
 * Turns pointer moves and SELECT actions into changes of a clamped level count and posts the count
 * as draw height override events. The constructor posts the first override, each completed click
 * posts another, and the destructor posts the one that ends it. Mouse moves only store a position;
 * the two button tests read it for both clicking and highlighting, so the two work from the same
 * rectangles.
 */
#include "graphics/hud/DebugRulerMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/text/DebugTextDrawer.h"

#include <algorithm>

DebugRulerMenu::DebugRulerMenu(HexWorld* world, DebugInterface* interface, int32_t levelsAbove)
    : DebugMovableMenu(world, interface, true, true), levelsAbove(std::clamp(levelsAbove, -MAX_LEVELS, MAX_LEVELS)) {
    const HexDraw::vec2d screen = interface->getSize();
    // The first vector is the centre and the second the full size, as the button offsets below
    // expect.
    setBorders(HexDraw::vec2d{screen.x / 2, screen.y / 2}, HexDraw::vec2d{160, 60});
    // Both callbacks capture this, so the subscriptions are held as members and do not outlive the
    // window.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    // Inside the constructor the plain name is the unclamped parameter, so this-> is needed to
    // post the member: an argument of 100 posts 63.
    EventHandler::addEvent(HexEvent::makeSetDrawHeightOverrideEvent(true, this->levelsAbove));
}

DebugRulerMenu::~DebugRulerMenu() {
    EventHandler::addEvent(HexEvent::makeSetDrawHeightOverrideEvent(false, levelsAbove));
}

// The area is 30 by 20 pixels with its edges included: with minX 100 it runs from 108 to 138, and
// its middle, 123, is where drawMenuContent centres the minus sign. Move the two together.
bool DebugRulerMenu::isMouseOnDecreaseButton() const {
    return mouseX >= minX + 8 && mouseX <= minX + 38 && mouseY >= minY + 8 && mouseY <= minY + 28;
}

// Mirrors the decrease button from the right border: with maxX 260 it covers 222 to 252, centred
// on 237.
bool DebugRulerMenu::isMouseOnIncreaseButton() const {
    return mouseX >= maxX - 38 && mouseX <= maxX - 8 && mouseY >= minY + 8 && mouseY <= minY + 28;
}

bool DebugRulerMenu::hasSelection() const { return isMouseOnDecreaseButton() || isMouseOnIncreaseButton(); }

void DebugRulerMenu::changeLevelsAbove(int32_t delta) {
    levelsAbove = std::clamp(levelsAbove + delta, -MAX_LEVELS, MAX_LEVELS);
    EventHandler::addEvent(HexEvent::makeSetDrawHeightOverrideEvent(true, levelsAbove));
}

std::string DebugRulerMenu::formatLevels(int32_t levels) {
    // std::to_string writes the minus sign itself, so only zero and positive values get a prefix.
    std::string text = levels >= 0 ? "+" : "";
    text += std::to_string(levels);
    return text;
}

void DebugRulerMenu::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
}

void DebugRulerMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT) return;
    // The window test comes first because positions are stored wherever the pointer is, even when
    // this window does not have it.
    const int32_t underPointer = !isMouseOnWindow()          ? 0
                                 : isMouseOnDecreaseButton() ? -1
                                 : isMouseOnIncreaseButton() ? 1
                                                             : 0;
    if (keyAction == HexInputLibrary::KEY_PRESS) {
        // A press off both buttons stores 0, so a later release over a button does not count as a
        // click.
        pressedButton = underPointer;
        return;
    }
    if (keyAction != HexInputLibrary::KEY_RELEASE) return;
    // A click is a press and a release on the same button: a release that
    // ends a drag begun elsewhere (a window's title, an item) changes nothing.
    const int32_t pressed = pressedButton;
    // Cleared on every release, so one press serves one click at most. Pressing plus (1) and
    // releasing on minus (-1) changes nothing.
    pressedButton = 0;
    // The button code doubles as the step. Without the test for 0, a press and release both off
    // the buttons would match and post a needless event.
    if (underPointer != 0 && underPointer == pressed) changeLevelsAbove(underPointer);
}

void DebugRulerMenu::drawMenuContent() {
    // 18 is the middle of the buttons' vertical range, 8 to 28.
    const float y = static_cast<float>(minY + 18);
    const DebugTextDrawer::Color3 white{1, 1, 1};
    const DebugTextDrawer::Color3 grey{0.6f, 0.6f, 0.6f};
    DebugTextDrawer::drawOutlinedText2d("-", {static_cast<float>(minX + 23), y}, 0,
                                        isMouseOnDecreaseButton() ? white : grey, DebugTextDrawer::CENTER);
    DebugTextDrawer::drawOutlinedText2d(formatLevels(levelsAbove), {static_cast<float>(minX + size.x / 2), y}, 0,
                                        {0.8f, 0.8f, 0.8f}, DebugTextDrawer::CENTER);
    DebugTextDrawer::drawOutlinedText2d("+", {static_cast<float>(maxX - 23), y}, 0,
                                        isMouseOnIncreaseButton() ? white : grey, DebugTextDrawer::CENTER);
}
