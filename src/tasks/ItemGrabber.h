// Where an item can be put into a creature's containers: slot searches shared
// by the task executors, the crafting manager and the behaviours that grab
// items; and clearing the items out of a column a creature needs, which the
// local path mover uses for its item-pushing steps. Main thread only (the
// requests go onto the event bus).
#pragma once

#include "geometry/HexCoord.h"
#include "items/HexItem.h"

#include <cstdint>
#include <utility>
#include <vector>

class HexContainer;
class HexCreature;
class HexWorld;

class ItemGrabber {
public:
    ItemGrabber() = delete;

    // A place in a container: (container id, slot); container 0 for none.
    using ContainerSlot = std::pair<uint64_t, int32_t>;

    // The first empty slot of the container, in slot order, that an item of
    // the slot type may take (slot kind and free hands); when there is none,
    // the same search inside each container carried by the items in its
    // slots, in slot order, depth first. (0, 0) when nothing fits.
    static ContainerSlot getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType, HexWorld* world);

    // The first empty generic slot of the container, in slot order; when
    // there is none, the same search inside each container carried by the
    // items in its slots, in slot order, depth first. (0, 0) when none: where
    // a stored item of any kind can still be put.
    static ContainerSlot getDepositTargetContainer(uint64_t containerId, HexWorld* world);

    // The places in the container, then in the containers carried by the
    // items in its slots (slot order, depth first), that hold a stack of the
    // item type below its maximum stack size; empty when none.
    static std::vector<ContainerSlot> getTargetStack(uint64_t containerId, uint64_t itemTypeId, HexWorld* world);

    // Clears the items standing for tiles (TILE_ID not 0) from the position
    // and the levels above it up to the creature's clearance. With drag set,
    // each is dragged onto a free walkable tile near the creature that a clear
    // line reaches (never the creature's own cell nor the cleared column); an
    // item without such a tile after 10 attempts stays. Taking the items into
    // the inventory (grab) is not done yet.
    static void removeTileItemsFromPos(HexCreature* creature, HexCoord pos, bool grab, bool drag, HexWorld* world);
};
