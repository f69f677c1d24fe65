// Where an item can be put into a creature's containers: slot searches shared
// by the task executors, the crafting manager and the behaviours that grab
// items. Main thread only.
#pragma once

#include "items/HexItem.h"

#include <cstdint>
#include <utility>

class HexContainer;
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
};
