// One creature's inventory container drawn as a body-shaped honeycomb around
// a centre point: head at the top, hands and accessories at the sides, feet
// at the bottom. A slot shows its item's picture and stack count, or when
// empty a picture of the kind of slot; the active weapon is outlined when the
// creature holds weapons in more than one hand; the slot under the pointer is
// reported with MOUSE_INVENTORY_SLOT_EVENT (the interface handler drags items
// from and onto it; SlotHoverAnnouncer keeps the windows' reports in order)
// and an empty one names its kind in a tooltip.
//
// Not a window: the inventory window and the creature information window's
// inventory tab own one by value and forward their centre, drawing, the
// tooltip and the selection query. It never changes the world. Contents are
// read afresh every frame; only the layout is cached, recomputed at
// construction, on setCreature and on the container's CONTAINER_INFO_EVENT.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugInventoryPanel {
public:
    // Sprite files of the empty-slot pictures and the tooltip words, by slot kind 0 to 7.
    static constexpr std::array<std::string_view, 8> SLOT_BACKGROUND_NAMES{
        "", "slot_feet.png", "slot_legs.png", "slot_torso.png", "slot_head.png", "slot_hand.png",
        "slot_accessory.png", "slot_generic.png"};
    static constexpr std::array<std::string_view, 8> SLOT_TYPE_NAMES{"",     "Feet", "Legs",      "Torso",
                                                                    "Head", "Hand", "Accessory", "Item"};
    // Steady ticks the pointer must stay on an empty slot (more than this) before its tooltip shows.
    static constexpr uint32_t TOOLTIP_DELAY = 40;

    DebugInventoryPanel(HexWorld* world, DebugInterface* interface, uint64_t creatureId, uint64_t containerId);
    ~DebugInventoryPanel();
    DebugInventoryPanel(const DebugInventoryPanel&) = delete;
    DebugInventoryPanel& operator=(const DebugInventoryPanel&) = delete;

    // The offsets (pixels) of n slots from the centre: three columns of 60 px rows.
    static std::vector<HexDraw::vec2d> computeSlotOffsets(int32_t slotCount);

    // Switches to another creature and container; the hovered slot stays.
    void setCreature(uint64_t creatureId, uint64_t containerId);
    void updateCenter(HexDraw::vec2d centre);
    void updateSlots();
    void processContainerInfoEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void draw();
    void drawTooltip();
    bool hasSelection() const { return hoveredContainer != 0; }

    // The lines of the empty-slot tooltip now; none while it should not show.
    std::vector<std::string> getTooltipTexts() const;
    // The inventory slot marked as the active weapon now, -1 for none.
    int32_t getHighlightedSlot() const;

    uint64_t getCreatureId() const { return creatureId; }
    uint64_t getContainerId() const { return containerId; }
    uint64_t getHoveredContainer() const { return hoveredContainer; }
    uint32_t getHoveredIndex() const { return hoveredIndex; }
    HexDraw::vec2d getCenter() const { return centre; }
    const std::vector<HexDraw::vec2d>& getSlotPositions() const { return slotPositions; }

private:
    void subscribeToContainer();
    void drawSlots();
    void drawSlot(uint32_t index, HexDraw::vec2d position, bool mirrored, bool highlighted);

    HexWorld* world;            // read only, not owned
    DebugInterface* interface;  // for the tooltip's screen size, not owned
    uint64_t creatureId;        // whose active weapon is marked
    uint64_t containerId;       // the container shown
    int32_t mouseX = 0;         // last pointer position
    int32_t mouseY = 0;
    uint32_t hoverStart = 0;    // steady tick at which the hovered slot last changed
    uint64_t hoveredContainer = 0; // 0 when the pointer is on none of the slots
    uint32_t hoveredIndex = 0;
    HexDraw::vec2d centre{0, 0};
    std::array<uint64_t, 8> slotSprites{}; // empty-slot picture by slot kind; entry 0 stays 0
    std::vector<HexDraw::vec2d> slotPositions; // screen centre of each slot
    std::vector<HexDraw::vec2d> slotOffsets;   // from the centre
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> containerSubscription; // CONTAINER_INFO_EVENT of the container shown
};
