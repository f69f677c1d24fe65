// The window of one open container (a chest, a bag, any item that carries a
// container): its slots as a honeycomb of three columns, the middle one half
// a row lower, each slot with the picture of its item (animated) and its
// stack count. It moves no items: it reports the slot under the pointer with
// MOUSE_INVENTORY_SLOT_EVENT, and the interface handler's dragging acts on
// that slot. The window's height follows the slot count; its width and
// centre stay.
//
// The container window handler owns it, sets its area and then calls
// updateSlots (the constructor lays nothing out). Closing it while a slot is
// hovered reports (0, 0), so no slot of a closed window stays current. The
// reports go through SlotHoverAnnouncer: a window's leaving is not reported
// once another window has reported the slot the pointer went on to.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugContainerMenu : public DebugMovableMenu {
public:
    DebugContainerMenu(HexWorld* world, DebugInterface* interface, uint64_t containerId, uint64_t itemId);
    ~DebugContainerMenu() override;

    // The unit offsets (times 30 px) of n slots from the window centre.
    static std::vector<HexDraw::vec2d> computeSlotOffsets(int32_t slotCount);
    // The window height for n slots: 30 px per half row below the first, plus 105.
    static int32_t computeHeight(int32_t slotCount);

    using DebugMovableMenu::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    HexDraw::vec2d getDefaultSize() override { return {270, 200}; }
    void drawMenuContent() override;
    std::string getName() override;
    std::string getDescription() override { return {}; }
    bool hasSelection() const override { return hoveredContainerId != 0; }

    // Lays the slots out for the container's present slot count and sets the height.
    void updateSlots();
    void processContainerInfoEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void drawSlots();
    void drawSlot(uint32_t index, HexDraw::vec2d centre);

    uint64_t getContainerId() const { return containerId; }
    uint64_t getItemId() const { return itemId; }
    uint64_t getHoveredContainerId() const { return hoveredContainerId; }
    uint32_t getHoveredIndex() const { return hoveredIndex; }
    const std::vector<HexDraw::vec2d>& getSlotCentres() const { return slotCentres; }

private:
    uint64_t containerId;          // the container shown
    uint64_t itemId;               // the item that carries it; names the window
    int32_t mouseX = 0;            // last pointer position
    int32_t mouseY = 0;
    uint64_t hoveredContainerId = 0; // the pair last reported; (0, 0) none
    uint32_t hoveredIndex = 0;
    std::vector<HexDraw::vec2d> slotCentres; // absolute, in slot order
    std::vector<HexDraw::vec2d> slotOffsets; // from the window centre, pixels
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
