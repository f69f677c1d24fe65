/*
 * Replaces an item in a strict order, because erasing the old item also takes its container. decay
 * first notes where the item is on the ground, then builds the replacement and moves over the
 * contents that fit, and collects the remaining contents. Only then does it erase the old item and
 * put the new one in its place. Whatever found no place is laid on the noted cell at the end.
 */
#include "abilities/ItemDecay.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemReachabilityCalculator.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The terrain cell where the item physically is: its own cell, the cell of
// the item whose container holds it, or the cell of the creature carrying it.
std::optional<HexCoord> groundPosOf(HexWorld* world, const HexItem* item) {
    // The cases go from the direct one outwards: the item's own cell, then a tile found through
    // its container, then its carrier. With no result, decay has nowhere to drop things and leaves
    // the contents in the old container.
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        return item->getPosTerrain();
    }
    if (auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, item); found) {
        return tile;
    }
    if (const uint64_t owner = HexItemReachabilityCalculator::getItemOwnerCreature(world, item); owner != 0) {
        return world->getCreature(owner)->getPos();
    }
    return std::nullopt;
}

// Empties the container's slots and returns the items that were in them.
std::vector<uint64_t> takeAllFrom(HexWorld* world, uint64_t containerId) {
    std::vector<uint64_t> taken;
    if (containerId == 0) {
        return taken;
    }
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        if (const uint64_t id = container->getItemOnSlot(slot); id != 0) {
            // From here the item is in no slot of this container; the caller must put every
            // returned id somewhere, as decay does in its last loop.
            container->setItemOnSlot(slot, 0);
            taken.push_back(id);
        }
    }
    return taken;
}

bool slotExists(HexWorld* world, uint64_t containerId, int32_t slot) {
    HexContainerManager* containers = world->getContainerManager();
    // The container is fetched only after isContainer has confirmed it, since decay asks this
    // after an erase that may have removed it.
    return containerId != 0 && containers->isContainer(containerId) && slot >= 0 &&
           slot < containers->getContainer(containerId)->getNumSlots();
}

} // namespace

// Defined here so that the loadDefinition template in the header does not need the item library's
// header.
uint64_t ItemDecay::lookUpItemType(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }

void ItemDecay::transferContainerItems(HexWorld* world, HexItem* oldItem, HexItem* newItem) {
    const uint64_t oldContainerId = oldItem->getContainerId();
    const uint64_t newContainerId = newItem->getContainerId();
    if (oldContainerId == 0 || newContainerId == 0) {
        return;
    }
    HexContainerManager* containers = world->getContainerManager();
    HexContainer* oldContainer = containers->getContainer(oldContainerId);
    const int32_t newSlots = containers->getContainer(newContainerId)->getNumSlots();
    // The loop stops at the smaller container, and items keep their slot numbers. From 6 slots to
    // 4, slots 0 to 3 are moved while the items in 4 and 5 stay in the old container for the
    // caller to handle.
    for (int32_t slot = 0; slot < oldContainer->getNumSlots() && slot < newSlots; ++slot) {
        if (const uint64_t id = oldContainer->getItemOnSlot(slot); id != 0) {
            // The old slot is cleared first, so the item is never listed in both containers.
            oldContainer->setItemOnSlot(slot, 0);
            world->getItemMovementHandler()->addItemToContainer(id, newContainerId, slot);
        }
    }
}

void ItemDecay::decay(HexWorld* world, uint64_t itemId, uint64_t decayToTypeId, bool keepColours,
                      std::string_view source) {
    HexItem* oldItem = world->getItem(itemId);
    if (oldItem->getProperty(HexItem::VALID) != 1) {
        return;
    }
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    // Worked out while the old item still exists; after the erase its location could no longer be
    // asked for.
    const std::optional<HexCoord> groundPos = groundPosOf(world, oldItem);

    HexItem* replacement = nullptr;
    if (decayToTypeId != 0) {
        CustomizedSpriteHandler* sprites = world->getCustomizedSpriteHandler();
        const auto oldGraphics = static_cast<uint64_t>(oldItem->getProperty(HexItem::GRAPHICS));
        // Colours are passed on only if the caller wants it, the world has a sprite handler and
        // the old graphics id is a custom sprite. If one of these fails, the replacement is made
        // with a random palette instead.
        const bool passColours = keepColours && sprites != nullptr && sprites->isCustomSprite(oldGraphics);
        std::unique_ptr<HexItem> made = HexItemLibrary::getInstance()->makeItem(world, decayToTypeId, !passColours);
        made->setProperty(HexItem::ORIENTATION, oldItem->getProperty(HexItem::ORIENTATION));
        if (passColours) {
            const CustomizedSpriteHandler::CustomSpriteDefinition old = sprites->getCustomSpriteDefinition(oldGraphics);
            // A new graphics id joins the replacement's own sprite with the old colours, so the
            // shape changes while the colours stay.
            const uint64_t fresh = SpriteManager::getInstance()->getUniqueGraphicsId();
            sprites->addCustomSpriteDefinition(fresh, static_cast<uint64_t>(made->getProperty(HexItem::GRAPHICS)),
                                               old.colors);
            made->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(fresh));
        }
        // The plain pointer is taken before the move, which leaves made empty once the world
        // receives the item.
        replacement = made.get();
        world->addItem(std::move(made));
        transferContainerItems(world, oldItem, replacement);
    }
    // What the replacement could not take would otherwise be erased with the
    // old item's container. Without a place on the terrain they stay there.
    std::vector<uint64_t> leftovers;
    if (groundPos) {
        leftovers = takeAllFrom(world, oldItem->getContainerId());
    }

    if (oldItem->getLocationType() == HexItem::ON_TERRAIN) {
        const HexCoord pos = oldItem->getPosTerrain();
        // The index must be read before eraseItem changes this list. An old item at index 2 gives
        // the replacement index 2, so the items below and above keep their order.
        const HexColumn::ItemList& onTile = world->getTerrain()->getTile(pos).getItems();
        const auto found = std::find(onTile.begin(), onTile.end(), itemId);
        // The replacement takes the old item's place in the tile's list; -1: not found there.
        const int index = found == onTile.end() ? -1 : static_cast<int>(found - onTile.begin());
        mover->eraseItem(itemId);
        if (replacement != nullptr) {
            if (index >= 0) {
                mover->addItemToPos(replacement->getId(), pos, index);
            } else {
                DiagnosticLine(source, "processDecayTickEvent", __LINE__).value("old_item_pos", pos);
                mover->addItemToPos(replacement->getId(), pos);
            }
        }
    } else {
        // Container and slot are copied out because oldItem must not be read after the erase.
        const uint64_t containerId = oldItem->getPosContainerId();
        const int32_t slot = oldItem->getPosSlotNum();
        mover->eraseItem(itemId);
        if (replacement != nullptr) {
            // The slot may have gone, for instance with its container. The replacement then goes
            // to the ground, but if no ground cell is known the old slot is still tried, as there
            // is no other place to name.
            if (slotExists(world, containerId, slot) || !groundPos) {
                mover->addItemToContainer(replacement->getId(), containerId, slot);
            } else {
                // Put at the front, the replacement is laid down before the contents that did not
                // fit into it.
                leftovers.insert(leftovers.begin(), replacement->getId());
            }
        }
    }

    // groundPos is certain to hold a cell here: both places that fill leftovers do so only when it
    // is set, so without one the list is empty and the loop does not run.
    for (uint64_t id : leftovers) {
        mover->addItemToPos(id, *groundPos);
    }
}
