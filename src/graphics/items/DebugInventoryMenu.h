// The movable "Inventory" window: the equipment and gear slots of the
// creature the local player controls, as one inventory panel kept at the
// window's centre. When control passes to another creature on this machine
// the panel switches to that creature's inventory at once. The interface
// builds one for the controlled creature and places it; the window selector
// opens and closes it.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/items/DebugInventoryPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugInventoryMenu : public DebugMovableMenu {
public:
    DebugInventoryMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugInventoryMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    HexDraw::vec2d getDefaultSize() override { return {200, 280}; }
    void drawMenuContent() override;
    std::string getName() override { return "Inventory"; }
    std::string getDescription() override { return "Shows your equipped items and gear slots."; }
    bool hasSelection() const override { return panel.hasSelection(); }

    void processCreatureControlEvent(HexEvent* event);
    const DebugInventoryPanel& getPanel() const { return panel; }

private:
    DebugInventoryPanel panel;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
