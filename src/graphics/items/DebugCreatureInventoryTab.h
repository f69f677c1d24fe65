// The "Inventory" tab of the creature information window: the creature's
// inventory panel at the tab's centre. The container shown is the creature's
// inventory when the tab was built, for the tab's whole life.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/items/DebugCreatureInfoTab.h"
#include "graphics/items/DebugInventoryPanel.h"

#include <cstdint>
#include <string>

class DebugInterface;
class HexWorld;

class DebugCreatureInventoryTab : public DebugCreatureInfoTab {
public:
    DebugCreatureInventoryTab(std::string name, HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugCreatureInventoryTab() override = default;

    using DebugCreatureInfoTab::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void draw() override;
    bool hasSelection() const override { return panel.hasSelection(); }

    const DebugInventoryPanel& getPanel() const { return panel; }

private:
    DebugInventoryPanel panel;
};
