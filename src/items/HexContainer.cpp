/*
 * Stores a row of item ids in atomic words and passes each accepted write on to the world. Slot
 * indexes are range-checked first, so a bad index reads as 0 or is ignored. A write swaps the
 * word, has the container manager reweigh the carriers, then posts an event with the old and new
 * ids. The manager finds this container by id, so weights follow only once it is filed there.
 */
#include "items/HexContainer.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexContainerManager.h"
#include "items/HexItemReachabilityCalculator.h"

HexContainer::HexContainer(int32_t numSlots, HexWorld* world)
    : HexContainer(HexIdMaker::getInstance()->getUniqueId(ID_CLASS), numSlots, world) {}

// The count is tested before the cast because -1 as a size_t would be an enormous length.
// slotTypes takes its length from slots, which works because slots is declared, and so
// initialised, first.
HexContainer::HexContainer(uint64_t id, int32_t numSlots, HexWorld* world)
    : id(id),
      world(world),
      slots(numSlots > 0 ? static_cast<size_t>(numSlots) : 0),
      slotTypes(slots.size(), GENERIC_SLOT) {}

uint64_t HexContainer::getItemOnSlot(int32_t slot) const {
    return slot >= 0 && slot < getNumSlots() ? slots[static_cast<size_t>(slot)].load(std::memory_order_relaxed) : 0;
}

void HexContainer::setItemOnSlot(int32_t slot, uint64_t itemId) {
    if (slot < 0 || slot >= getNumSlots()) {
        return;
    }
    // The exchange stores the new id and returns the displaced one in a single step, so the event
    // below names exactly what this write replaced.
    const uint64_t old = slots[static_cast<size_t>(slot)].exchange(itemId, std::memory_order_relaxed);
    if (world == nullptr) {
        return;
    }
    // This must follow the store: the manager sums the weights by reading the slots again.
    if (HexContainerManager* manager = world->getContainerManager()) {
        manager->updateContainerWeight(id);
    }
    EventHandler::addEvent(HexEvent::makeContainerUpdateEvent(
        id, static_cast<uint32_t>(slot), old, itemId, HexItemReachabilityCalculator::getContainerPos(world, id)));
}

HexContainer::ContainerSlotType HexContainer::getSlotType(int32_t slot) const {
    return slot >= 0 && slot < getNumSlots() ? slotTypes[static_cast<size_t>(slot)]
                                             : static_cast<ContainerSlotType>(0);
}

void HexContainer::setSlotType(int32_t slot, ContainerSlotType type) {
    if (slot >= 0 && slot < getNumSlots()) slotTypes[static_cast<size_t>(slot)] = type;
}

std::vector<uint64_t> HexContainer::getAllSlots() const {
    std::vector<uint64_t> copy;
    copy.reserve(slots.size());
    // Atomics cannot be copied, so each word is loaded singly; a write made meanwhile may show in
    // one slot and not in another.
    for (const auto& slot : slots) copy.push_back(slot.load(std::memory_order_relaxed));
    return copy;
}

void HexContainer::setCreatureOwner(uint64_t creatureId) {
    creatureOwner.store(creatureId, std::memory_order_relaxed);
    itemOwner.store(0, std::memory_order_relaxed);
}

void HexContainer::setItemOwner(uint64_t itemId) {
    itemOwner.store(itemId, std::memory_order_relaxed);
    creatureOwner.store(0, std::memory_order_relaxed);
}
