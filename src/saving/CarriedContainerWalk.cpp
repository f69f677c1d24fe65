/*
 * Walks the inventories and stomachs of creatures depth first and hands the containers and items
 * it finds to two visitors, either of which may be empty. A container is reported before its
 * items, and an item before the contents of the container it refers to.
 */
#include "saving/CarriedContainerWalk.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"

#include <algorithm>
#include <stdexcept>
#include <string>

CarriedContainerWalk::CarriedContainerWalk(HexWorld* world, ContainerVisitor onContainer, ItemVisitor onItem)
    : world(world), onContainer(std::move(onContainer)), onItem(std::move(onItem)) {}

uint64_t CarriedContainerWalk::containerOf(const HexCreature* creature, CreatureKinds::Property property) {
    return static_cast<uint64_t>(
        static_cast<int64_t>(creature->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES)));
}

void CarriedContainerWalk::walkCreatures(const std::set<uint64_t>& creatureIds) {
    for (uint64_t creatureId : creatureIds) {
        const HexCreature* creature = world->getCreature(creatureId);
        walkContainer(containerOf(creature, HexCreature::INVENTORY_ID));
        walkContainer(containerOf(creature, HexCreature::STOMACH_ID));
    }
}

void CarriedContainerWalk::walkContainer(uint64_t containerId) {
    if (containerId == 0) {
        return;
    }
    // This test must precede the visited test: a container on the current path is already in
    // visited, so a loop would otherwise end silently. If A holds B and B holds A, the path is A,
    // B when A comes up again, and the walk throws.
    if (std::find(path.begin(), path.end(), containerId) != path.end()) {
        throw std::runtime_error("Error: container " + std::to_string(containerId) + " lies inside itself.");
    }
    // A container reached again by another way is skipped whole, so its items are not reported
    // twice.
    if (!visited.insert(containerId).second) {
        return;
    }
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    if (onContainer) {
        onContainer(containerId, container);
    }
    path.push_back(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) {
            continue;
        }
        HexItem* item = world->getItem(itemId);
        if (onItem) {
            onItem(item);
        }
        walkContainer(item->getContainerId());
    }
    path.pop_back();
}
