// A flat server world with the shipped tile and item types loaded into the
// process-wide libraries, for the tests of items, containers and their moves.
// Items are made by type name through the item library, as the game makes them.
#pragma once

#include "FlatWorldFixture.h"
#include "HexIdMaker.h"
#include "abilities/HexAbilityLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"

#include <algorithm>
#include <map>
#include <string>

namespace item_world {

// Loads the shipped item types once per process, after the tile types they name.
inline void loadShippedItems() {
    flat_world::loadShippedTiles();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        // Items name the abilities they carry, and abilities name visual
        // effects, as at start-up.
        HexVisualEffectLibrary::getInstance()->initialize(1, argv);
        HexAbilityLibrary::getInstance()->initialize(1, argv);
        HexItemLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}

inline uint64_t itemType(const std::string& name) {
    const uint64_t id = HexItemLibrary::getInstance()->getItemId(name);
    EXPECT_NE(id, 0u) << "no shipped item type " << name;
    return id;
}

class ItemWorldTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        loadShippedItems();
        flat_world::FlatWorldTest::SetUp();
        containers = world.getContainerManager();
        mover = world.getItemMovementHandler();
    }

    // A new item of the shipped type, registered with the world and placed nowhere.
    HexItem* make(const std::string& name, int32_t stack = 0) {
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, itemType(name), false);
        if (stack > 0) item->setProperty(HexItem::CURRENT_STACK_SIZE, stack);
        HexItem* raw = item.get();
        world.addItem(std::move(item));
        return raw;
    }
    HexItem* makeOn(const std::string& name, const HexCoord& pos, int32_t stack = 0) {
        HexItem* item = make(name, stack);
        mover->addItemToPos(item->getId(), pos);
        return item;
    }
    HexItem* makeIn(const std::string& name, uint64_t containerId, int32_t slot, int32_t stack = 0) {
        HexItem* item = make(name, stack);
        EXPECT_TRUE(mover->addItemToContainer(item->getId(), containerId, slot));
        return item;
    }
    // A container of generic slots filed with the world, owned by no one.
    uint64_t addContainer(int32_t slots) {
        auto container = std::make_unique<HexContainer>(slots, &world);
        const uint64_t id = container->getId();
        containers->addContainer(std::move(container));
        return id;
    }
    HexContainer* container(uint64_t id) { return containers->getContainer(id); }
    const HexColumn::ItemList& itemsAt(const HexCoord& pos) { return terrain->getTile(pos).getItems(); }
    static int32_t stackOf(const HexItem* item) { return item->getProperty(HexItem::CURRENT_STACK_SIZE); }

    // Units of every item type that lie in a place the world knows: on a
    // tile's list or in the slot of a filed container that names them. An
    // item that is valid but lies nowhere counts under type 0.
    std::map<int32_t, int64_t> totals() {
        std::map<int32_t, int64_t> units;
        for (const auto& [id, item] : world.getAllItems()) {
            if (item->getProperty(HexItem::VALID) != 1) continue;
            bool placed = false;
            if (item->getLocationType() == HexItem::ON_TERRAIN) {
                const auto& list = itemsAt(item->getPosTerrain());
                placed = std::find(list.begin(), list.end(), id) != list.end();
            } else {
                placed = containers->isContainer(item->getPosContainerId()) &&
                         container(item->getPosContainerId())->getItemOnSlot(item->getPosSlotNum()) == id;
            }
            units[placed ? item->getProperty(HexItem::TYPE) : 0] += stackOf(item.get());
        }
        return units;
    }

    HexContainerManager* containers = nullptr;
    HexItemMovementHandler* mover = nullptr;
    const HexCoord ground{5, 5, 1}; // a walkable grass cell of the flat world
};

} // namespace item_world
