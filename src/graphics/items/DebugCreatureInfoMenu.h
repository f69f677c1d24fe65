// The creature information window: one creature in three tabs, "Status",
// "Inventory" and "Debug", picked from a strip of 105 px tab boxes under the
// top bar (the selected box is the one open at the bottom). Any number may be
// open, one per creature; the creature information handler owns them.
//
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/items/DebugCreatureInfoTab.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugCreatureInfoMenu : public DebugMovableMenu {
public:
    static constexpr int32_t TAB_WIDTH = 105;
    static constexpr int32_t TAB_TOP = 15;    // from the window's top edge
    static constexpr int32_t TAB_BOTTOM = 45; // from the window's top edge
    DebugCreatureInfoMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugCreatureInfoMenu() override;

    using DebugMovableMenu::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void drawMenuContent() override;
    std::string getName() override { return "Creature Info"; }
    std::string getDescription() override { return "Shows detailed information about a creature."; }
    bool hasSelection() const override;

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

    uint64_t getCreatureId() const { return creatureId; }
    int32_t getSelectedTab() const { return selectedTab; }
    int32_t getHoveredTab() const { return hoveredTab; }
    const std::vector<std::unique_ptr<DebugCreatureInfoTab>>& getTabs() const { return tabs; }

private:
    void drawTabs();
    void drawTab(const DebugCreatureInfoTab& tab, int32_t index);

    uint64_t creatureId;      // the creature shown
    int32_t selectedTab = 0;  // the tab whose content is shown
    int32_t hoveredTab = -1;  // the tab box under the pointer, -1 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::vector<std::unique_ptr<DebugCreatureInfoTab>> tabs; // in strip order
};
