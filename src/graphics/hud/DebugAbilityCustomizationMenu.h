// The window that belongs to one slot of the ability bar: a 200 x 200
// movable window whose one row reads "Shortcut" and the slot number. It edits
// nothing and reacts only to the movable window's own dragging and closing.
// DebugAbilityCustomizationMenuHandler opens it.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class DebugAbilityCustomizationMenu : public DebugMovableMenu {
public:
    DebugAbilityCustomizationMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId, int32_t slot);
    ~DebugAbilityCustomizationMenu() override;

    void drawMenuContent() override;
    std::string getName() override { return "Ability"; }
    std::string getDescription() override { return "Customize and manage your abilities."; }

    // One row: the label left-aligned 20 px inside the left edge, the value
    // right-aligned 20 px inside the right edge, at the position's height.
    void drawEntry(const std::string& label, const std::string& value, HexDraw::vec2d position);

    uint64_t getCreatureId() const { return creatureId; }
    int32_t getSlot() const { return slot; }

    void processMouseMoveEvent(HexEvent*) {}
    void processInputActionEvent(HexEvent*) {}

private:
    uint64_t creatureId; // whose ability bar the slot belongs to
    int32_t slot;        // the ability slot number
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
