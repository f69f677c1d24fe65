/*
 * Opens and closes a single ruler window on events and forwards drawing and focus to it while it
 * exists. Control events choose the creature whose ruler events count, and closeMenu saves the
 * level count that the next window starts from.
 */
#include "graphics/hud/DebugRulerMenuHandler.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/hud/DebugRulerMenu.h"

DebugRulerMenuHandler::DebugRulerMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugInterfaceMenuI(world, false), interface(interface), creatureId(creatureId) {
    controlSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    // With id 0 there is no creature yet, so the ruler subscription waits for the first own
    // control event.
    if (creatureId != 0) subscribeToCreatureEvents();
}

DebugRulerMenuHandler::~DebugRulerMenuHandler() {
    ruler.reset();
    creatureSubscriptions.clear();
    controlSubscriptions.clear();
}

void DebugRulerMenuHandler::subscribeToCreatureEvents() {
    // Dropping the old subscription first keeps one at a time; two would toggle twice per event,
    // opening the window and closing it at once.
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::OPEN_RULER_EVENT,
        [this](HexEvent* event) {
            if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) == creatureId) processOpenRulerEvent(event);
        },
        subscriptionLabel()));
}

void DebugRulerMenuHandler::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    subscribeToCreatureEvents();
}

void DebugRulerMenuHandler::processOpenRulerEvent(HexEvent*) {
    if (ruler) {
        closeMenu();
    } else {
        ruler = std::make_unique<DebugRulerMenu>(world, interface, rememberedLevels);
    }
}

void DebugRulerMenuHandler::closeMenu() {
    if (!ruler) return;
    // Must be read before the reset, which destroys the window holding the value.
    rememberedLevels = ruler->getLevelsAbove();
    ruler.reset();
}

void DebugRulerMenuHandler::draw() {
    // Checked before drawing, so a window that asked to close is not drawn again.
    if (ruler && ruler->hasCloseRequest()) closeMenu();
    if (ruler) ruler->draw();
}

bool DebugRulerMenuHandler::checkFocus(HexDraw::vec2d point) {
    // Answering false without a window lets the focus search go on to the windows behind.
    focused = ruler ? ruler->checkFocus(point) : false;
    return focused;
}

void DebugRulerMenuHandler::removeFocus() {
    focused = false;
    if (ruler) ruler->removeFocus();
}
