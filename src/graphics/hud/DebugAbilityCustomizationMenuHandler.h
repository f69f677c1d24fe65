// Answers ABILITY_SLOT_EDIT_REQUEST_EVENT (the action menu's Edit on an
// ability slot) by opening one DebugAbilityCustomizationMenu for that slot,
// 200 x 200 at a free place; a second request for the same slot opens a
// second window. The handler stands for its windows in the interface
// manager's list: the newest window under the pointer takes the focus, the
// windows are drawn oldest first, and a window closed with its close button
// is dropped at the next draw.
//
// The layout does not place this handler; it can be added to the window list
// as it is. Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugAbilityCustomizationMenu;
class DebugInterface;
class EventSubscription;
class HexEvent;

class DebugAbilityCustomizationMenuHandler : public DebugInterfaceMenuI {
public:
    static constexpr double WINDOW_SIZE = 200; // px, both ways

    DebugAbilityCustomizationMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugAbilityCustomizationMenuHandler() override;

    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override;
    void removeFocus() override;

    void addCustomizationMenu(int32_t slot);
    // Drops the windows that asked to close, keeping the others' order.
    void checkCloseRequests();
    const std::vector<std::unique_ptr<DebugAbilityCustomizationMenu>>& getWindows() const { return windows; }

    void processAbililtyEditRequestEvent(HexEvent* event);

private:
    DebugInterface* interface;
    uint64_t creatureId;
    std::vector<std::unique_ptr<DebugAbilityCustomizationMenu>> windows; // oldest first
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
