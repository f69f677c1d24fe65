// An item of the world: its id, its 25 integer properties and the ids of the
// ability instances it carries. The world owns every item and registers it by
// id; all other code refers to it by id and looks it up through the world.
//
// Threads: changed on the main thread only; worker threads reach items through
// HexWorld::getItemThreadSafe and only read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class HexItem {
public:
    // The 25 integer property slots of an item, 0 to 24; the numbers travel in
    // events and saved games. The item subsystem names the remaining slots.
    enum Property : uint32_t {
        VALID = 0,        // 1 while the item exists in the world
        TYPE = 1,         // item type id
        CONTAINER_ID = 8, // at run time: id of the item's own container, 0 when it has none
    };

    static constexpr uint32_t NUM_PROPERTIES = 25;
    using Properties = std::array<int32_t, NUM_PROPERTIES>;

    // Where an item can be worn or carried. The slot words carry other numbers
    // than in HexContainer's slot types (ACCESSORY_SLOT is 7 here).
    enum SlotType : uint32_t {
        NO_SLOT = 0,
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5,
        TWO_HANDS_SLOT = 6,
        ACCESSORY_SLOT = 7,
        INVENTORY_SLOT = 8,
        UNMOVABLE = 9,
    };

    // A valid item with every other property 0.
    explicit HexItem(uint64_t id);
    virtual ~HexItem();
    HexItem(const HexItem&) = delete;
    HexItem& operator=(const HexItem&) = delete;

    // The one shared item that stands for every id the world does not hold:
    // id 0, VALID 0. Never change it.
    static HexItem* getInvalidItem();

    uint64_t getId() const { return id; }
    int32_t getProperty(Property property) const { return properties[static_cast<std::size_t>(property)]; }
    void setProperty(Property property, int32_t value) { properties[static_cast<std::size_t>(property)] = value; }
    const Properties& getAllProperties() const { return properties; }
    void setAllProperties(const Properties& values) { properties = values; }

    // Ids of the ability instances the item carries, in order.
    const std::vector<uint64_t>& getAbilities() const { return abilities; }
    void addAbility(uint64_t abilityId) { abilities.push_back(abilityId); }

private:
    struct InvalidTag {};
    explicit HexItem(InvalidTag);

    uint64_t id;
    Properties properties{};
    std::vector<uint64_t> abilities;
};
