/*
 * Opens and closes book windows, keyed by ability id, for the creature under control. A control
 * event replaces the creature and renews the filtered subscription, whose open-book events then
 * toggle windows. Close requests from the windows are collected at the next draw.
 */
#include "graphics/items/DebugBookMenuHandler.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"

DebugBookMenuHandler::DebugBookMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugInterfaceMenuI(world, false), interface(interface), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    // An id of 0 means no creature yet; the subscription then waits for the first control event.
    if (creatureId != 0) subscribeToCreatureEvents();
}

DebugBookMenuHandler::~DebugBookMenuHandler() {
    menus.clear();
    creatureSubscriptions.clear();
    subscriptions.clear();
}

void DebugBookMenuHandler::processCreatureControlEvent(HexEvent* event) {
    // Control events that are not this client's own must not redirect the handler to another
    // creature.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    subscribeToCreatureEvents();
}

void DebugBookMenuHandler::subscribeToCreatureEvents() {
    // The filter holds the id given at subscription, so the old one is dropped first; otherwise
    // the former creature's books would still open here. Windows already open are kept.
    creatureSubscriptions.clear();
    creatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::OPEN_BOOK_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processOpenBookEvent(event); }, subscriptionLabel()));
}

void DebugBookMenuHandler::processOpenBookEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const bool open = menus.contains(abilityId);
    DiagnosticLine("DebugBookMenuHandler", "processOpenBookEvent", __LINE__)
        .value("ability_id", abilityId)
        .value("main_creature_id", creatureId)
        << (open ? "menu already open, closing it" : "creating menu");
    // A second event for the same ability closes its window, so there is at most one per ability.
    if (open) {
        menus.erase(abilityId);
    } else {
        menus.add(abilityId, std::make_unique<DebugBookMenu>(world, interface, abilityId));
    }
}

void DebugBookMenuHandler::checkCloseRequests() {
    for (const uint64_t abilityId : menus.closeRequests()) menus.erase(abilityId);
}

void DebugBookMenuHandler::draw() {
    // Requests are handled before drawing, so a closed window is not drawn once more.
    checkCloseRequests();
    menus.draw();
}
