// An item of the world: its id, its 25 integer properties, the ids of the
// ability instances it carries and where it lies (a terrain cell or a slot of
// a container). The world owns every item and registers it by id; all other
// code refers to it by id and looks it up through the world. The record never
// moves anything: the item movement handler keeps terrain, containers and the
// recorded location in step. Property changes are announced as events.
//
// Threads: changed on the main thread only; worker threads reach items through
// HexWorld::getItemThreadSafe and only read them.
#pragma once

#include "geometry/HexCoord.h"
#include "kinds/ItemKinds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class HexItem : public ItemKinds {
public:
    // The property slots and the slot types come from ItemKinds (kinds/ItemKinds.h), which events and data
    // files include without this class; they are reached under this class's name as before (HexItem::...).

    using Properties = std::array<int32_t, NUM_PROPERTIES>;

    // Where the item lies.
    enum LocationType : int32_t {
        ON_TERRAIN = 0,
        ON_CONTAINER = 1,
    };

    // The id of the shared invalid item; global ids start at 1001, so it
    // never names a live item.
    static constexpr uint64_t INVALID_ITEM_ID = 203;
    // Container ids above this betray an id of another kind.
    static constexpr uint64_t MAX_PLAUSIBLE_CONTAINER_ID = 1000000000;

    // A fresh id from the global counter, VALID 1 and every other property 0,
    // in no container.
    HexItem();
    // A valid item of the given id with every other property 0.
    explicit HexItem(uint64_t id);
    // The given id and properties, in no container (saved games, clients).
    HexItem(uint64_t id, const Properties& properties);
    virtual ~HexItem();
    HexItem(const HexItem&) = delete;
    HexItem& operator=(const HexItem&) = delete;

    // The one shared item that stands for every id the world does not hold:
    // id 203, VALID 0, a stack of 1. Never change it.
    static HexItem* getInvalidItem();
    // A new record with the invalid item's contents.
    static std::unique_ptr<HexItem> makeInvalidItem();

    uint64_t getId() const { return id; }
    int32_t getProperty(Property property) const { return properties[static_cast<std::size_t>(property)]; }
    // Stores the value and posts ITEM_UPDATE_PROPERTY_EVENT, also for an
    // unchanged value. A new CURRENT_STACK_SIZE also rescales WEIGHT by the
    // weight of one unit and announces the stack change.
    void setProperty(Property property, int32_t value);
    const Properties& getAllProperties() const { return properties; }
    // Overwrites every property; announces nothing.
    void setAllProperties(const Properties& values) { properties = values; }
    // The item's own container id (CONTAINER_SIZE read as a signed value).
    uint64_t getContainerId() const;

    // Ids of the ability instances the item carries, in order.
    const std::vector<uint64_t>& getAbilities() const { return abilities; }
    bool isAbility(uint64_t abilityId) const;
    // Appends and posts ABILITY_ITEM_ADD_EVENT.
    void addAbility(uint64_t abilityId);
    // Removes the first occurrence; announces nothing.
    void removeAbility(uint64_t abilityId);
    void setAllAbilities(const std::vector<uint64_t>& ids) { abilities = ids; }

    LocationType getLocationType() const { return locationType; }
    const HexCoord& getPosTerrain() const { return terrainPos; }
    uint64_t getPosContainerId() const { return containerId; }
    int32_t getPosSlotNum() const { return slotNum; }
    // Record the place only; the fields of the other kind of place stay.
    void setPos(const HexCoord& pos);
    // A container id above MAX_PLAUSIBLE_CONTAINER_ID is still recorded, after
    // a diagnostic line and a stack trace.
    void setPos(uint64_t containerId, int32_t slot);

private:
    struct InvalidTag {};
    explicit HexItem(InvalidTag);

    uint64_t id;
    Properties properties{};
    std::vector<uint64_t> abilities; // ability instance ids, owned by the world
    LocationType locationType = ON_CONTAINER;
    HexCoord terrainPos;      // meaningful ON_TERRAIN
    uint64_t containerId = 0; // meaningful ON_CONTAINER
    int32_t slotNum = 0;      // slot of that container
};
