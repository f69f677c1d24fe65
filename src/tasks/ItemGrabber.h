// Where an item should go inside a creature's containers or a stock container,
// and the item requests that send it there (pick, swap, drop, drag). Used by
// the task executors, the stock task and manager, the crafting manager, the
// abilities that deliver items, the behaviours that grab items and the local
// path mover's item-pushing steps, so every search works for any creature and
// any container.
//
// Nothing here moves an item: the item movement handler performs or refuses
// each request on the server, so a result only says what was requested, and
// callers look at the item again later. Main thread only (the requests go onto
// the event bus).
#pragma once

#include "geometry/HexCoord.h"
#include "items/HexItem.h"

#include <cstdint>
#include <utility>
#include <vector>

class HexCreature;
class HexWorld;

class ItemGrabber {
public:
    ItemGrabber() = delete;

    // A place in a container: (container id, slot); container 0 for none.
    using ContainerSlot = std::pair<uint64_t, int32_t>;

    // The first empty slot of the container, in slot order, that an item of
    // the slot type may take (slot kind and free hands, as the item movement
    // handler rules); when there is none, the same search inside each
    // container carried by the items in its slots, in slot order, depth
    // first. (0, 0) when nothing fits.
    static ContainerSlot getGrabTargetContainer(uint64_t containerId, HexItem::SlotType slotType, HexWorld* world);

    // The first empty generic slot of the container, in slot order; when
    // there is none, the same search inside each container carried by the
    // items in its slots, in slot order, depth first. (0, 0) when none: where
    // a stored item of any kind can still be put.
    static ContainerSlot getDepositTargetContainer(uint64_t containerId, HexWorld* world);

    // The container, lying on the tile at pos or carried inside one lying
    // there (the tile's items in list order), that offers a free generic slot;
    // 0 when none.
    static uint64_t getTargetContainer(const HexCoord& pos, HexWorld* world);

    // A free slot for the item inside the containers carried in the container
    // (not the container's own slots, nor the item's own container); (0, 0)
    // when none.
    static ContainerSlot getInnerContainerFreeSlot(uint64_t containerId, uint64_t itemId, HexWorld* world);

    // The places in the container, then in the containers carried by the
    // items in its slots (slot order, depth first), that hold a stack of the
    // item type below its maximum stack size; empty when none.
    static std::vector<ContainerSlot> getTargetStack(uint64_t containerId, uint64_t itemTypeId, HexWorld* world);

    // The hand slot (other than slot) to empty so that a two-handed item fits
    // on the slot: the lowest occupied other hand; -1 when the item already
    // fits or no other hand holds anything.
    static int32_t getHandToFreeForTwoHandedItem(uint64_t containerId, int32_t slot, HexWorld* world);
    // Moves what that hand holds into a free slot of a container carried in
    // the container (one swap request); nothing when it fits already or no
    // such slot exists.
    static void freeHandForTwoHandedItem(const HexCreature* creature, uint64_t containerId, int32_t slot,
                                         HexWorld* world);

    // Requests amount units of the item onto the place: a pick request for an
    // item on the terrain, a swap request for one in a container slot.
    static void requestMoveToSlot(const HexCreature* creature, const HexItem* item, int32_t amount,
                                  const ContainerSlot& place);

    // Requests amount units of the item into the creature's inventory: merged
    // into a stack of its type with room first, else onto a free slot that
    // fits its slot type. False only when a merge was requested for fewer
    // units than wanted (the caller comes back for the rest); true also when
    // no place was found and nothing was sent.
    static bool grabItem(const HexCreature* creature, const HexItem* item, int32_t amount, HexWorld* world);
    // grabItem into the given container in place of the inventory.
    static bool moveItemToContainer(const HexCreature* creature, const HexItem* item, int32_t amount,
                                    uint64_t containerId, HexWorld* world);
    // Stores amount units of an item lying in a container slot into the
    // container: merged first, else onto a free generic slot, else dropped at
    // the creature's feet. False as grabItem; nothing for an item on terrain.
    static bool depositItem(const HexCreature* creature, const HexItem* item, int32_t amount, uint64_t containerId,
                            HexWorld* world);
    // Drops amount units of an item lying in a container slot onto pos;
    // nothing for an item on terrain. Always true.
    static bool dropItem(const HexCreature* creature, const HexItem* item, int32_t amount, const HexCoord& pos,
                         HexWorld* world);

    // Clears the items standing for tiles (TILE_ID not 0) from the position
    // and the levels above it up to the creature's clearance. With grab set,
    // each is requested into the creature's inventory; with drag set, each is
    // dragged onto a free walkable tile near the creature that a clear line
    // reaches (never the creature's own cell nor the cleared column); an item
    // without such a tile after 10 attempts stays.
    static void removeTileItemsFromPos(const HexCreature* creature, HexCoord pos, bool grab, bool drag,
                                       HexWorld* world);
};
