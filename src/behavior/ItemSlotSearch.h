// The free-slot searches of the behaviours that put an item into a
// container: which slot of a container (and, when asked, of the containers
// carried inside it) an item may go to. Each behaviour brings its own rule of
// what fits; the walk is written once: slots in index order, and with nesting
// an occupied slot whose item carries a container is searched inside first,
// so a free slot in a bag lying in slot 2 wins over a free slot 5.
//
// Main thread only (containers are looked up through the world).
#pragma once

#include "items/HexItem.h"

#include <cstdint>
#include <functional>
#include <utility>

class HexContainer;
class HexWorld;

class ItemSlotSearch {
public:
    ItemSlotSearch() = delete;

    // (container id, slot); container 0 when nothing fits.
    using Slot = std::pair<uint64_t, int32_t>;
    // Whether an empty slot of a container fits.
    using Fits = std::function<bool(HexContainer* container, int32_t slot)>;

    // The first empty slot that fits; with nested set, containers carried by
    // items in the slots are searched depth first at their item's slot.
    static Slot findFreeSlot(HexWorld* world, uint64_t containerId, bool nested, const Fits& fits);

    // The rule for wearing or holding an item of the slot type: a slot of its
    // kind (or a generic one) and, for a hand, enough free hands.
    static Fits equipRule(HexWorld* world, HexItem::SlotType itemSlot);
    // Only an empty generic slot.
    static Fits genericRule();
};
