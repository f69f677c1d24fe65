/*
 * Fits an inventory panel into a tab by passing on the tab's centre and its draw calls.
 */
#include "graphics/items/DebugCreatureInventoryTab.h"

#include "graphics/items/CreatureInventory.h"

#include <utility>

DebugCreatureInventoryTab::DebugCreatureInventoryTab(std::string name, HexWorld* world, DebugInterface* interface,
                                                     uint64_t creatureId)
    : DebugCreatureInfoTab(std::move(name), world, creatureId),
      panel(world, interface, creatureId, CreatureInventory::inventoryId(world, creatureId)) {}

// The base call comes first, because the panel is placed on the center that belongs to the new
// borders.
void DebugCreatureInventoryTab::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugCreatureInfoTab::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    panel.updateCenter(center);
}

// The tooltip follows the slots so that they do not cover it.
void DebugCreatureInventoryTab::draw() {
    panel.draw();
    panel.drawTooltip();
}
