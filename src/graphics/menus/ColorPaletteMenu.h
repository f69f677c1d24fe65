// A colour picker: one named list of colours shown as a honeycomb of filled
// flat-top hexagons under a caption. The player points at a hexagon and
// releases a click on it to choose it; each choice runs the owner's callback.
// The character creation window owns six (skin, hair, eye, shirt, pants,
// shoes), places and draws them and reads the chosen colour back. Never in
// the interface manager's list; it posts no events.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "graphics/Color.h"
#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;

class ColorPaletteMenu : public DebugInterfaceMenuI {
public:
    // One hexagon: its colour and its centre in pixels.
    using Slot = std::pair<Color, HexDraw::vec2d>;

    // slotsPerRow is at least 1 (a smaller value is taken as 1).
    ColorPaletteMenu(std::string name, int nameHeight, int slotsPerRow, const std::vector<Color>& colors);
    ~ColorPaletteMenu() override;

    // Stores the area and places the slots in it.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    using DebugInterfaceMenuI::setBorders;
    void draw() override;

    void setUpdateCallback(std::function<void()> callback) { updateCallback = std::move(callback); }
    Color getSelectedColor() const;
    int getSelectedIndex() const { return selectedIndex; }
    // Neither checks the range nor runs the callback.
    void setSelectedIndex(int index) { selectedIndex = index; }
    int getHoveredIndex() const { return hoveredIndex; }
    double getSlotRadius() const { return slotRadius; }
    const std::vector<Slot>& getSlots() const { return slots; }

    // Rows alternate between slotsPerRow and one fewer slots, each shifted by
    // half a slot, as flat-top hexagons tile; the radius fits the rows under
    // the caption and the long row in the width.
    void updateSlots();

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

private:
    void drawName();
    void drawSlots();
    void drawSlot(unsigned index, HexDraw::vec2d centre);
    static void drawHexagon();
    static void fillHexagon();

    std::string name;       // the caption
    int nameHeight;         // pixels of the caption band at the top
    int slotsPerRow;        // slots of a long row
    double slotRadius = 1.0; // circumradius of every slot in pixels
    int selectedIndex = 0;
    int hoveredIndex = -1;  // -1 none
    std::function<void()> updateCallback;
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
