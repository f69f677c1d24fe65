// Walks what creatures carry: for each creature in ascending id order its
// inventory (effective INVENTORY_ID) and then its stomach (effective
// STOMACH_ID), and in each container the slots in order, going into an item's
// own container before the next slot. The player folders' container, item
// and ability writers all follow this one walk, so they always agree on what
// a creature carries.
//
// Nesting is a tree in a sound world. A container reached a second time from
// elsewhere (two creatures sharing one) is visited once; one reached again
// inside itself (damaged data) stops the walk with an error rather than
// looping. Main thread, during a save.
#pragma once

#include "kinds/CreatureKinds.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class HexContainer;
class HexCreature;
class HexItem;
class HexWorld;

class CarriedContainerWalk {
public:
    using ContainerVisitor = std::function<void(uint64_t containerId, HexContainer* container)>;
    using ItemVisitor = std::function<void(HexItem* item)>;

    // Either visitor may be empty.
    CarriedContainerWalk(HexWorld* world, ContainerVisitor onContainer, ItemVisitor onItem);

    // The container a creature property names (effective INVENTORY_ID or
    // STOMACH_ID): ids travel in 32-bit properties and widen with their sign.
    static uint64_t containerOf(const HexCreature* creature, CreatureKinds::Property property);

    // The inventory and stomach of every creature of the set.
    void walkCreatures(const std::set<uint64_t>& creatureIds);
    // One container and everything nested in it; id 0 (no container) visits
    // nothing. Throws std::runtime_error "Error: container <id> lies inside
    // itself." for a cycle.
    void walkContainer(uint64_t containerId);

private:
    HexWorld* world; // not owned
    ContainerVisitor onContainer;
    ItemVisitor onItem;
    std::set<uint64_t> visited;   // containers already walked
    std::vector<uint64_t> path;   // containers being walked, outermost first
};
