// Holds the container windows, one per open container, as one window of the
// interface's list. It follows the creature the local player controls: the
// server's OPEN_CONTAINER_EVENT for that creature opens a window near the
// pointer, or closes it when one is open (the same event toggles). A window
// closes on its own close request and when the controlled creature can no
// longer reach its container; reach is tested for every open window when the
// creature moves or its inventory changes, and when the item carrying an
// open container is placed, removed, deleted or put into a slot. Opening a
// window does not test reach, and nothing else closes a window for distance.
//
// Opening and closing windows sends nothing to the server. Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/items/DebugContainerMenu.h"
#include "graphics/items/KeyedMenus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugContainerMenuHandler : public DebugInterfaceMenuI {
public:
    DebugContainerMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugContainerMenuHandler() override;

    void draw() override;
    std::vector<Area> getOccupiedAreas() override { return menus.occupiedAreas(); }
    bool checkFocus(HexDraw::vec2d point) override { return menus.checkFocus(point); }
    void removeFocus() override { menus.removeFocus(); }

    void processCreatureControlEvent(HexEvent* event);
    void subscribe_to_creature_events();
    void processOpenContainerEvent(HexEvent* event);
    void addContainer(uint64_t containerId, uint64_t itemId);
    void removeContainer(uint64_t containerId);
    void removeUnreachableContainers();
    void processUpdatePosEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processItemMoveEvent(HexEvent* event);
    void processItemDeletedEvent(HexEvent* event);
    void checkCloseRequests();

    uint64_t getCreatureId() const { return creatureId; }
    DebugContainerMenu* getMenu(uint64_t containerId) const { return menus.find(containerId); }
    std::vector<uint64_t> getOpenContainers() const { return menus.keys(); }
    // Item subscriptions held for an item (four per open window of the item).
    std::size_t countItemSubscriptions(uint64_t itemId) const;

private:
    DebugInterface* interface; // owns the handler; places new windows
    uint64_t creatureId;       // the controlled creature followed, 0 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;         // CREATURE_CONTROL_EVENT
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions; // filtered on creatureId
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> itemSubscriptions; // by item id
    std::map<uint64_t, uint64_t> containerItems; // container id -> item carrying it
    KeyedMenus<DebugContainerMenu> menus;        // by container id
};
