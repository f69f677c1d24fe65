/*
 * Opens, places and closes creature information windows, keyed by creature id. An event leads to
 * addCreatureInfoMenu, which sizes the window, asks the interface for a position and hands it to
 * menus; draw then removes the windows that asked to close before it draws the rest.
 */
#include "graphics/items/DebugCreatureInfoMenuHandler.h"

#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"

DebugCreatureInfoMenuHandler::DebugCreatureInfoMenuHandler(HexWorld* world, DebugInterface* interface)
    : DebugInterfaceMenuI(world, true), interface(interface) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::SELECTED_CREATURE_INFO_EVENT, [this](HexEvent* event) { processSelectedCreatureInfoEvent(event); },
        subscriptionLabel()));
}

// The windows are destroyed while the handler is still whole; then the handle whose callback
// captures this is dropped.
DebugCreatureInfoMenuHandler::~DebugCreatureInfoMenuHandler() {
    menus.clear();
    subscriptions.clear();
}

void DebugCreatureInfoMenuHandler::processSelectedCreatureInfoEvent(HexEvent* event) {
    addCreatureInfoMenu(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void DebugCreatureInfoMenuHandler::addCreatureInfoMenu(uint64_t creatureId) {
    auto menu = std::make_unique<DebugCreatureInfoMenu>(world, interface, creatureId);
    // Gives the window its size of 400 by 400; the corner at 0, 0 is provisional.
    menu->setBorders(0, 400, 0, 400);
    const HexDraw::vec2d menuSize = menu->getSize();
    const HexDraw::vec2d c = interface->findNewMenuPosition(menuSize);
    // Turns the centre found into borders: centre 600, 300 with size 400 by 400 gives x from 400
    // to 800 and y from 100 to 500.
    menu->setBorders(static_cast<int32_t>(c.x - menuSize.x / 2), static_cast<int32_t>(c.x + menuSize.x / 2),
                     static_cast<int32_t>(c.y - menuSize.y / 2), static_cast<int32_t>(c.y + menuSize.y / 2));
    if (menus.contains(creatureId)) return; // the open window stays; the new one is dropped
    menus.add(creatureId, std::move(menu));
}

void DebugCreatureInfoMenuHandler::checkCloseRequests() {
    for (const uint64_t creatureId : menus.closeRequests()) menus.erase(creatureId);
}

void DebugCreatureInfoMenuHandler::draw() {
    checkCloseRequests();
    menus.draw();
}
