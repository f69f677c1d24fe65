// Holds the creature information windows, one per creature, as one window
// of the interface's list. Every SELECTED_CREATURE_INFO_EVENT (posted by the
// action window) opens one docked at a screen border, unless that creature's
// window is open already, which then stays as it is. Windows close only on
// their own request. It follows no creature. Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/items/DebugCreatureInfoMenu.h"
#include "graphics/items/KeyedMenus.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugCreatureInfoMenuHandler : public DebugInterfaceMenuI {
public:
    DebugCreatureInfoMenuHandler(HexWorld* world, DebugInterface* interface);
    ~DebugCreatureInfoMenuHandler() override;

    void draw() override;
    std::vector<Area> getOccupiedAreas() override { return menus.occupiedAreas(); }
    bool checkFocus(HexDraw::vec2d point) override { return menus.checkFocus(point); }
    void removeFocus() override { menus.removeFocus(); }

    void processSelectedCreatureInfoEvent(HexEvent* event);
    void addCreatureInfoMenu(uint64_t creatureId);
    void checkCloseRequests();

    DebugCreatureInfoMenu* getMenu(uint64_t creatureId) const { return menus.find(creatureId); }
    std::vector<uint64_t> getOpenCreatures() const { return menus.keys(); }

private:
    DebugInterface* interface; // owns the handler; places new windows
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    KeyedMenus<DebugCreatureInfoMenu> menus; // by creature id
};
