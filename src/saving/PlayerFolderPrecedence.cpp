#include "saving/PlayerFolderPrecedence.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "geometry/HexCoord.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "saving/CarriedContainerWalk.h"

#include <optional>
#include <vector>

namespace {

// Deeper than any nesting of bags a world holds; a longer chain of holders
// is damage and leads nowhere.
constexpr int MAX_HOLDERS = 64;

// The item when the world holds it; looking up the many ids of the folders
// that it does not hold announces nothing.
HexItem* heldItem(const HexWorld& world, uint64_t itemId) {
    HexItem* item = world.getItemThreadSafe(itemId);
    return item != HexItem::getInvalidItem() && item->getProperty(HexItem::VALID) == 1 ? item : nullptr;
}

// The item whose container holds the item, 0 when none does.
uint64_t holderItem(const HexWorld& world, const HexItem* item) {
    const HexContainerManager* containers = world.getContainerManager();
    if (item->getLocationType() != HexItem::ON_CONTAINER || !containers->isContainer(item->getPosContainerId())) {
        return 0;
    }
    return containers->getContainer(item->getPosContainerId())->getItemOwner();
}

// The cell of the item or of what carries it: the creature whose inventory
// holds it, or the outermost item, on the ground. None for an item held by
// nothing the world places.
std::optional<HexCoord> outermostCell(const HexWorld& world, const HexItem* item) {
    const HexContainerManager* containers = world.getContainerManager();
    for (int holders = 0; holders < MAX_HOLDERS && item != nullptr; ++holders) {
        if (item->getLocationType() == HexItem::ON_TERRAIN) {
            return item->getPosTerrain();
        }
        if (!containers->isContainer(item->getPosContainerId())) {
            return std::nullopt;
        }
        const HexContainer* container = containers->getContainer(item->getPosContainerId());
        if (const uint64_t creatureId = container->getCreatureOwner(); creatureId != 0) {
            const HexCreature* creature = world.getCreatureThreadSafe(creatureId);
            if (creature == HexCreature::getInvalidCreature()) {
                return std::nullopt;
            }
            return creature->getPos();
        }
        item = heldItem(world, container->getItemOwner());
    }
    return std::nullopt;
}

// Puts on the cell every item in the container, nested ones included, that
// the set does not hold, each with what it holds itself; an item of the set
// is looked into, since it is about to leave.
void leaveBehind(HexWorld& world, uint64_t containerId, const HexCoord& cell, const std::set<uint64_t>& leaving) {
    std::vector<uint64_t> left;
    std::set<uint64_t> moving; // left behind, or inside something left behind
    CarriedContainerWalk walk(&world, {}, [&](HexItem* item) {
        const uint64_t itemId = item->getId();
        if (moving.count(holderItem(world, item)) != 0) {
            moving.insert(itemId);
        } else if (leaving.count(itemId) == 0) {
            moving.insert(itemId);
            left.push_back(itemId);
        }
    });
    walk.walkContainer(containerId);
    HexItemMovementHandler* movement = world.getItemMovementHandler();
    for (uint64_t itemId : left) {
        const HexItem* item = world.getItem(itemId);
        movement->moveItem(itemId, item->getProperty(HexItem::CURRENT_STACK_SIZE), cell,
                           item->getProperty(HexItem::ORIENTATION));
    }
}

// Leaves behind what each held item of the set holds that the set does not.
void leaveBehindAroundHeld(HexWorld& world, const std::set<uint64_t>& itemIds) {
    for (uint64_t itemId : itemIds) {
        const HexItem* item = heldItem(world, itemId);
        if (item == nullptr) {
            continue;
        }
        if (const std::optional<HexCoord> cell = outermostCell(world, item)) {
            leaveBehind(world, item->getContainerId(), *cell, itemIds);
        }
    }
}

// The listed players and their slaves, slaves first, as a log-out takes them
// off; the list is emptied.
std::vector<uint64_t> takeListedPlayers(HexWorld& world) {
    std::vector<uint64_t> leaving;
    RemoteCreatureHandler* remote = world.getRemoteCreatureHandler();
    if (remote == nullptr) {
        return leaving;
    }
    const std::set<uint64_t> listed = remote->getStoredWithSave();
    remote->setStoredWithSave({});
    const HexCreatureMasterManager* masters = world.getControlCreatureManager();
    std::set<uint64_t> taken;
    for (uint64_t creatureId : listed) {
        if (!world.isCreature(creatureId) || world.isCreatureLeaving(creatureId) || taken.count(creatureId) != 0) {
            continue;
        }
        // A player's own creature runs no brain: a damaged list that names
        // one of the world's other creatures takes nothing out of the world.
        if (world.getCreature(creatureId)->getProperty(HexCreature::BRAIN, HexCreature::BASE_PROPERTIES) != 0) {
            DiagnosticLine("PlayerFolderPrecedence", "takeListedPlayers", __LINE__).value("creature_id", creatureId)
                << "Error. A creature listed as a stored player runs a brain; it stays in the world.";
            continue;
        }
        const std::set<uint64_t> slaves = masters ? masters->getAllSlaves(creatureId) : std::set<uint64_t>{};
        for (uint64_t slave : slaves) {
            if (taken.insert(slave).second) {
                leaving.push_back(slave);
            }
        }
        taken.insert(creatureId);
        leaving.push_back(creatureId);
    }
    return leaving;
}

} // namespace

void PlayerFolderPrecedence::settleLoadedWorld(HexWorld& world, const std::set<uint64_t>& storedItems) {
    const std::vector<uint64_t> leaving = takeListedPlayers(world);
    for (uint64_t creatureId : leaving) {
        const HexCreature* creature = world.getCreature(creatureId);
        leaveBehind(world, CarriedContainerWalk::containerOf(creature, HexCreature::INVENTORY_ID), creature->getPos(),
                    storedItems);
    }
    leaveBehindAroundHeld(world, storedItems);
    // Erased, not only taken out: a save before the player is back must not
    // write them, and the folder's copies cancel the erasure when they come.
    HexItemMovementHandler* movement = world.getItemMovementHandler();
    for (uint64_t itemId : storedItems) {
        if (heldItem(world, itemId) != nullptr) {
            movement->eraseItem(itemId);
        }
    }
    for (uint64_t creatureId : leaving) {
        world.logOffCreature(creatureId);
    }
}

void PlayerFolderPrecedence::makeRoomFor(HexWorld& world, const std::set<uint64_t>& folderItems) {
    leaveBehindAroundHeld(world, folderItems);
    // Taken out without an erasure: the folder's copy replaces the record
    // at once, and no client is told of an item deleted that is still there.
    HexItemMovementHandler* movement = world.getItemMovementHandler();
    for (uint64_t itemId : folderItems) {
        if (heldItem(world, itemId) != nullptr) {
            movement->takeItemOutOfPlace(itemId);
        }
    }
}
