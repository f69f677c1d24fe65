// Holds the book windows, one per reading ability, as one window of the
// interface's list. It follows the controlled creature: the server's
// OPEN_BOOK_EVENT for that creature opens the book's window (which places
// itself at the screen centre) or closes the open one, and prints one
// diagnostic line saying which. Windows close only on their own request.
// Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/items/DebugBookMenu.h"
#include "graphics/items/KeyedMenus.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugBookMenuHandler : public DebugInterfaceMenuI {
public:
    DebugBookMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugBookMenuHandler() override;

    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override { return menus.checkFocus(point); }
    void removeFocus() override { menus.removeFocus(); }

    void processCreatureControlEvent(HexEvent* event);
    void subscribeToCreatureEvents();
    void processOpenBookEvent(HexEvent* event);
    void checkCloseRequests();

    DebugBookMenu* getMenu(uint64_t abilityId) const { return menus.find(abilityId); }
    std::vector<uint64_t> getOpenBooks() const { return menus.keys(); }

private:
    DebugInterface* interface; // owns the handler
    uint64_t creatureId;       // the controlled creature followed, 0 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions;
    KeyedMenus<DebugBookMenu> menus; // by ability id
};
