/*
 * Fills the movable window with one row, placed from the window's current centre and size so that
 * it moves along with the window.
 */
#include "graphics/hud/DebugAbilityCustomizationMenu.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"

DebugAbilityCustomizationMenu::DebugAbilityCustomizationMenu(HexWorld* world, DebugInterface* interface,
                                                             uint64_t creatureId, int32_t slot)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId), slot(slot) {
    // The lambdas capture a bare this, so the window owns the subscriptions and must stay at one
    // address while they live.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
}

// Defined here, where EventSubscription is a complete type; the header only declares it, and
// destroying the unique_ptrs needs the full type.
DebugAbilityCustomizationMenu::~DebugAbilityCustomizationMenu() = default;

void DebugAbilityCustomizationMenu::drawEntry(const std::string& label, const std::string& value,
                                              HexDraw::vec2d position) {
    const auto y = static_cast<float>(position.y);
    DebugTextDrawer::drawOutlinedText2dLeftAligned(label, {static_cast<float>(position.x - size.x / 2 + 20), y}, 0,
                                                   {1, 1, 1});
    DebugTextDrawer::drawOutlinedText2dRightAligned(value, {static_cast<float>(position.x + size.x / 2 - 20), y}, 0,
                                                    {1, 1, 1});
}

void DebugAbilityCustomizationMenu::drawMenuContent() {
    // For a 200 x 200 window centred at (300, 300) the row lies at y 360, 40 px inside the edge,
    // with the label starting at x 220 and the value ending at x 380.
    drawEntry("Shortcut", std::to_string(slot), {center.x, center.y + static_cast<int32_t>(size.y / 2 - 40)});
}
