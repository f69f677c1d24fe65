// The window's pointer logic over the world: which creature and which item lie
// under the mouse (announced with TERRAIN_CREATURE_SELECTED_EVENT and
// ITEM_SELECTED_EVENT), which creature is selected (CREATURE_SELECTED_EVENT:
// the one hovered in the creature list while the mouse is over a window,
// else the one under the mouse in the world), and what the player's SELECT,
// PATH_MOVE, PAUSE and CANCEL actions ask of the controlled creature.
//
// SELECT starts a drag on its press (the item on the inventory slot under the
// mouse, else the item under the mouse in the world; Shift takes one unit,
// Control the larger half of the stack) and drops on its release: onto an
// ability bar slot, a container slot, a container item or the ground, each
// turned into the one request the item movement handler (or the ability bar)
// judges; on the server for a client. A drop onto a container item puts the
// item where it fits in that container (its slots asked of the server first
// when the client has not seen them), or tells the player there is no room.
// The first mouse move of a drag shows the item as the cursor. Two SELECT
// presses less than 400 ms apart grab the item into the inventory (or tell
// the player that it has no room, the item staying where it was), or make
// the selected creature the target.
// PATH_MOVE walks to the cell under the mouse on release (Shift: turns
// towards it), PAUSE asks for pause, CANCEL clears the target.
//
// It learns the mouse from the announcements of others: the renderer's cell,
// face and point under the mouse (MOUSE_WORLD_MOVE_EVENT), the windows' slot
// under the mouse, the ability bar's slot, whether the mouse is over the
// minimap or a window. A click that came in one batch with the pointer's move
// is read before that move's announcements: it takes the renderer's pick and
// the windows' hovered slot as they already are. It answers only with events
// and changes nothing in the world itself.
//
// The world manager builds one for every world shown in a window, next to
// the movement keys, and owns it. Main thread only, inside the bus's dispatch.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexInterfaceHandler {
public:
    // Two SELECT presses closer than this make a double click.
    static constexpr std::chrono::nanoseconds DOUBLE_CLICK_TIME = std::chrono::milliseconds(400);
    // Modifier bits as the window reports them; the drag mode is these bits.
    static constexpr int32_t SHIFT_MODIFIER = 1;
    static constexpr int32_t CONTROL_MODIFIER = 2;
    // The ability slot under the mouse when there is none.
    static constexpr int32_t NO_ABILITY_SLOT = -1;

    // The time source of the double click: the system clock, or a test's.
    using Clock = std::function<std::chrono::nanoseconds()>;

    explicit HexInterfaceHandler(HexWorld* world);
    virtual ~HexInterfaceHandler();
    HexInterfaceHandler(const HexInterfaceHandler&) = delete;
    HexInterfaceHandler& operator=(const HexInterfaceHandler&) = delete;

    void setClock(Clock clock) { this->clock = std::move(clock); }

    void processCreatureControlEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processMouseWorldMoveEvent(HexEvent* event);
    void processMouseInventorySlotEvent(HexEvent* event);
    void processAbilitySelectedSlotEvent(HexEvent* event);
    void processMiniMapPosEvent(HexEvent* event);
    void processMouseOverMenuEvent(HexEvent* event);
    void processTerrainCreatureSelectedEvent(HexEvent* event);
    void processMenuCreatureSelectedEvent(HexEvent* event);

    // Picking: the creature and the item under the mouse, announced when they change.
    void updateSelectedObjects();
    // A click acts on the cell under the pointer when it was pressed: the
    // renderer's pick of the pointer's last move, whose announcement may
    // still wait in the queue behind the click.
    void adoptPointerPick();
    // The same for the window slot under the pointer: the windows know it on
    // the move itself, while their announcement still waits behind the click.
    void adoptHoveredSlot();
    // The selection rule: the hovered list entry over a window, else the
    // world's creature under the mouse; announced when it changes.
    void updateSelectedCreature();
    // Takes the item under the mouse (or on the slot under it); mode is the
    // modifier bits and picks the amount.
    void startDragging(int32_t mode);
    // Drops the dragged item where the mouse is now.
    void endDragging();
    // Grabs the dragged amount of the dragged item into the inventory.
    void grabItem();
    // Turns the controlled creature to face the cell under the mouse.
    void rotateTowardsMouse();

    uint64_t getControlledCreatureId() const { return controlledCreature; }
    uint64_t getSelectedCreatureId() const { return selectedCreature; }
    uint64_t getSelectedItemId() const { return selectedItem; }
    uint64_t getDraggedItemId() const { return draggedItem; }
    int32_t getDragAmount() const { return dragAmount; }

private:
    // The item the mouse points at in the world, by the pile on the mouse
    // cell's top face or, for a tile that stands for an item or one that
    // creatures walk through, the pile one level lower (then cell is moved
    // down to it); 0 when none.
    uint64_t findItemUnderMouse(HexCoord& cell);
    // The top item of the tile's pile, 0 for an empty tile.
    uint64_t topItemOf(const HexCoord& cell);
    // The own container of the item on the slot, 0 when the slot holds no container item.
    uint64_t containerItemOnSlot(uint64_t containerId, int32_t slot);
    // The dragged item dropped onto a slot that holds a container item: into
    // that container when the client knows its slots; otherwise they are
    // asked for and the drop finishes when they arrive.
    void dropIntoContainerItem(uint64_t containerId);
    // Puts the item into the container where it fits, or tells the player
    // that there is no room.
    void putIntoContainer(uint64_t itemId, int32_t amount, uint64_t containerId);
    // The drag's item as the cursor shows it.
    uint64_t dragCursorGraphics();
    void doubleClick();

    HexWorld* world; // not owned
    Clock clock;

    uint64_t controlledCreature = 0;
    uint64_t selectedCreature = 0; // last announced with CREATURE_SELECTED_EVENT
    uint64_t pickedCreature = 0;   // last announced with TERRAIN_CREATURE_SELECTED_EVENT
    uint64_t terrainSelection = 0; // CREATURE_ID of the last TERRAIN_CREATURE_SELECTED_EVENT
    uint64_t menuSelection = 0;    // CREATURE_ID of the last MENU_CREATURE_SELECTED_EVENT
    HexCoord mouseCell;
    std::array<float, 3> mousePoint{}; // the world point under the mouse
    uint64_t adoptedPickSerial = 0;    // the renderer's pick last taken at a click
    uint64_t adoptedSlotSerial = 0;    // the windows' hovered slot last taken at a click
    HexFace::Face mouseFace = HexFace::FACE_0;
    uint64_t selectedItem = 0;       // last announced with ITEM_SELECTED_EVENT
    uint64_t mouseSlotContainer = 0; // container of the slot under the mouse, 0: no slot
    int32_t mouseSlotIndex = 0;
    int32_t abilitySlot = NO_ABILITY_SLOT; // ability bar slot under the mouse
    HexCoord dragSourceCell;
    uint64_t dragSourceContainer = 0; // 0: the dragged item lies in the world
    int32_t dragSourceSlot = 0;
    uint64_t draggedItem = 0; // 0: none
    int32_t dragAmount = 0;
    bool dragCursorPending = false; // the cursor waits for the drag's first mouse move
    bool mouseOverMinimap = false;
    bool mouseOverWindow = false;
    std::chrono::nanoseconds lastSelectPress{0}; // clock reading; 0: no press yet
    // A drop into a container whose slots the client has asked for.
    struct PendingDrop {
        uint64_t itemId = 0;
        int32_t amount = 0;
        uint64_t containerId = 0;
    };
    PendingDrop pendingDrop;
    std::unique_ptr<EventSubscription> pendingDropWatch; // its container's CONTAINER_INFO_EVENT
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
