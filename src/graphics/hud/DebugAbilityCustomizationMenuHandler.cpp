/*
 * Turns a slot edit request into a window and passes drawing and focus on to the open windows. The
 * order of the vector carries the stacking: new windows go to the back, draw() runs front to back
 * and checkFocus() back to front, so the window drawn last is asked first.
 */
#include "graphics/hud/DebugAbilityCustomizationMenuHandler.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/hud/DebugAbilityCustomizationMenu.h"
#include "graphics/interface/DebugInterface.h"

DebugAbilityCustomizationMenuHandler::DebugAbilityCustomizationMenuHandler(HexWorld* world,
                                                                           DebugInterface* interface,
                                                                           uint64_t creatureId)
    : DebugInterfaceMenuI(world, false), interface(interface), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ABILITY_SLOT_EDIT_REQUEST_EVENT, [this](HexEvent* event) { processAbililtyEditRequestEvent(event); },
        subscriptionLabel()));
}

// Releases the windows before the subscription; left to the members' reverse destruction order,
// the subscription would go first.
DebugAbilityCustomizationMenuHandler::~DebugAbilityCustomizationMenuHandler() {
    windows.clear();
    subscriptions.clear();
}

void DebugAbilityCustomizationMenuHandler::processAbililtyEditRequestEvent(HexEvent* event) {
    addCustomizationMenu(event->getValue<int32_t>(HexEvent::SLOT_NUM));
}

void DebugAbilityCustomizationMenuHandler::addCustomizationMenu(int32_t slot) {
    auto window = std::make_unique<DebugAbilityCustomizationMenu>(world, interface, creatureId, slot);
    const HexDraw::vec2d windowSize{WINDOW_SIZE, WINDOW_SIZE};
    // The place is sought for the same size the window then gets, so both must use one value.
    window->setBorders(interface->findNewMenuPosition(windowSize), windowSize);
    windows.push_back(std::move(window));
}

void DebugAbilityCustomizationMenuHandler::checkCloseRequests() {
    std::erase_if(windows, [](const auto& window) { return window->hasCloseRequest(); });
}

void DebugAbilityCustomizationMenuHandler::draw() {
    // Runs before the loop, so a window that asked to close is not drawn again and the vector does
    // not change during the iteration.
    checkCloseRequests();
    for (auto& window : windows) window->draw();
}

bool DebugAbilityCustomizationMenuHandler::checkFocus(HexDraw::vec2d point) {
    bool taken = false;
    // Does not stop at the first taker, since the older windows must still lose their focus. With
    // three windows where the middle one takes the point, the newest is asked and declines, the
    // middle accepts and the oldest gets removeFocus().
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (taken) {
            (*it)->removeFocus();
        } else {
            taken = (*it)->checkFocus(point);
        }
    }
    focused = taken;
    return taken;
}

void DebugAbilityCustomizationMenuHandler::removeFocus() {
    focused = false;
    for (auto& window : windows) window->removeFocus();
}
