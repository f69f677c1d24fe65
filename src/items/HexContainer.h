// A container of item slots: a creature's inventory or stomach, a chest, a
// bag. Each slot has a slot type that limits what may lie on it and holds at
// most one item id. A container is owned by at most one creature or item.
// Only the slots, the owner and their queries exist so far; moving items in
// and out comes with the items subsystem. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class HexWorld;

class HexContainer {
public:
    // The kind of a container slot. Value 0 exists but has no written keyword.
    // The slot words carry other numbers than in HexItem's slot types
    // (ACCESSORY_SLOT is 6 here).
    enum ContainerSlotType : uint32_t {
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5,
        ACCESSORY_SLOT = 6,
        GENERIC_SLOT = 7,
    };

    // A container with a fresh id from the global counter and numSlots empty
    // GENERIC_SLOT slots (none for a count of 0 or less).
    HexContainer(int32_t numSlots, HexWorld* world);
    // The same with a given id (saved games; 0 for the manager's placeholder).
    HexContainer(uint64_t id, int32_t numSlots, HexWorld* world);
    virtual ~HexContainer() = default;
    HexContainer(const HexContainer&) = delete;
    HexContainer& operator=(const HexContainer&) = delete;

    uint64_t getId() const { return id; }
    int32_t getNumSlots() const { return static_cast<int32_t>(slots.size()); }
    // The item on the slot; 0 when empty or past the end.
    uint64_t getItemOnSlot(int32_t slot) const;
    // The slot's type; 0 past the end.
    ContainerSlotType getSlotType(int32_t slot) const;
    // Sets one slot's type; ignored past the end.
    void setSlotType(int32_t slot, ContainerSlotType type);

    // Makes the creature the owner, clearing an owner item.
    void setCreatureOwner(uint64_t creatureId);
    uint64_t getCreatureOwner() const { return creatureOwner; }
    uint64_t getItemOwner() const { return itemOwner; }

private:
    struct Slot {
        ContainerSlotType type = GENERIC_SLOT;
        uint64_t itemId = 0; // 0 when empty
    };

    uint64_t id;
    HexWorld* world;           // the world the container belongs to (not owned)
    std::vector<Slot> slots;
    uint64_t creatureOwner = 0; // owning creature id, 0 none
    uint64_t itemOwner = 0;     // owning item id, 0 none
};
