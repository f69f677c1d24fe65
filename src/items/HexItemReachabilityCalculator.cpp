/*
 * Answers where items and containers sit in the nesting of containers, and whether a creature can
 * get at them. Questions about contents go downwards: walk visits the items of a container tree
 * and a small visitor decides what to collect and when to stop. Questions about place go upwards:
 * from an item to the container holding it, to the item owning that container, until a terrain
 * tile or a creature ends the climb. The reachability checks combine both directions with the
 * distance rules of HexTerrainReachabilityCalculator. No state is kept between calls; everything
 * is read from the world.
 */
#include "items/HexItemReachabilityCalculator.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Nesting never loops, but a corrupt save could make it: walks stop this deep.
constexpr int MAX_DEPTH = 64;

using Visitor = std::function<bool(uint64_t containerId, int32_t slot, HexItem* item)>;

// Depth first, pre-order; true when the visitor stopped the walk.
bool walk(HexWorld* world, uint64_t containerId, const Visitor& visit, int depth = 0) {
    // An item that is no container carries the container id 0, so the recursion below ends here
    // for it. The starting container has depth 0, which lets at most 65 nested levels be visited.
    if (containerId == 0 || depth > MAX_DEPTH) {
        return false;
    }
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        HexItem* item = world->getItem(itemId);
        // The item is visited before its own contents, so a search finds a bag before anything in
        // it. The item is read again on the next line to descend, so a visitor that returns false
        // must leave it alive.
        if (visit(containerId, slot, item)) return true;
        if (walk(world, item->getContainerId(), visit, depth + 1)) return true;
    }
    return false;
}

uint64_t inventoryOf(const HexCreature* creature) {
    return static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
}

} // namespace

// A container counts as lying on itself, which lets callers pass an inventory or bag id and match
// the container as well as its contents. Pass a real id as inner: 0 would match the first item
// that carries no container.
bool HexItemReachabilityCalculator::isContainerOnContainer(HexWorld* world, uint64_t outer, uint64_t inner) {
    if (outer == inner) return true;
    return walk(world, outer, [inner](uint64_t, int32_t, HexItem* item) { return item->getContainerId() == inner; });
}

HexItemReachabilityCalculator::ContainerSlot HexItemReachabilityCalculator::isItemOnContainer(HexWorld* world,
                                                                                              uint64_t containerId,
                                                                                              uint64_t itemId) {
    // The container id tells whether the item was found: {0, 0} means no match, while slot 0 with
    // a non-zero container is an ordinary hit.
    ContainerSlot place{0, 0};
    walk(world, containerId, [&](uint64_t container, int32_t slot, HexItem* item) {
        if (item->getId() != itemId) return false;
        place = {container, slot};
        return true;
    });
    return place;
}

uint64_t HexItemReachabilityCalculator::getItemOfTypeOnContainer(HexWorld* world, uint64_t containerId,
                                                                 uint64_t itemTypeId) {
    uint64_t found = 0;
    walk(world, containerId, [&](uint64_t, int32_t, HexItem* item) {
        // The detour through uint32_t stops sign extension: a type property of -1 compares as
        // 4294967295, not as the largest 64-bit value. The set lookups below rely on the same
        // conversion.
        if (static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE))) != itemTypeId) return false;
        found = item->getId();
        return true;
    });
    return found;
}

// Returns the place of the first item whose type is in the set. First means walk order, by slot
// with nested contents straight after their bag, not the order of the types in the set. An empty
// set finds nothing.
HexItemReachabilityCalculator::ContainerSlot HexItemReachabilityCalculator::isItemListOnContainer(
    HexWorld* world, uint64_t containerId, const std::set<uint64_t>& itemTypes) {
    ContainerSlot place{0, 0};
    walk(world, containerId, [&](uint64_t container, int32_t slot, HexItem* item) {
        if (itemTypes.count(static_cast<uint32_t>(item->getProperty(HexItem::TYPE))) == 0) return false;
        place = {container, slot};
        return true;
    });
    return place;
}

// Adds up units, not items: matching stacks of 30 and 12 give 42, wherever in the tree they lie.
// The visitor returns false throughout so that the walk covers the whole tree.
int64_t HexItemReachabilityCalculator::countItemListOnContainer(HexWorld* world, uint64_t containerId,
                                                                const std::set<uint64_t>& itemTypes) {
    int64_t count = 0;
    walk(world, containerId, [&](uint64_t, int32_t, HexItem* item) {
        if (itemTypes.count(static_cast<uint32_t>(item->getProperty(HexItem::TYPE))) != 0) {
            count += item->getProperty(HexItem::CURRENT_STACK_SIZE);
        }
        return false;
    });
    return count;
}

int64_t HexItemReachabilityCalculator::getContainerWeight(HexWorld* world, uint64_t containerId) {
    int64_t sum = 0;
    walk(world, containerId, [&](uint64_t, int32_t, HexItem* item) {
        // Each item adds its own WEIGHT once, and nested items are visited separately: a bag of 20
        // holding an item of 5 gives 25. The stack size is not multiplied in here, and the weight
        // of the container's own item is not part of the sum.
        sum += item->getProperty(HexItem::WEIGHT);
        return false;
    });
    return sum;
}

// The predicate returns true to stop the walk; the result tells whether it did, so false means
// that every visited item was passed over.
bool HexItemReachabilityCalculator::iterateContainer(HexWorld* world, uint64_t containerId,
                                                     const std::function<bool(HexItem*)>& predicate) {
    return walk(world, containerId, [&](uint64_t, int32_t, HexItem* item) { return predicate(item); });
}

// Finds the tile under an item, also through nested bags: for a coin in a pouch in a chest on the
// ground it gives the chest's cell. The flag is false when the climb ends at a creature or at a
// container no item owns.
std::pair<bool, HexCoord> HexItemReachabilityCalculator::getItemTile(HexWorld* world, const HexItem* item) {
    for (int depth = 0; depth <= MAX_DEPTH; ++depth) {
        if (item->getLocationType() == HexItem::ON_TERRAIN) {
            return {true, item->getPosTerrain()};
        }
        // Tested after the terrain case, so an item on a tile gives its position whatever VALID
        // says; only the step to a holding container depends on it.
        if (item->getProperty(HexItem::VALID) != 1) {
            return {false, HexCoord()};
        }
        HexContainer* container = world->getContainerManager()->getContainer(item->getPosContainerId());
        if (container->getCreatureOwner() != 0 || container->getItemOwner() == 0) {
            return {false, HexCoord()};
        }
        item = world->getItem(container->getItemOwner());
    }
    return {false, HexCoord()};
}

// The mirror of getItemTile: climbs the same chain but answers with the creature at its top, and 0
// as soon as an item on the way does not lie in a container.
uint64_t HexItemReachabilityCalculator::getItemOwnerCreature(HexWorld* world, const HexItem* item) {
    for (int depth = 0; depth <= MAX_DEPTH; ++depth) {
        if (item->getLocationType() != HexItem::ON_CONTAINER || item->getProperty(HexItem::VALID) != 1) {
            return 0;
        }
        HexContainer* container = world->getContainerManager()->getContainer(item->getPosContainerId());
        if (container->getCreatureOwner() != 0) {
            return container->getCreatureOwner();
        }
        if (container->getItemOwner() == 0) {
            return 0;
        }
        item = world->getItem(container->getItemOwner());
    }
    return 0;
}

// Joins both climbs: a non-zero id means a creature carries the item and the cell is a default
// one; an id of 0 goes with the item's cell. An item without a place also gives 0 and a default
// cell, so use getItemTile where that difference matters.
std::pair<uint64_t, HexCoord> HexItemReachabilityCalculator::getItemPos(HexWorld* world, const HexItem* item) {
    for (int depth = 0; depth <= MAX_DEPTH; ++depth) {
        if (item->getLocationType() == HexItem::ON_TERRAIN) {
            return {0, item->getPosTerrain()};
        }
        if (item->getProperty(HexItem::VALID) != 1) {
            break;
        }
        HexContainer* container = world->getContainerManager()->getContainer(item->getPosContainerId());
        if (container->getCreatureOwner() != 0) {
            return {container->getCreatureOwner(), HexCoord()};
        }
        if (container->getItemOwner() == 0) {
            break;
        }
        item = world->getItem(container->getItemOwner());
    }
    return {0, HexCoord()};
}

HexCoord HexItemReachabilityCalculator::getContainerPos(HexWorld* world, uint64_t containerId) {
    HexContainerManager* containers = world->getContainerManager();
    if (containers == nullptr) {
        return HexCoord();
    }
    HexContainer* container = containers->getContainer(containerId);
    if (container->getCreatureOwner() != 0) {
        return world->getCreature(container->getCreatureOwner())->getPos();
    }
    if (container->getItemOwner() == 0) {
        return HexCoord();
    }
    const auto [creatureId, cell] = getItemPos(world, world->getItem(container->getItemOwner()));
    // A container inside a carried item is where its carrier stands, so the creature's position
    // replaces the default cell that getItemPos returns with it.
    return creatureId != 0 ? world->getCreature(creatureId)->getPos() : cell;
}

bool HexItemReachabilityCalculator::isItemReachable(HexWorld* world, const HexCreature* creature, uint64_t itemId) {
    const HexItem* item = world->getItem(itemId);
    if (item->getProperty(HexItem::VALID) != 1) {
        return false;
    }
    // Once the item rests on a tile, directly or inside bags, the reach to that tile alone
    // decides. Inventories matter only for items that the climb did not bring to the ground.
    if (const auto [found, cell] = getItemTile(world, item); found) {
        return HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, cell, world->getTerrain());
    }
    const uint64_t holder = item->getLocationType() == HexItem::ON_CONTAINER ? item->getPosContainerId() : 0;
    // The test for 0 has to come first, since isContainerOnContainer would match 0 against items
    // that carry no container.
    return holder != 0 && isContainerReachable(world, creature, holder);
}

// Tries the creature's own inventory, then containers on nearby tiles, then the inventories of its
// slaves. A slave's distance plays no part here.
bool HexItemReachabilityCalculator::isContainerReachable(HexWorld* world, const HexCreature* creature,
                                                         uint64_t containerId) {
    if (isContainerOnContainer(world, inventoryOf(creature), containerId)) {
        return true;
    }
    HexTerrain* terrain = world->getTerrain();
    if (terrain != nullptr) {
        const int32_t reach = HexTerrainReachabilityCalculator::getReachableHeight(creature);
        const HexCoord pos = creature->getPos();
        bool searching = true;
        for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, HexCoord2d(pos.q, pos.r))) {
            // The search covers reach levels both below and above the creature: at z 5 with a
            // reach of 2 it looks at levels 3 to 7 of each column.
            for (int32_t z = pos.z - reach; searching && z <= pos.z + reach; ++z) {
                const HexCoord cell(column.q, column.r, z);
                for (uint64_t itemId : terrain->getTile(cell).getItemsCopy()) {
                    const uint64_t own = world->getItem(itemId)->getContainerId();
                    if (own == 0 || !isContainerOnContainer(world, own, containerId)) continue;
                    if (HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, cell, terrain)) {
                        return true;
                    }
                    // The container has been found but its cell is out of reach. As it lies in one
                    // place only, further cells cannot hold it, so the flag ends the level loop
                    // and the column loop, which the break alone would not. The slaves are still
                    // asked afterwards.
                    searching = false;
                    break;
                }
            }
            if (!searching) break;
        }
    }
    if (HexCreatureMasterManager* masters = world->getControlCreatureManager()) {
        for (uint64_t slave : masters->getSlaves(creature->getId())) {
            if (isContainerOnContainer(world, inventoryOf(world->getCreature(slave)), containerId)) {
                return true;
            }
        }
    }
    return false;
}
