/*
 * Wraps an inventory panel in a movable window and points it at another creature when control
 * changes. Border changes move the panel, drawing passes straight to it, and the window itself
 * keeps no slot state.
 */
#include "graphics/items/DebugInventoryMenu.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/items/CreatureInventory.h"

DebugInventoryMenu::DebugInventoryMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, true),
      panel(world, interface, creatureId, CreatureInventory::inventoryId(world, creatureId)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
}

DebugInventoryMenu::~DebugInventoryMenu() { subscriptions.clear(); }

// The panel is moved after the base call, since it needs the centre of the new borders.
void DebugInventoryMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugMovableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    panel.updateCenter(center);
}

// Only forwards to the base; without it the override with four borders would hide this form from
// callers of this class.
void DebugInventoryMenu::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    DebugMovableMenu::setBorders(newCenter, newSize);
}

void DebugInventoryMenu::drawMenuContent() {
    panel.draw();
    panel.drawTooltip();
}

// Control events arrive unfiltered, so those not meant for this machine are dropped. Creature and
// container id are passed together so that the panel never shows one creature's items with
// another's active weapon.
void DebugInventoryMenu::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    panel.setCreature(creatureId, CreatureInventory::inventoryId(world, creatureId));
}
