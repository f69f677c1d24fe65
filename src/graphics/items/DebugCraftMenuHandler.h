// Holds the crafting windows, one per crafting ability, as one window of the
// interface's list. It follows the controlled creature: the server's
// OPEN_CRAFTING_EVENT for that creature opens a window docked at a screen
// border, or closes the open one of that ability. A window closes on its own
// close request and when the item that carries its ability is out of the
// creature's reach, tested for every window when the creature moves and when
// such an item is placed, removed or deleted.
//
// Item subscriptions are held per item: two windows of abilities on one item
// share one set, which goes with the last of them. Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/items/DebugCraftMenu.h"
#include "graphics/items/KeyedMenus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugCraftMenuHandler : public DebugInterfaceMenuI {
public:
    DebugCraftMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugCraftMenuHandler() override;

    void draw() override;
    std::vector<Area> getOccupiedAreas() override { return menus.occupiedAreas(); }
    bool checkFocus(HexDraw::vec2d point) override { return menus.checkFocus(point); }
    void removeFocus() override { menus.removeFocus(); }

    void processCreatureControlEvent(HexEvent* event);
    void subscribe_to_creature_events();
    void processOpenCraftEvent(HexEvent* event);
    void addCraft(uint64_t abilityId, uint64_t itemId, uint64_t craftListId);
    void removeCraft(uint64_t abilityId);
    void removeUnreachableCrafts();
    void processUpdatePosEvent(HexEvent* event);
    void processItemMoveEvent(HexEvent* event);
    void processItemDeletedEvent(HexEvent* event);
    void checkCloseRequests();

    uint64_t getCreatureId() const { return creatureId; }
    DebugCraftMenu* getMenu(uint64_t abilityId) const { return menus.find(abilityId); }
    std::vector<uint64_t> getOpenAbilities() const { return menus.keys(); }
    std::size_t countItemSubscriptions(uint64_t itemId) const;

private:
    DebugInterface* interface; // owns the handler; places new windows
    uint64_t creatureId;       // the controlled creature followed, 0 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;         // CREATURE_CONTROL_EVENT
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions; // filtered on creatureId
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> itemSubscriptions; // by item id
    std::map<uint64_t, uint64_t> abilityItems; // ability id -> item carrying it
    KeyedMenus<DebugCraftMenu> menus;          // by ability id
};
