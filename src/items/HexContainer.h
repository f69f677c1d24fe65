// A row of item slots: a creature's inventory or stomach, or the inside of an
// item such as a bag, chest or quiver. Each slot has a slot type that limits
// what may lie on it and holds at most one item id. A container is owned by
// at most one creature or item; nesting arises when an item that carries a
// container lies in a slot of another one. The container manager owns every
// container by id.
//
// Threads: only the main thread changes slots and owners. The slot words and
// owners are atomic, so a reader on another thread that holds the container
// (through HexContainerManager::getContainerSnapshot, which copies under the
// manager's lock) sees each slot either before or after a concurrent write.
// The number of slots never changes after construction.
#pragma once

#include "kinds/ContainerKinds.h"

#include <atomic>
#include <cstdint>
#include <vector>

class HexWorld;

class HexContainer : public ContainerKinds {
public:
    // The kinds of container slot come from ContainerKinds (kinds/ContainerKinds.h), which events and data
    // files include without this class; they are reached under this class's name as before
    // (HexContainer::...).

    // The id class of HexIdMaker that numbers containers (1000, 1001, ...).
    static constexpr uint64_t ID_CLASS = 1;

    // A container with a fresh id from the container counter and numSlots
    // empty GENERIC_SLOT slots (none for a count of 0 or less).
    HexContainer(int32_t numSlots, HexWorld* world);
    // The same with a given id (saved games, clients).
    HexContainer(uint64_t id, int32_t numSlots, HexWorld* world);
    virtual ~HexContainer() = default;
    HexContainer(const HexContainer&) = delete;
    HexContainer& operator=(const HexContainer&) = delete;

    uint64_t getId() const { return id; }
    int32_t getNumSlots() const { return static_cast<int32_t>(slots.size()); }
    // The item on the slot; 0 when empty or past the end.
    uint64_t getItemOnSlot(int32_t slot) const;
    // Writes the slot (0 clears it), updates the weights of the carrying items
    // and posts CONTAINER_UPDATE_EVENT, also when the id does not change.
    // Ignored past the end. Moving the item itself is the movement handler's.
    void setItemOnSlot(int32_t slot, uint64_t itemId);
    // The slot's type; 0 past the end.
    ContainerSlotType getSlotType(int32_t slot) const;
    // Sets one slot's type; ignored past the end. Before the container is filed.
    void setSlotType(int32_t slot, ContainerSlotType type);
    // Copies of the slot words and types.
    std::vector<uint64_t> getAllSlots() const;
    const std::vector<ContainerSlotType>& getAllSlotsTypes() const { return slotTypes; }

    // Each clears the other kind of owner.
    void setCreatureOwner(uint64_t creatureId);
    void setItemOwner(uint64_t itemId);
    uint64_t getCreatureOwner() const { return creatureOwner.load(std::memory_order_relaxed); }
    uint64_t getOwnerCreature() const { return getCreatureOwner(); }
    uint64_t getItemOwner() const { return itemOwner.load(std::memory_order_relaxed); }
    uint64_t getOwnerItem() const { return getItemOwner(); }

private:
    uint64_t id;
    HexWorld* world;                          // the world the container belongs to (not owned)
    std::vector<std::atomic<uint64_t>> slots; // item id per slot, 0 when empty
    std::vector<ContainerSlotType> slotTypes; // same length as slots
    std::atomic<uint64_t> creatureOwner{0};   // owning creature id, 0 none
    std::atomic<uint64_t> itemOwner{0};       // owning item id, 0 none
};
