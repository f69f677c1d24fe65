// Holds the one rename window as a window of the interface's list. It
// follows the controlled creature: OPEN_RENAME_MENU_EVENT of that creature
// (posted locally by the action window) destroys any open rename window and
// then builds a new one for the target, which places itself. The window is
// destroyed at the next draw after it asks to close. Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/items/DebugRenameMenu.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugRenameMenuHandler : public DebugInterfaceMenuI {
public:
    DebugRenameMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugRenameMenuHandler() override;

    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override { return menu ? menu->checkFocus(point) : false; }
    void removeFocus() override {
        if (menu) menu->removeFocus();
    }

    void processCreatureControlEvent(HexEvent* event);
    void subscribeToCreatureEvents();
    void processOpenRenameMenuEvent(HexEvent* event);

    DebugRenameMenu* getMenu() const { return menu.get(); }

private:
    DebugInterface* interface; // owns the handler
    uint64_t creatureId;       // the controlled creature followed, 0 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions;
    std::unique_ptr<DebugRenameMenu> menu; // the open window, or none
};
