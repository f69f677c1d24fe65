// Where an item or a container is, who carries it, and whether a creature can
// get at it: stateless queries over the item records, the containers, the
// terrain and the creatures. Every search walks a container tree depth first:
// slots in index order, and for an item that carries a container, into that
// container right after the item itself.
//
// Main thread only (they look containers up through HexContainerManager::
// getContainer and creatures and items through the world's posting look-ups).
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

class HexCreature;
class HexItem;
class HexWorld;

class HexItemReachabilityCalculator {
public:
    HexItemReachabilityCalculator() = delete;

    // A place in a container: (container id, slot); (0, 0) for none.
    using ContainerSlot = std::pair<uint64_t, int32_t>;

    // True when outer == inner or inner lies inside outer's tree.
    static bool isContainerOnContainer(HexWorld* world, uint64_t outer, uint64_t inner);
    // Where the item lies inside the tree.
    static ContainerSlot isItemOnContainer(HexWorld* world, uint64_t containerId, uint64_t itemId);
    // First item of the type in the tree; 0 when none.
    static uint64_t getItemOfTypeOnContainer(HexWorld* world, uint64_t containerId, uint64_t itemTypeId);
    // Place of the first item whose TYPE is in the set.
    static ContainerSlot isItemListOnContainer(HexWorld* world, uint64_t containerId,
                                               const std::set<uint64_t>& itemTypes);
    // Sum of the stack sizes of every item in the tree whose TYPE is in the set.
    static int64_t countItemListOnContainer(HexWorld* world, uint64_t containerId,
                                            const std::set<uint64_t>& itemTypes);
    // Sum of WEIGHT over the container's items plus their containers' sums.
    static int64_t getContainerWeight(HexWorld* world, uint64_t containerId);
    // Calls the predicate on every item of the tree in search order; true as
    // soon as it returns true.
    static bool iterateContainer(HexWorld* world, uint64_t containerId, const std::function<bool(HexItem*)>& predicate);

    // The terrain cell under the item: its own cell on terrain, else that of
    // the item carrying its container, outward; not found at a creature's or
    // an ownerless container, or for an item that is not VALID.
    static std::pair<bool, HexCoord> getItemTile(HexWorld* world, const HexItem* item);
    // The first creature owning a container on the way outward; 0 when none.
    static uint64_t getItemOwnerCreature(HexWorld* world, const HexItem* item);
    // (0, cell) on terrain; (creature, origin) inside a creature's tree;
    // (0, origin) when nothing carries it or it is not VALID.
    static std::pair<uint64_t, HexCoord> getItemPos(HexWorld* world, const HexItem* item);
    // The owner creature's position, else the position of the carrying item
    // (its creature's position when a creature carries it); origin otherwise.
    static HexCoord getContainerPos(HexWorld* world, uint64_t containerId);

    // Whether the creature can get at the item: within reach on terrain, or in
    // a container it can reach.
    static bool isItemReachable(HexWorld* world, const HexCreature* creature, uint64_t itemId);
    // Its own inventory tree, a container lying next to it within its
    // clearance height, or a slave's inventory tree at any distance.
    static bool isContainerReachable(HexWorld* world, const HexCreature* creature, uint64_t containerId);
};
