#include "items/HexContainer.h"

#include "HexIdMaker.h"

HexContainer::HexContainer(int32_t numSlots, HexWorld* world)
    : HexContainer(HexIdMaker::getInstance()->getUniqueId(), numSlots, world) {}

HexContainer::HexContainer(uint64_t id, int32_t numSlots, HexWorld* world)
    : id(id), world(world), slots(numSlots > 0 ? static_cast<size_t>(numSlots) : 0) {}

uint64_t HexContainer::getItemOnSlot(int32_t slot) const {
    return slot >= 0 && slot < getNumSlots() ? slots[slot].itemId : 0;
}

HexContainer::ContainerSlotType HexContainer::getSlotType(int32_t slot) const {
    return slot >= 0 && slot < getNumSlots() ? slots[slot].type : static_cast<ContainerSlotType>(0);
}

void HexContainer::setSlotType(int32_t slot, ContainerSlotType type) {
    if (slot >= 0 && slot < getNumSlots()) slots[slot].type = type;
}

void HexContainer::setCreatureOwner(uint64_t creatureId) {
    creatureOwner = creatureId;
    itemOwner = 0;
}
