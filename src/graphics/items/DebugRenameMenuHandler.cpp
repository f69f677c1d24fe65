/*
 * Opens, replaces and destroys the rename window on behalf of the controlled creature. A control
 * event picks the creature to listen for, that creature's open event builds the window, and draw
 * later removes it once it has asked to close.
 */
#include "graphics/items/DebugRenameMenuHandler.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"

DebugRenameMenuHandler::DebugRenameMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugInterfaceMenuI(world, false), interface(interface), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    if (creatureId != 0) subscribeToCreatureEvents();
}

DebugRenameMenuHandler::~DebugRenameMenuHandler() {
    menu.reset();
    creatureSubscriptions.clear();
    subscriptions.clear();
}

void DebugRenameMenuHandler::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    subscribeToCreatureEvents();
}

void DebugRenameMenuHandler::subscribeToCreatureEvents() {
    // Dropping the old subscription stops the former creature's events from opening windows. The
    // control subscription sits in the other vector, so this clear does not destroy it while its
    // own handler is running.
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::OPEN_RENAME_MENU_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processOpenRenameMenuEvent(event); }, subscriptionLabel()));
}

void DebugRenameMenuHandler::processOpenRenameMenuEvent(HexEvent* event) {
    const auto targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // The old window goes first, so its focus release precedes the new window's claim.
    menu.reset();
    // make_unique finishes the new window before the assignment would destroy an old one, hence
    // the separate reset above.
    menu = std::make_unique<DebugRenameMenu>(world, interface, creatureId, targetId);
}

void DebugRenameMenuHandler::draw() {
    if (!menu) return;
    // Destroying the window here, not in its own event handlers, keeps it from being deleted while
    // one of its callbacks still runs.
    if (menu->hasCloseRequest()) {
        menu.reset();
        return;
    }
    menu->draw();
}
