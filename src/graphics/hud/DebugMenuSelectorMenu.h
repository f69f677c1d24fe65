// The window selector: a fixed bar of six hexagonal slots in the top-right
// corner, one per kind of player window (status, inventory, battle list,
// experience, training, minimap; right to left). A SELECT press within 15 px
// of a slot's centre closes every open window of that kind, or, when none is
// open, opens a new one at a free place docked at a screen border. A slot
// whose kind is open is drawn 3 px higher; the slot under the pointer is
// outlined in grey and its description shown under the bar at the pointer. The letters
// are labels only: the bar has no keys.
//
// The bar takes its window kinds from DebugHudWindowKinds, so a kind that is
// not available opens nothing. It answers the pointer over its area (the
// windows behind get none there) but never looks at the focus itself: a press
// over a slot acts even when another window lies on top.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/hud/DebugHudWindowKinds.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;

class DebugMenuSelectorMenu : public DebugInterfaceMenuI {
public:
    static constexpr double SLOT_SPACING = 30; // px between slot centres
    static constexpr double SLOT_RADIUS = 15;  // a press nearer than this hits the slot
    static constexpr double RAISE = 3;         // px an open kind's slot is lifted

    // The six slots in slot order: name, letter, description, window kind.
    struct SlotKind {
        const char* name;
        const char* letter;
        const char* description;
        DebugHudWindowKinds::Kind kind;
    };
    static const std::array<SlotKind, 6> SLOTS;

    DebugMenuSelectorMenu(HexWorld* world, DebugInterface* interface);
    ~DebugMenuSelectorMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    void draw() override;
    HexDraw::vec2d getDefaultSize() override { return {200, 50}; }

    // Closes the open windows of the slot's kind or opens one; a name outside the table does nothing.
    void processButtonPress(const std::string& name);
    // 1 for each slot whose kind has a window in the manager's list, else 0.
    void updateButtonStates();

    const std::vector<std::pair<std::string, HexDraw::vec2d>>& getSlots() const { return slots; }
    const std::string& getHoveredName() const { return hoveredName; }
    // Where the hovered slot's description has its top right corner: 5 px
    // left of the pointer and under the bar, so it never covers the slots.
    HexDraw::vec2d getDescriptionPosition() const;
    int getButtonState(const std::string& name) const;

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

private:
    void updateButtons();
    void drawBackground();
    void drawSlot(const std::string& name, HexDraw::vec2d slotCentre);
    void drawDescription();

    DebugInterface* interface;
    std::vector<std::pair<std::string, HexDraw::vec2d>> slots; // name and centre, slot order
    std::map<std::string, std::string> letters;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, int> buttonStates; // 1 while a window of the slot's kind is open
    std::string hoveredName;                 // empty when no slot is under the pointer
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
