#include "items/HexItemMovementHandler.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "terrain/HexItemTileManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>

namespace {

const HexCoord ONE_UP(0, 0, 1);

// Nesting never loops, but a corrupt save could make it: walks stop this deep.
constexpr int MAX_DEPTH = 64;

uint64_t typeOf(const HexItem* item) {
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)));
}

uint64_t tileIdOf(const HexItem* item) {
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TILE_ID)));
}

} // namespace

HexItemMovementHandler::HexItemMovementHandler(HexWorld* world, bool authoritative)
    : world(world), authoritative(authoritative) {}

HexItemMovementHandler::~HexItemMovementHandler() = default;

// ---------------------------------------------------------------- placing

void HexItemMovementHandler::addItemToPos(uint64_t itemId, const HexCoord& pos, int index) {
    HexItem* item = world->getItem(itemId);
    if (item == HexItem::getInvalidItem()) {
        return; // an id the world does not hold is never put anywhere
    }
    HexTerrain* terrain = world->getTerrain();
    terrain->addItemToTile(pos, itemId, index);
    terrain->addItemToColumn(itemId, HexCoord2d(pos.q, pos.r));
    item->setPos(pos);
    if (HexItemTileManager* tiles = world->getItemTileManager()) {
        tiles->addItemToTile(item, pos);
    }
}

void HexItemMovementHandler::addItemToPos(uint64_t itemId, const HexCoord& pos) {
    const bool bottom = HexItemLibrary::getInstance()->hasBottomStackPosition(typeOf(world->getItem(itemId)));
    addItemToPos(itemId, pos, bottom ? getBottomStackPositionIndex(pos) : -1);
}

int HexItemMovementHandler::getBottomStackPositionIndex(const HexCoord& pos) {
    int count = 0;
    for (uint64_t id : world->getTerrain()->getTile(pos).getItems()) {
        const HexItem* item = world->getItem(id);
        if (item->getProperty(HexItem::SLOT_TYPE) != HexItem::UNMOVABLE || item->getProperty(HexItem::TILE_ID) != 0) {
            break;
        }
        ++count;
    }
    return count;
}

bool HexItemMovementHandler::wouldNestInItself(const HexItem* item, uint64_t containerId) {
    const uint64_t own = item->getContainerId();
    return own != 0 && HexItemReachabilityCalculator::isContainerOnContainer(world, own, containerId);
}

bool HexItemMovementHandler::addItemToContainer(uint64_t itemId, uint64_t containerId, int32_t slot) {
    HexItem* item = world->getItem(itemId);
    if (item == HexItem::getInvalidItem() || wouldNestInItself(item, containerId)) {
        return false;
    }
    world->getContainerManager()->getContainer(containerId)->setItemOnSlot(slot, itemId);
    item->setPos(containerId, slot);
    return true;
}

void HexItemMovementHandler::takeOutOfPlace(HexItem* item, bool dropStack) {
    const uint64_t itemId = item->getId();
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        const HexCoord pos = item->getPosTerrain();
        HexTerrain* terrain = world->getTerrain();
        if (HexItemTileManager* tiles = world->getItemTileManager()) {
            tiles->removeItemFromTile(item, pos);
        }
        terrain->removeItemFromTile(pos, itemId);
        if (dropStack) {
            dropTileItemStack(item, pos);
        }
        terrain->removeItemFromColumn(itemId, HexCoord2d(pos.q, pos.r));
        return;
    }
    HexContainer* container = world->getContainerManager()->getContainer(item->getPosContainerId());
    // A stale location must not clear the slot of another item.
    if (container->getItemOnSlot(item->getPosSlotNum()) == itemId) {
        container->setItemOnSlot(item->getPosSlotNum(), 0);
    }
}

uint64_t HexItemMovementHandler::splitOff(HexItem* source, int32_t count, int32_t orientation, bool setOrientation) {
    std::unique_ptr<HexItem> part = HexItemLibrary::getInstance()->makeItem(world, typeOf(source), true);
    if (setOrientation) {
        part->setProperty(HexItem::ORIENTATION, orientation);
    }
    part->setProperty(HexItem::CURRENT_STACK_SIZE, count);
    updateItemStackSize(source->getId(), source->getProperty(HexItem::CURRENT_STACK_SIZE) - count);
    const uint64_t partId = part->getId();
    world->addItem(std::move(part));
    return partId;
}

bool HexItemMovementHandler::moveItem(uint64_t itemId, int32_t count, uint64_t containerId, int32_t slot) {
    HexItem* item = world->getItem(itemId);
    if (count <= 0 || item == HexItem::getInvalidItem()) {
        return false;
    }
    const int32_t stack = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    HexContainer* target = world->getContainerManager()->getContainer(containerId);
    if (count < stack) {
        const uint64_t partId = splitOff(item, count, 0, false);
        target->setItemOnSlot(slot, partId);
        world->getItem(partId)->setPos(containerId, slot);
        EventHandler::addEvent(HexEvent::makeItemStackSplitEvent(itemId, partId));
        return true;
    }
    if (wouldNestInItself(item, containerId)) {
        return false;
    }
    takeOutOfPlace(item, true);
    target->setItemOnSlot(slot, itemId);
    item->setPos(containerId, slot);
    notifyNestedItems(itemId);
    return true;
}

void HexItemMovementHandler::moveItem(uint64_t itemId, int32_t count, const HexCoord& pos, int32_t orientation) {
    HexItem* item = world->getItem(itemId);
    if (count <= 0 || item == HexItem::getInvalidItem()) {
        return;
    }
    int32_t left = std::min(count, item->getProperty(HexItem::CURRENT_STACK_SIZE));
    left -= tryItemStackingOnTile(item, pos, left);
    if (left <= 0) {
        return;
    }
    const int32_t rest = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    if (left >= rest) {
        const bool fromTerrain = item->getLocationType() == HexItem::ON_TERRAIN;
        const HexCoord from = item->getPosTerrain();
        takeOutOfPlace(item, false);
        item->setProperty(HexItem::ORIENTATION, orientation);
        HexTerrain* terrain = world->getTerrain();
        terrain->addItemToTile(pos, itemId, -1);
        terrain->addItemToColumn(itemId, HexCoord2d(pos.q, pos.r));
        item->setPos(pos);
        if (HexItemTileManager* tiles = world->getItemTileManager()) {
            tiles->addItemToTile(item, pos);
        }
        if (fromTerrain) {
            dropTileItemStack(item, from);
        }
        notifyNestedItems(itemId);
        return;
    }
    const uint64_t partId = splitOff(item, left, orientation, true);
    addItemToPos(partId, pos);
    EventHandler::addEvent(HexEvent::makeItemStackSplitEvent(itemId, partId));
}

// ---------------------------------------------------------------- stacks

int32_t HexItemMovementHandler::tryItemStacking(HexItem* moving, HexItem* target, int32_t count) {
    const HexItem* invalid = HexItem::getInvalidItem();
    if (count <= 0 || moving == invalid || target == invalid || moving->getProperty(HexItem::MAX_STACK_SIZE) <= 1 ||
        typeOf(target) != typeOf(moving) || target == moving) {
        return 0;
    }
    const int32_t had = target->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t most = target->getProperty(HexItem::MAX_STACK_SIZE);
    if (had >= most) {
        return 0;
    }
    const int32_t available = moving->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t moved = std::min(count, available);
    const int32_t now = static_cast<int32_t>(std::min<int64_t>(most, static_cast<int64_t>(had) + moved));
    updateItemStackSize(target->getId(), now);
    updateItemStackSize(moving->getId(), available + had - now);
    return now - had;
}

int32_t HexItemMovementHandler::tryItemStackingOnTile(HexItem* moving, const HexCoord& pos, int32_t count) {
    const HexColumn::ItemList& items = world->getTerrain()->getTile(pos).getItems();
    if (items.empty()) {
        return 0;
    }
    return tryItemStacking(moving, world->getItem(items.back()), count);
}

int32_t HexItemMovementHandler::tryItemStackingOnContainer(HexItem* moving, uint64_t containerId, int32_t slot,
                                                           int32_t count) {
    const uint64_t occupant = world->getContainerManager()->getContainer(containerId)->getItemOnSlot(slot);
    return occupant == 0 ? 0 : tryItemStacking(moving, world->getItem(occupant), count);
}

void HexItemMovementHandler::updateItemStackSize(uint64_t itemId, int32_t size) {
    if (size <= 0) {
        eraseItem(itemId);
        return;
    }
    HexItem* item = world->getItem(itemId);
    if (item == HexItem::getInvalidItem()) {
        return; // the shared placeholder never changes
    }
    item->setProperty(HexItem::CURRENT_STACK_SIZE, size);
    if (item->getLocationType() == HexItem::ON_CONTAINER && item->getPosContainerId() != 0) {
        const uint64_t containerId = item->getPosContainerId();
        world->getContainerManager()->updateContainerWeight(containerId);
        EventHandler::addEvent(HexEvent::makeContainerUpdateEvent(
            containerId, static_cast<uint32_t>(item->getPosSlotNum()), itemId, itemId,
            HexItemReachabilityCalculator::getContainerPos(world, containerId)));
    }
}

void HexItemMovementHandler::eraseItem(uint64_t itemId) {
    HexItem* item = world->getItem(itemId);
    if (item != HexItem::getInvalidItem()) {
        takeOutOfPlace(item, true);
    }
    world->eraseItem(itemId);
}

void HexItemMovementHandler::dropTileItemStack(const HexItem* item, const HexCoord& pos) {
    const uint64_t tileId = tileIdOf(item);
    if (tileId == 0 || HexTileLibrary::getInstance()->isOverlay(tileId)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    HexItemTileManager* tiles = world->getItemTileManager();
    HexCoord level = pos;
    for (int guard = 0; guard < HexTerrain::TERRAIN_HEIGHT; ++guard) {
        const HexCoord above = level + ONE_UP;
        const HexColumn::ItemList fallen = terrain->getTile(above).getItemsCopy();
        if (fallen.empty()) {
            return;
        }
        for (uint64_t id : fallen) {
            HexItem* falling = world->getItem(id);
            if (tiles != nullptr) tiles->removeItemFromTile(falling, above);
            terrain->removeItemFromTile(above, id);
            terrain->addItemToTile(level, id, -1);
            falling->setPos(level);
            if (tiles != nullptr) tiles->addItemToTile(falling, level);
        }
        level = above;
    }
}

void HexItemMovementHandler::notifyNestedItems(uint64_t itemId) { notifyNestedItems(itemId, 0); }

void HexItemMovementHandler::notifyNestedItems(uint64_t itemId, int depth) {
    const uint64_t containerId = world->getItem(itemId)->getContainerId();
    if (containerId == 0 || depth > MAX_DEPTH) {
        return;
    }
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const HexCoord pos = HexItemReachabilityCalculator::getContainerPos(world, containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t inner = container->getItemOnSlot(slot);
        if (inner == 0) continue;
        EventHandler::addEvent(
            HexEvent::makeContainerUpdateEvent(containerId, static_cast<uint32_t>(slot), inner, inner, pos));
        notifyNestedItems(inner, depth + 1);
    }
}

// ---------------------------------------------------------------- terrain checks

std::optional<HexCoord2d> HexItemMovementHandler::getOpenAdjacentColumn(const HexCoord& pos, HexFace::Face face) {
    if (face < HexFace::FACE_0 || face > HexFace::FACE_5) {
        return std::nullopt;
    }
    const HexCoord2d column = HexFace::getAdjacentColumn(pos, face);
    HexTerrain* terrain = world->getTerrain();
    if (!terrain->checkInBounds(column)) {
        return std::nullopt;
    }
    if (terrain->getTile(HexCoord(column.q, column.r, pos.z)).getProperty(HexTile::PASSABLE_CREATURES) == 0) {
        return std::nullopt;
    }
    return column;
}

std::optional<HexCoord> HexItemMovementHandler::resolveHoleDropTarget(const HexCoord& pos, HexFace::Face face) {
    const std::optional<HexCoord2d> column = getOpenAdjacentColumn(pos, face);
    if (!column) {
        return std::nullopt;
    }
    const int height = world->getTerrain()->findFirstWalkableHeightBelow(*column, pos.z);
    if (height < 0) {
        return std::nullopt;
    }
    return HexCoord(column->q, column->r, height);
}

bool HexItemMovementHandler::isPosFreeForItem(uint64_t itemTypeId, const HexCoord& pos) {
    HexItemLibrary* library = HexItemLibrary::getInstance();
    HexTileLibrary* tileLibrary = HexTileLibrary::getInstance();
    HexTerrain* terrain = world->getTerrain();
    const HexItem::Properties& type = library->getItemTypeProperties(itemTypeId);
    const auto tileId = static_cast<uint64_t>(static_cast<uint32_t>(type[HexItem::TILE_ID]));
    const HexTile above = terrain->getTile(pos + ONE_UP);
    if (tileId != 0 && tileLibrary->isOverlay(tileId)) {
        if (above.getProperty(HexTile::PASSABLE_CREATURES) != 1 && above.getProperty(HexTile::ITEM_TILE) != 1) {
            return false;
        }
        if (terrain->getTile(pos).getProperty(HexTile::WALKABLE) != 1 || above.getOverlayTypeId() != 0) {
            return false;
        }
    } else {
        if (!terrain->isTileWalkable(pos)) {
            return false;
        }
        if (tileId != 0 && !terrain->getTile(pos).getCreatures().empty()) {
            return false;
        }
    }
    if (type[HexItem::SLOT_TYPE] != HexItem::UNMOVABLE) {
        return true;
    }
    const bool newWholeTile = tileId != 0 && !tileLibrary->isOverlay(tileId);
    const bool newBottom = library->hasBottomStackPosition(itemTypeId);
    for (uint64_t id : terrain->getTile(pos).getItems()) {
        const HexItem* other = world->getItem(id);
        if (other->getProperty(HexItem::SLOT_TYPE) != HexItem::UNMOVABLE) continue;
        const uint64_t otherTile = tileIdOf(other);
        if (newWholeTile && otherTile != 0 && !tileLibrary->isOverlay(otherTile)) {
            return false;
        }
        if (!newBottom && !library->hasBottomStackPosition(typeOf(other))) {
            return false;
        }
    }
    return true;
}

HexItemMovementHandler::TileItemRestriction HexItemMovementHandler::verifyTileItemRestrictions(
    const HexItem* item, std::optional<HexTile> target, const HexCoord& pos) {
    if (item->getProperty(HexItem::TILE_ID) == 0) {
        return TILE_ITEM_ALLOWED;
    }
    HexTerrain* terrain = world->getTerrain();
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        const HexCoord ownTile = item->getPosTerrain() + ONE_UP;
        if (!terrain->getTile(ownTile).isFree()) {
            return TILE_ITEM_BLOCKED;
        }
        if (!target) {
            return TILE_ITEM_ALLOWED;
        }
        if (pos == ownTile) {
            return TILE_ITEM_OWN_TILE;
        }
    } else if (!target) {
        return TILE_ITEM_ALLOWED;
    }
    if (!target->isFree()) {
        return TILE_ITEM_BLOCKED;
    }
    return terrain->getTile(pos + ONE_UP).getTypeId() == HexTileLibrary::getInstance()->getAirTileId()
               ? TILE_ITEM_ALLOWED
               : TILE_ITEM_BLOCKED;
}
