/*
 * Moves, stacks, splits and erases items while keeping the terrain, the containers and each item's
 * own stored location in step. The lower half turns queued requests into moves: a request is read,
 * checked for life, reach, fit, carrying capacity and tile rules as far as they apply to it, and
 * then ends in one of the two moveItem overloads or in a refusal message to the creature. Forced
 * moves skip the reach and capacity rules. Stack changes go through updateItemStackSize, which
 * erases an item that runs out, so an item pointer may be dead after a merge.
 */
#include "items/HexItemMovementHandler.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "network/PeerRequestCheck.h"
#include "terrain/HexItemTileManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <string>

namespace {

// The cell above a position matters throughout: a tile item fills it, falling stacks come out of
// it, and a creature's line of sight starts in it.
const HexCoord ONE_UP(0, 0, 1);

// Nesting never loops, but a corrupt save could make it: walks stop this deep.
constexpr int MAX_DEPTH = 64;

// The step through uint32_t stops sign extension: a stored -1 becomes 4294967295 and not the
// largest 64-bit number, so ids above the int32_t range survive.
uint64_t typeOf(const HexItem* item) {
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)));
}

// Widened like the type id, for the same reason. A result of 0 means the item stands for no tile.
uint64_t tileIdOf(const HexItem* item) {
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TILE_ID)));
}

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The refusal colour of player-facing texts.
constexpr uint8_t REFUSAL_R = 40;
constexpr uint8_t REFUSAL_G = 185;
constexpr uint8_t REFUSAL_B = 40;

const char* const CANT_REACH = "You can't reach there";
const char* const NOTHING_TO_LAND_ON = "There's nothing to land on";
const char* const CANT_PLACE_THERE = "You can't place item there";
const char* const CANT_MOVE = "You can't move this item";
const char* const TILE_OCCUPIED = "Tile is occupied";
const char* const NO_FREE_HANDS = "Not enough free hands";
const char* const WRONG_SLOT_TYPE = "You can't place this item on this slot type";
const char* const NO_STAMINA = "Not enough stamina";
const char* const NO_MANA = "Not enough mana";
const char* const NO_HEALTH = "Not enough health";
const char* const ON_ITSELF = "Can't place item on itself";

// The blocked values of an item and the creature's maximum and blocked
// properties they count against, blue, red, brown, white, black.
constexpr HexItem::Property item_blocked_mana_props[] = {
    HexItem::BLOCKED_BLUE_MANA, HexItem::BLOCKED_RED_MANA, HexItem::BLOCKED_BROWN_MANA, HexItem::BLOCKED_WHITE_MANA,
    HexItem::BLOCKED_BLACK_MANA};
// The three arrays are read with one shared colour index in hasCreatureCapacityForItem, so their
// order and length must stay the same.
constexpr HexCreature::Property creature_max_mana_props[] = {
    HexCreature::MAX_BLUE_MANA, HexCreature::MAX_RED_MANA, HexCreature::MAX_BROWN_MANA, HexCreature::MAX_WHITE_MANA,
    HexCreature::MAX_BLACK_MANA};
constexpr HexCreature::Property creature_blocked_mana_props[] = {
    HexCreature::BLOCKED_BLUE_MANA, HexCreature::BLOCKED_RED_MANA, HexCreature::BLOCKED_BROWN_MANA,
    HexCreature::BLOCKED_WHITE_MANA, HexCreature::BLOCKED_BLACK_MANA};

// Unlike typeOf this keeps the sign while widening. Callers read 0 as "this creature has no
// inventory".
uint64_t inventoryOf(const HexCreature* creature) {
    return static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
}

bool isAlive(const HexCreature* creature) { return creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1; }

int32_t stackOf(const HexItem* item) { return item->getProperty(HexItem::CURRENT_STACK_SIZE); }

// An id can fail in two ways: the world does not hold it and answers with the shared placeholder,
// or the item is still there but its VALID property is no longer 1. Request handlers test both
// before they act.
bool isLiveItem(const HexItem* item) {
    return item != HexItem::getInvalidItem() && item->getProperty(HexItem::VALID) == 1;
}

} // namespace

// Both kinds of handler can be called directly to move items; only the authoritative one also
// listens for request events.
HexItemMovementHandler::HexItemMovementHandler(HexWorld* world, bool authoritative)
    : world(world), authoritative(authoritative) {
    if (!authoritative) {
        return; // a client's requests travel to the server
    }
    // The callbacks capture this, so the handler must stay alive and at the same address for as
    // long as the subscriptions are active.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DRAG_REQUEST_EVENT, [this](HexEvent* event) { processItemDragRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DROP_REQUEST_EVENT, [this](HexEvent* event) { processItemDropRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_PICK_REQUEST_EVENT, [this](HexEvent* event) { processItemPickRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_SWAP_REQUEST_EVENT, [this](HexEvent* event) { processItemSwapRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::REMOVE_ITEM_REQUEST_EVENT, [this](HexEvent* event) { processRemoveItemRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::FORCE_ITEM_MOVE_TO_CONTAINER_REQUEST_EVENT,
        [this](HexEvent* event) { processForceMoveToContainerRequestEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::FORCE_ITEM_MOVE_TO_POS_REQUEST_EVENT,
        [this](HexEvent* event) { processForceMoveToPosRequestEvent(event); }, subscriptionLabel()));
}

HexItemMovementHandler::~HexItemMovementHandler() = default;

// ---------------------------------------------------------------- placing

void HexItemMovementHandler::addItemToPos(uint64_t itemId, const HexCoord& pos, int index) {
    HexItem* item = world->getItem(itemId);
    if (item == HexItem::getInvalidItem()) {
        return; // an id the world does not hold is never put anywhere
    }
    HexTerrain* terrain = world->getTerrain();
    // Where an item lies is written down in three places, the tile's list, the column's list and
    // the item itself. All three must change together, or later removals look in the wrong cell.
    terrain->addItemToTile(pos, itemId, index);
    terrain->addItemToColumn(itemId, HexCoord2d(pos.q, pos.r));
    item->setPos(pos);
    // The tile manager is optional. It is told last, when the item already knows its position;
    // takeOutOfPlace goes the other way and tells it first.
    if (HexItemTileManager* tiles = world->getItemTileManager()) {
        tiles->addItemToTile(item, pos);
    }
}

void HexItemMovementHandler::addItemToPos(uint64_t itemId, const HexCoord& pos) {
    // Types with a bottom stack position are slipped in under the loose items, above the bottom
    // ones already there. For the others -1 asks for no particular index.
    const bool bottom = HexItemLibrary::getInstance()->hasBottomStackPosition(typeOf(world->getItem(itemId)));
    addItemToPos(itemId, pos, bottom ? getBottomStackPositionIndex(pos) : -1);
}

// Counts the unbroken run of unmovable items without a tile at the start of the list, which is the
// index just behind them. For two such items, then a movable one, then another unmovable one, the
// result is 2: the walk stops at the movable item. An empty cell gives 0.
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

// True when the target container belongs to the tree of the container this item itself provides,
// such as a bag put into a pouch that lies inside the bag. An item without a container has id 0
// here and can never nest.
bool HexItemMovementHandler::wouldNestInItself(const HexItem* item, uint64_t containerId) {
    const uint64_t own = item->getContainerId();
    return own != 0 && HexItemReachabilityCalculator::isContainerOnContainer(world, own, containerId);
}

// Meant for an item that has no place yet: unlike moveItem it clears no earlier slot or tile. On
// false nothing has changed, and the caller still has an unplaced item to deal with.
bool HexItemMovementHandler::addItemToContainer(uint64_t itemId, uint64_t containerId, int32_t slot) {
    HexItem* item = world->getItem(itemId);
    if (item == HexItem::getInvalidItem() || wouldNestInItself(item, containerId)) {
        return false;
    }
    world->getContainerManager()->getContainer(containerId)->setItemOnSlot(slot, itemId);
    item->setPos(containerId, slot);
    return true;
}

// Removes the item from the terrain or container records but leaves the location stored in the
// item untouched. The caller must follow up with setPos or erase the item. With dropStack false
// the caller also has to let the stack above fall by itself.
void HexItemMovementHandler::takeOutOfPlace(HexItem* item, bool dropStack) {
    const uint64_t itemId = item->getId();
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        const HexCoord pos = item->getPosTerrain();
        HexTerrain* terrain = world->getTerrain();
        // The manager is told while the item is still in the tile's list, before the terrain
        // records change.
        if (HexItemTileManager* tiles = world->getItemTileManager()) {
            tiles->removeItemFromTile(item, pos);
        }
        terrain->removeItemFromTile(pos, itemId);
        // The item has left the cell by now, so what falls into it does not land on top of the
        // leaving item.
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

// Makes a new item of the same type with count units and takes them from the source: 3 split off a
// stack of 10 leaves 7. The count must lie between 1 and one less than the stack, because taking
// all units would erase the source. The new item is in the world but has no place; the caller
// gives it one.
uint64_t HexItemMovementHandler::splitOff(HexItem* source, int32_t count, int32_t orientation, bool setOrientation) {
    std::unique_ptr<HexItem> part = HexItemLibrary::getInstance()->makeItem(world, typeOf(source), true);
    if (setOrientation) {
        part->setProperty(HexItem::ORIENTATION, orientation);
    }
    part->setProperty(HexItem::CURRENT_STACK_SIZE, count);
    // The source shrinks through updateItemStackSize, so a source in a container also gets its
    // weight and update event.
    updateItemStackSize(source->getId(), source->getProperty(HexItem::CURRENT_STACK_SIZE) - count);
    // The id has to be read before the next line, since part is empty once it is moved into the
    // world.
    const uint64_t partId = part->getId();
    world->addItem(std::move(part));
    return partId;
}

// Moves units into a slot and reports whether anything moved. The slot's present content is not
// looked at here, so callers must have merged, moved away or erased an occupant first.
bool HexItemMovementHandler::moveItem(uint64_t itemId, int32_t count, uint64_t containerId, int32_t slot) {
    HexItem* item = world->getItem(itemId);
    if (count <= 0 || item == HexItem::getInvalidItem()) {
        return false;
    }
    const int32_t stack = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    HexContainer* target = world->getContainerManager()->getContainer(containerId);
    // Only part of the stack goes: 4 of 10 units become a new item in the slot, while 6 stay under
    // the old id in the old place. The split event ties the two ids together.
    if (count < stack) {
        const uint64_t partId = splitOff(item, count, 0, false);
        target->setItemOnSlot(slot, partId);
        world->getItem(partId)->setPos(containerId, slot);
        EventHandler::addEvent(HexEvent::makeItemStackSplitEvent(itemId, partId));
        return true;
    }
    // Tested before the item leaves its place, so a refused move leaves everything as it was.
    if (wouldNestInItself(item, containerId)) {
        return false;
    }
    // A tile item that leaves the ground lets the stack above it fall at once, since the item is
    // not coming back to the terrain.
    takeOutOfPlace(item, true);
    target->setItemOnSlot(slot, itemId);
    item->setPos(containerId, slot);
    // The contents of a moved bag keep their slots but their position in the world has changed, so
    // each is announced again.
    notifyNestedItems(itemId);
    return true;
}

void HexItemMovementHandler::moveItem(uint64_t itemId, int32_t count, const HexCoord& pos, int32_t orientation) {
    HexItem* item = world->getItem(itemId);
    if (count <= 0 || item == HexItem::getInvalidItem()) {
        return;
    }
    // Units first merge into the top item of the target cell, and only the rest travels. Moving 7
    // of 10 onto a matching stack of 18 with room for 20 merges 2, so 5 are left to move out of a
    // remaining 8; those 5 are split off and 3 stay behind.
    int32_t left = std::min(count, item->getProperty(HexItem::CURRENT_STACK_SIZE));
    left -= tryItemStackingOnTile(item, pos, left);
    // A merge that took the whole stack has erased the item, so the pointer must not be used past
    // this point.
    if (left <= 0) {
        return;
    }
    // Read again because the merge has shrunk the stack; comparing with the old size would send a
    // whole remaining stack down the split path.
    const int32_t rest = item->getProperty(HexItem::CURRENT_STACK_SIZE);
    if (left >= rest) {
        // Both values are saved now because setPos below overwrites them, and the fall at the end
        // needs the old cell.
        const bool fromTerrain = item->getLocationType() == HexItem::ON_TERRAIN;
        const HexCoord from = item->getPosTerrain();
        // The fall is put off until the item stands in its new cell, so it works on the terrain as
        // it is after the move.
        takeOutOfPlace(item, false);
        item->setProperty(HexItem::ORIENTATION, orientation);
        HexTerrain* terrain = world->getTerrain();
        // The same three records as in addItemToPos, but always without a chosen index, even for a
        // type with a bottom position.
        terrain->addItemToTile(pos, itemId, -1);
        terrain->addItemToColumn(itemId, HexCoord2d(pos.q, pos.r));
        item->setPos(pos);
        if (HexItemTileManager* tiles = world->getItemTileManager()) {
            tiles->addItemToTile(item, pos);
        }
        // An item that came out of a container held nothing up, so there is no stack to drop.
        if (fromTerrain) {
            dropTileItemStack(item, from);
        }
        notifyNestedItems(itemId);
        return;
    }
    // The rest of the stack stays where it was, so nothing falls and no nested contents are
    // announced. The new part gets the orientation, the source keeps its own.
    const uint64_t partId = splitOff(item, left, orientation, true);
    addItemToPos(partId, pos);
    EventHandler::addEvent(HexEvent::makeItemStackSplitEvent(itemId, partId));
}

// ---------------------------------------------------------------- stacks

int32_t HexItemMovementHandler::tryItemStacking(HexItem* moving, HexItem* target, int32_t count) {
    // Moves up to count units from one stack into another of the same type and returns how many
    // went over. With a target of 3 out of 5 and 4 units on offer, the target ends at 5, the
    // moving stack keeps 4 + 3 - 5 = 2, and the result is 2. Stacks of single items, differing
    // types and an item paired with itself give 0.
    const HexItem* invalid = HexItem::getInvalidItem();
    if (count <= 0 || moving == invalid || target == invalid || moving->getProperty(HexItem::MAX_STACK_SIZE) <= 1 ||
        typeOf(target) != typeOf(moving) || target == moving) {
        return 0;
    }
    const int32_t had = target->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t most = target->getProperty(HexItem::MAX_STACK_SIZE);
    // A full target takes nothing, and leaving here also avoids needless update events.
    if (had >= most) {
        return 0;
    }
    const int32_t available = moving->getProperty(HexItem::CURRENT_STACK_SIZE);
    const int32_t moved = std::min(count, available);
    // The sum is made in 64 bits, because two large stacks could exceed int32_t before the limit
    // is applied.
    const int32_t now = static_cast<int32_t>(std::min<int64_t>(most, static_cast<int64_t>(had) + moved));
    updateItemStackSize(target->getId(), now);
    // When no units remain this call erases the moving item. Callers compare the returned number
    // with what they asked for before they use it again.
    updateItemStackSize(moving->getId(), available + had - now);
    return now - had;
}

// Only the last item in the list, the top of the stack, is tried. A matching stack buried deeper
// in the cell is not found.
int32_t HexItemMovementHandler::tryItemStackingOnTile(HexItem* moving, const HexCoord& pos, int32_t count) {
    const HexColumn::ItemList& items = world->getTerrain()->getTile(pos).getItems();
    if (items.empty()) {
        return 0;
    }
    return tryItemStacking(moving, world->getItem(items.back()), count);
}

int32_t HexItemMovementHandler::tryItemStackingOnContainer(HexItem* moving, uint64_t containerId, int32_t slot,
                                                           int32_t count) {
    // An empty slot answers 0 without asking the world for item 0.
    const uint64_t occupant = world->getContainerManager()->getContainer(containerId)->getItemOnSlot(slot);
    return occupant == 0 ? 0 : tryItemStacking(moving, world->getItem(occupant), count);
}

// The single place where a stack changes size. A size of 0 or less erases the item, so no item
// with an empty stack is left behind, and callers must not count on the item existing afterwards.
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
    // Only an item in a real container needs the follow-up. Container 0 is the shared parking
    // place and gets neither a weight nor an event; a stack on the ground just changes its number.
    if (item->getLocationType() == HexItem::ON_CONTAINER && item->getPosContainerId() != 0) {
        const uint64_t containerId = item->getPosContainerId();
        // The weight is refreshed after the new size is set, as the container could not reflect it
        // earlier.
        world->getContainerManager()->updateContainerWeight(containerId);
        EventHandler::addEvent(HexEvent::makeContainerUpdateEvent(
            containerId, static_cast<uint32_t>(item->getPosSlotNum()), itemId, itemId,
            HexItemReachabilityCalculator::getContainerPos(world, containerId)));
    }
}

// The item leaves its place first, because that step looks it up in the world and reads its stored
// location.
void HexItemMovementHandler::eraseItem(uint64_t itemId) {
    takeItemOutOfPlace(itemId);
    world->eraseItem(itemId);
}

// Entry by id for callers that want the item out of its place while it stays in the world. The
// stack above falls, and the placeholder is skipped since it lies nowhere.
void HexItemMovementHandler::takeItemOutOfPlace(uint64_t itemId) {
    HexItem* item = world->getItem(itemId);
    if (item != HexItem::getInvalidItem()) {
        takeOutOfPlace(item, true);
    }
}

// When an item that fills a whole cell goes, what stood on it loses its floor and sinks by one
// level. With the item gone from height 4 and items at 5 and 6, those at 5 go to 4, those at 6 go
// to 5, and the walk ends at the empty height 7.
void HexItemMovementHandler::dropTileItemStack(const HexItem* item, const HexCoord& pos) {
    const uint64_t tileId = tileIdOf(item);
    // Items without a tile, and overlays, hold nothing up, so their removal moves nothing.
    if (tileId == 0 || HexTileLibrary::getInstance()->isOverlay(tileId)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    HexItemTileManager* tiles = world->getItemTileManager();
    HexCoord level = pos;
    // The loop normally ends at the first empty cell; the terrain height bounds it in every case.
    for (int guard = 0; guard < HexTerrain::TERRAIN_HEIGHT; ++guard) {
        const HexCoord above = level + ONE_UP;
        // A copy is needed because the loop removes these items from the very list it would be
        // walking.
        const HexColumn::ItemList fallen = terrain->getTile(above).getItemsCopy();
        if (fallen.empty()) {
            return;
        }
        for (uint64_t id : fallen) {
            HexItem* falling = world->getItem(id);
            // Same order as in a normal move: the manager lets go before the terrain records
            // change and is told again after setPos. The column's item list needs no change, since
            // the fall stays within one column.
            if (tiles != nullptr) tiles->removeItemFromTile(falling, above);
            terrain->removeItemFromTile(above, id);
            terrain->addItemToTile(level, id, -1);
            falling->setPos(level);
            if (tiles != nullptr) tiles->addItemToTile(falling, level);
        }
        level = above;
    }
}

// Starts the walk at depth 0; the overload below carries the depth along.
void HexItemMovementHandler::notifyNestedItems(uint64_t itemId) { notifyNestedItems(itemId, 0); }

// Sends an update event for each filled slot of the item's container, then does the same for the
// item in that slot, so bags within bags are covered. Items that are no container end the walk at
// once.
void HexItemMovementHandler::notifyNestedItems(uint64_t itemId, int depth) {
    const uint64_t containerId = world->getItem(itemId)->getContainerId();
    if (containerId == 0 || depth > MAX_DEPTH) {
        return;
    }
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    // Worked out once per container: its slots share one position in the world.
    const HexCoord pos = HexItemReachabilityCalculator::getContainerPos(world, containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t inner = container->getItemOnSlot(slot);
        if (inner == 0) continue;
        EventHandler::addEvent(
            HexEvent::makeContainerUpdateEvent(containerId, static_cast<uint32_t>(slot), inner, inner, pos));
        // The outer container is announced before the contents of the inner one, so a listener
        // hears of a bag before it hears of what is in it.
        notifyNestedItems(inner, depth + 1);
    }
}

// ---------------------------------------------------------------- terrain checks

std::optional<HexCoord2d> HexItemMovementHandler::getOpenAdjacentColumn(const HexCoord& pos, HexFace::Face face) {
    // Answers with the neighbouring column only for one of the six side faces, and only when
    // creatures could pass through it at the same height. Top, bottom or an invalid face value
    // from a request gives no column.
    if (face < HexFace::FACE_0 || face > HexFace::FACE_5) {
        return std::nullopt;
    }
    const HexCoord2d column = HexFace::getAdjacentColumn(pos, face);
    HexTerrain* terrain = world->getTerrain();
    // The bounds test has to come before the tile lookup, which would otherwise be asked for a
    // column outside the map.
    if (!terrain->checkInBounds(column)) {
        return std::nullopt;
    }
    if (terrain->getTile(HexCoord(column.q, column.r, pos.z)).getProperty(HexTile::PASSABLE_CREATURES) == 0) {
        return std::nullopt;
    }
    return column;
}

std::optional<HexCoord> HexItemMovementHandler::resolveHoleDropTarget(const HexCoord& pos, HexFace::Face face) {
    // An item put against an open side does not hang there: it falls to the first walkable height
    // below in the neighbouring column. No open side and no floor both end as an empty result,
    // which resolveLanding tells apart by asking for the column itself.
    const std::optional<HexCoord2d> column = getOpenAdjacentColumn(pos, face);
    if (!column) {
        return std::nullopt;
    }
    // A negative height is the answer for a column with no floor below.
    const int height = world->getTerrain()->findFirstWalkableHeightBelow(*column, pos.z);
    if (height < 0) {
        return std::nullopt;
    }
    return HexCoord(column->q, column->r, height);
}

// Works from the type's properties, so it can be asked before any item exists. The ground is
// tested first, then the unmovable items already lying there.
bool HexItemMovementHandler::isPosFreeForItem(uint64_t itemTypeId, const HexCoord& pos) {
    HexItemLibrary* library = HexItemLibrary::getInstance();
    HexTileLibrary* tileLibrary = HexTileLibrary::getInstance();
    HexTerrain* terrain = world->getTerrain();
    const HexItem::Properties& type = library->getItemTypeProperties(itemTypeId);
    const auto tileId = static_cast<uint64_t>(static_cast<uint32_t>(type[HexItem::TILE_ID]));
    const HexTile above = terrain->getTile(pos + ONE_UP);
    // An overlay lies on the surface, so the ground must be walkable, the cell above must be
    // passable or already belong to an item tile, and no second overlay may be there.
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
        // A whole-tile item may not go where a creature stands; an item without a tile can share
        // the cell with it.
        if (tileId != 0 && !terrain->getTile(pos).getCreatures().empty()) {
            return false;
        }
    }
    // Movable items need nothing beyond the ground, as they may pile up freely.
    if (type[HexItem::SLOT_TYPE] != HexItem::UNMOVABLE) {
        return true;
    }
    // Two rules limit unmovable items in one cell: at most one may fill a whole tile, and of any
    // two at least one must be of a type with a bottom position. A bottom type can therefore join
    // a non-bottom one, but two non-bottom ones are refused.
    const bool newWholeTile = tileId != 0 && !tileLibrary->isOverlay(tileId);
    const bool newBottom = library->hasBottomStackPosition(itemTypeId);
    for (uint64_t id : terrain->getTile(pos).getItems()) {
        const HexItem* other = world->getItem(id);
        // Loose items never stand in the way.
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
    // Asks whether an item that stands for a tile may leave its cell and, if a target is given,
    // settle there. Callers that move it into a container pass no target. Items without a tile are
    // free of these rules.
    if (item->getProperty(HexItem::TILE_ID) == 0) {
        return TILE_ITEM_ALLOWED;
    }
    HexTerrain* terrain = world->getTerrain();
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        // The tile of a lying item fills the cell above its position. If that cell is not free,
        // something is in the way and the item must stay.
        const HexCoord ownTile = item->getPosTerrain() + ONE_UP;
        if (!terrain->getTile(ownTile).isFree()) {
            return TILE_ITEM_BLOCKED;
        }
        if (!target) {
            return TILE_ITEM_ALLOWED;
        }
        // The item was aimed at the top of its own tile. That gets its own answer, so that
        // handlers can ignore the request without a message.
        if (pos == ownTile) {
            return TILE_ITEM_OWN_TILE;
        }
    } else if (!target) {
        return TILE_ITEM_ALLOWED;
    }
    // A tile item needs two cells: the target itself must be free, and the one above, which its
    // tile will fill, must still be air.
    if (!target->isFree()) {
        return TILE_ITEM_BLOCKED;
    }
    return terrain->getTile(pos + ONE_UP).getTypeId() == HexTileLibrary::getInstance()->getAirTileId()
               ? TILE_ITEM_ALLOWED
               : TILE_ITEM_BLOCKED;
}

// ---------------------------------------------------------------- peer checks

bool HexItemMovementHandler::mayPeerRequestDrag(const HexEvent& request, uint64_t controlledCreatureId) {
    // Drag, drop, pick and swap share this one test of who is asking. Whether the move itself is
    // allowed is decided later, when the event is processed.
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemMovementHandler::mayPeerRequestDrop(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemMovementHandler::mayPeerRequestPick(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemMovementHandler::mayPeerRequestSwap(const HexEvent& request, uint64_t controlledCreatureId) {
    return PeerRequestCheck::speaksForOwnCreature(request, controlledCreatureId);
}

bool HexItemMovementHandler::mayPeerRequestRemove(const HexEvent&, uint64_t) {
    // One unit less of any item, without a rule: digestion's and item use's.
    return false;
}

bool HexItemMovementHandler::mayPeerRequestForceMove(const HexEvent&, uint64_t) {
    // No reach, fit or capacity rule, and a forced move may erase the occupant.
    return false;
}

// ---------------------------------------------------------------- rules

bool HexItemMovementHandler::verifySlotTypeConstraints(HexItem::SlotType itemSlot,
                                                       HexContainer::ContainerSlotType containerSlot) {
    // A generic slot takes every item kind up to INVENTORY_SLOT apart from NO_SLOT and UNMOVABLE.
    // The comparison leans on the order of the enum, so a new kind added behind INVENTORY_SLOT is
    // turned away here.
    if (containerSlot == HexContainer::GENERIC_SLOT) {
        return itemSlot != HexItem::NO_SLOT && itemSlot != HexItem::UNMOVABLE &&
               itemSlot <= HexItem::INVENTORY_SLOT;
    }
    // Body slots take just their own kind. A hand is wider: it also holds two-handed and plain
    // inventory items.
    switch (itemSlot) {
    case HexItem::FEET_SLOT: return containerSlot == HexContainer::FEET_SLOT;
    case HexItem::LEGS_SLOT: return containerSlot == HexContainer::LEGS_SLOT;
    case HexItem::TORSO_SLOT: return containerSlot == HexContainer::TORSO_SLOT;
    case HexItem::HEAD_SLOT: return containerSlot == HexContainer::HEAD_SLOT;
    case HexItem::HAND_SLOT:
    case HexItem::TWO_HANDS_SLOT:
    case HexItem::INVENTORY_SLOT: return containerSlot == HexContainer::HAND_SLOT;
    case HexItem::ACCESSORY_SLOT: return containerSlot == HexContainer::ACCESSORY_SLOT;
    default: return false;
    }
}

// Names the one natural slot for an item kind, which is narrower than verifySlotTypeConstraints:
// an inventory item maps to a generic slot, though a hand would accept it too. Kinds without a
// slot give the raw value 0.
HexContainer::ContainerSlotType HexItemMovementHandler::itemSlotToContainerSlot(HexItem::SlotType itemSlot) {
    switch (itemSlot) {
    case HexItem::FEET_SLOT: return HexContainer::FEET_SLOT;
    case HexItem::LEGS_SLOT: return HexContainer::LEGS_SLOT;
    case HexItem::TORSO_SLOT: return HexContainer::TORSO_SLOT;
    case HexItem::HEAD_SLOT: return HexContainer::HEAD_SLOT;
    case HexItem::HAND_SLOT:
    case HexItem::TWO_HANDS_SLOT: return HexContainer::HAND_SLOT;
    case HexItem::ACCESSORY_SLOT: return HexContainer::ACCESSORY_SLOT;
    case HexItem::INVENTORY_SLOT: return HexContainer::GENERIC_SLOT;
    default: return static_cast<HexContainer::ContainerSlotType>(0);
    }
}

bool HexItemMovementHandler::verifyTwoHandedConstraints(const HexContainer* container, int32_t slot,
                                                        HexItem::SlotType itemSlot) {
    // The rule concerns hands only; for any other slot there is nothing to count.
    if (container->getSlotType(slot) != HexContainer::HAND_SLOT) {
        return true;
    }
    // Compares free hands with two-handed items held in the other hands. With two hands and the
    // other one empty, 2 - 0 = 2 lets any item in. If the other holds a one-handed item, 1 - 0 = 1
    // admits a one-handed item but no two-handed one. If it holds a two-handed item, 1 - 1 = 0
    // admits nothing.
    uint32_t free = 1; // the target slot, whatever it holds
    uint32_t two = 0;
    for (int32_t other = 0; other < container->getNumSlots(); ++other) {
        // The target slot was counted already and is skipped, so an item about to be replaced
        // there does not count against the newcomer.
        if (other == slot || container->getSlotType(other) != HexContainer::HAND_SLOT) continue;
        const uint64_t held = container->getItemOnSlot(other);
        if (held == 0) {
            ++free;
        } else if (world->getItem(held)->getProperty(HexItem::SLOT_TYPE) == HexItem::TWO_HANDS_SLOT) {
            ++two;
        }
    }
    // Unsigned on purpose: hands that already hold more two-handed items than
    // the rule allows wrap to a large number and pass.
    const uint32_t d = free - two;
    return itemSlot == HexItem::TWO_HANDS_SLOT ? d > 1 : d != 0;
}

HexItemMovementHandler::SlotPlacement HexItemMovementHandler::canItemBePlacedOnSlot(const HexItem* item,
                                                                                  const HexCreature* requester,
                                                                                  uint64_t containerId,
                                                                                  int32_t slot) {
    // The order of the tests decides which refusal the player reads: reach, then hands, then slot
    // type. An item of the wrong kind aimed at a hand with none free is therefore refused for the
    // hands.
    if (!HexItemReachabilityCalculator::isContainerReachable(world, requester, containerId)) {
        return SLOT_OUT_OF_REACH;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const auto itemSlot = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    if (!verifyTwoHandedConstraints(container, slot, itemSlot)) {
        return SLOT_NO_FREE_HANDS;
    }
    if (!verifySlotTypeConstraints(itemSlot, container->getSlotType(slot))) {
        return SLOT_WRONG_TYPE;
    }
    return SLOT_FITS;
}

HexItemMovementHandler::Capacity HexItemMovementHandler::hasCreatureCapacityForItem(const HexItem* item,
                                                                                  int32_t count,
                                                                                  const HexCreature* carrier,
                                                                                  uint64_t containerId,
                                                                                  int32_t slot) {
    // Limits apply only when the target lies somewhere in the carrier's inventory tree. A chest on
    // the ground, or a carrier without an inventory, has room as far as this test goes.
    const uint64_t inventory = inventoryOf(carrier);
    if (inventory == 0 || !HexItemReachabilityCalculator::isContainerOnContainer(world, inventory, containerId)) {
        return CAPACITY_FITS;
    }
    // What leaves the slot when an item of another type lies there.
    int64_t freedWeight = 0;
    int64_t freedHealth = 0;
    int64_t freedStamina = 0;
    int64_t freedMana[5] = {};
    // A negative slot stands for no particular slot, so no occupant is taken into account.
    if (slot >= 0) {
        const uint64_t occupantId = world->getContainerManager()->getContainer(containerId)->getItemOnSlot(slot);
        const HexItem* occupant = world->getItem(occupantId);
        // An occupant of the same type merges and stays, so it frees nothing.
        if (occupantId != 0 && typeOf(occupant) != typeOf(item)) {
            freedWeight = occupant->getProperty(HexItem::WEIGHT);
            freedHealth = occupant->getProperty(HexItem::BLOCKED_HEALTH);
            freedStamina = occupant->getProperty(HexItem::BLOCKED_STAMINA);
            for (int colour = 0; colour < 5; ++colour) {
                freedMana[colour] = occupant->getProperty(item_blocked_mana_props[colour]);
            }
        }
    }
    const int32_t stack = stackOf(item);
    // WEIGHT covers the whole stack, so it is brought down to one unit first: a stack of 10
    // weighing 30 adds 12 when 4 units move. The test for a positive stack keeps the division away
    // from zero.
    const int64_t added = stack > 0 ? static_cast<int64_t>(item->getProperty(HexItem::WEIGHT) / stack) * count : 0;

    const auto creatureValue = [carrier](HexCreature::Property property) {
        return static_cast<int64_t>(carrier->getProperty(property, EFFECTIVE));
    };
    // An item already at the top level of the inventory has its blocked values counted in the
    // creature's totals, so moving it between those slots must not add them again.
    const bool alreadyDirect =
        item->getLocationType() == HexItem::ON_CONTAINER && item->getPosContainerId() == inventory;
    const bool direct = containerId == inventory && !alreadyDirect;
    // Outside means the carrier does not yet bear the weight: the item lies on the ground or in a
    // container beyond the inventory tree.
    const bool outside =
        item->getLocationType() == HexItem::ON_TERRAIN ||
        !HexItemReachabilityCalculator::isContainerOnContainer(world, inventory, item->getPosContainerId());

    if (!direct) {
        // Items in bags count only by their weight; a move within the tree costs nothing.
        if (outside && added - freedWeight + creatureValue(HexCreature::BLOCKED_STAMINA) >
                           creatureValue(HexCreature::MAX_STAMINA)) {
            return CAPACITY_STAMINA;
        }
        return CAPACITY_FITS;
    }
    // From here on the item becomes worn or held, and its blocked values count as well as its
    // weight. Health is tested first, so it is the one named when several limits fail.
    if (item->getProperty(HexItem::BLOCKED_HEALTH) - freedHealth + creatureValue(HexCreature::BLOCKED_HEALTH) >
        creatureValue(HexCreature::MAX_HEALTH)) {
        return CAPACITY_HEALTH;
    }
    // Weight and blocked stamina draw on the same pool. An item from outside that adds 12 weight
    // and blocks 5, replacing one that weighs 4 and blocks 2, adds 12 + 3 - 4 = 11 to what is
    // blocked already. From a bag inside the tree only the 3 count, since the weight is carried
    // already.
    const int64_t ownStamina = item->getProperty(HexItem::BLOCKED_STAMINA) - freedStamina;
    const int64_t staminaLoad = (outside ? added + ownStamina - freedWeight : ownStamina) +
                                creatureValue(HexCreature::BLOCKED_STAMINA);
    if (staminaLoad > creatureValue(HexCreature::MAX_STAMINA)) {
        return CAPACITY_STAMINA;
    }
    // Each colour is held against its own maximum; spare room in one does not help another.
    for (int colour = 0; colour < 5; ++colour) {
        if (item->getProperty(item_blocked_mana_props[colour]) - freedMana[colour] +
                creatureValue(creature_blocked_mana_props[colour]) >
            creatureValue(creature_max_mana_props[colour])) {
            return CAPACITY_MANA;
        }
    }
    return CAPACITY_FITS;
}

// Finds whose limits a container falls under: the requester first, then the first of its slaves
// whose inventory tree holds it. The result 0 means none of them carries it, and checkSlotMove
// then weighs no limits.
uint64_t HexItemMovementHandler::resolveTargetCreature(uint64_t requesterId, uint64_t containerId) {
    const auto holds = [this, containerId](uint64_t creatureId) {
        const uint64_t inventory = inventoryOf(world->getCreature(creatureId));
        return inventory != 0 && HexItemReachabilityCalculator::isContainerOnContainer(world, inventory, containerId);
    };
    if (holds(requesterId)) {
        return requesterId;
    }
    // The manager may be absent, in which case only the requester's own inventory is considered.
    if (HexCreatureMasterManager* masters = world->getControlCreatureManager()) {
        for (uint64_t slave : masters->getSlaves(requesterId)) {
            if (holds(slave)) return slave;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- requests

void HexItemMovementHandler::refuse(uint64_t creatureId, const char* text) {
    // The message is queued as an event for this one creature; the world is not changed by a
    // refusal.
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, text, REFUSAL_R, REFUSAL_G, REFUSAL_B));
}

// Gives nullptr for a placement that fits, so callers ask only after they have found a refusal.
const char* HexItemMovementHandler::placementText(SlotPlacement placement) {
    switch (placement) {
    case SLOT_OUT_OF_REACH: return CANT_REACH;
    case SLOT_NO_FREE_HANDS: return NO_FREE_HANDS;
    case SLOT_WRONG_TYPE: return WRONG_SLOT_TYPE;
    default: return nullptr;
    }
}

// As with placementText, a capacity that fits has no text and must not be passed on to refuse.
const char* HexItemMovementHandler::capacityText(Capacity capacity) {
    switch (capacity) {
    case CAPACITY_STAMINA: return NO_STAMINA;
    case CAPACITY_MANA: return NO_MANA;
    case CAPACITY_HEALTH: return NO_HEALTH;
    default: return nullptr;
    }
}

// Turns the clicked tile and face into the cell where the item comes to rest, and the point the
// creature must be able to see. Without a cell, refusal holds the text to show, so callers test
// the cell first.
HexItemMovementHandler::Landing HexItemMovementHandler::resolveLanding(const HexCoord& target, HexFace::Face face,
                                                                       const char* notWalkableText) {
    Landing landing;
    // Through an open side the item falls into the neighbouring column. The line ends at the
    // height of the clicked tile and not down at the landing cell, so an item can be dropped into
    // a pit whose floor is out of sight.
    if (const std::optional<HexCoord2d> column = getOpenAdjacentColumn(target, face)) {
        landing.cell = resolveHoleDropTarget(target, face);
        landing.lineEnd = HexCoord(column->q, column->r, target.z);
        if (!landing.cell) landing.refusal = NOTHING_TO_LAND_ON;
        return landing;
    }
    // With no open side the item goes on top of the clicked tile itself, which must then be
    // walkable. The text comes from the caller, because drag and drop word this refusal
    // differently.
    if (!world->getTerrain()->isTileWalkable(target)) {
        landing.refusal = notWalkableText;
        return landing;
    }
    landing.cell = target;
    // The line ends in the cell above, since the tile underfoot would block it.
    landing.lineEnd = target + ONE_UP;
    return landing;
}

void HexItemMovementHandler::processItemDragRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto target = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const auto face = static_cast<HexFace::Face>(event->getValue<int32_t>(HexEvent::TILE_FACE));
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);

    HexItem* item = world->getItem(itemId);
    // A request about an item that is gone, or no longer on the ground, is out of date and ends
    // without a message.
    if (!isLiveItem(item) || item->getLocationType() != HexItem::ON_TERRAIN || amount <= 0) {
        return;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    HexTerrain* terrain = world->getTerrain();
    const HexCoord from = item->getPosTerrain();

    const Landing landing = resolveLanding(target, face, CANT_PLACE_THERE);
    if (!landing.cell) {
        refuse(creatureId, landing.refusal);
        return;
    }
    // Two separate distances count: the creature must reach the item where it lies now and also
    // have a clear line to where it goes.
    const bool itemInReach = HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, from, terrain);
    // The tile the item itself stands for does not block the requester's view.
    const bool lineClear = HexTerrainReachabilityCalculator::isReachable(creature->getPos() + ONE_UP, landing.lineEnd,
                                                                         terrain, {from + ONE_UP});
    const TileItemRestriction restriction = verifyTileItemRestrictions(item, terrain->getTile(*landing.cell),
                                                                       *landing.cell);
    if (isAlive(creature) && itemInReach && lineClear) {
        // Unmovable items are refused even when the target cell would take them.
        if (restriction == TILE_ITEM_ALLOWED && item->getProperty(HexItem::SLOT_TYPE) != HexItem::UNMOVABLE) {
            // An amount above the stack means the whole stack. The item is turned the way the
            // creature faces.
            moveItem(itemId, std::min(amount, stackOf(item)), *landing.cell,
                     creature->getProperty(HexCreature::ORIENTATION, EFFECTIVE));
        } else if (restriction != TILE_ITEM_OWN_TILE) {
            // Being unmovable is reported ahead of an occupied tile, as no other target would
            // help.
            if (item->getProperty(HexItem::SLOT_TYPE) == HexItem::UNMOVABLE) {
                refuse(creatureId, CANT_MOVE);
            } else if (restriction == TILE_ITEM_BLOCKED) {
                refuse(creatureId, TILE_OCCUPIED);
            }
        }
    } else if (restriction != TILE_ITEM_OWN_TILE) {
        refuse(creatureId, CANT_REACH);
    }
}

// Takes an item out of a container and puts it on the ground. In contrast to a drag, a request
// that no longer matches the world is answered with a refusal.
void HexItemMovementHandler::processItemDropRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto sourceId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto sourceSlot = static_cast<int32_t>(event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX));
    const auto target = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const auto face = static_cast<HexFace::Face>(event->getValue<int32_t>(HexEvent::TILE_FACE));
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);
    if (amount <= 0) {
        return;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    HexItem* item = world->getItem(itemId);
    HexContainerManager* containers = world->getContainerManager();
    // The named slot must still hold this very item. The container is confirmed to exist before
    // its slot is read.
    if (!isAlive(creature) || !isLiveItem(item) || !containers->isContainer(sourceId) ||
        containers->getContainer(sourceId)->getItemOnSlot(sourceSlot) != itemId ||
        !HexItemReachabilityCalculator::isContainerReachable(world, creature, sourceId)) {
        refuse(creatureId, CANT_REACH);
        return;
    }
    const Landing landing = resolveLanding(target, face, CANT_REACH);
    if (!landing.cell) {
        refuse(creatureId, landing.refusal);
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    // No cell is exempt from the line here: the item is in a container and so has no tile of its
    // own in the way.
    if (!HexTerrainReachabilityCalculator::isReachable(creature->getPos() + ONE_UP, landing.lineEnd, terrain, {})) {
        refuse(creatureId, CANT_REACH);
        return;
    }
    // Only an item that stands for a tile can be blocked at this point; the rest pass straight
    // through to the move.
    switch (verifyTileItemRestrictions(item, terrain->getTile(*landing.cell), *landing.cell)) {
    case TILE_ITEM_ALLOWED:
        moveItem(itemId, std::min(amount, stackOf(item)), *landing.cell,
                 creature->getProperty(HexCreature::ORIENTATION, EFFECTIVE));
        break;
    case TILE_ITEM_BLOCKED: refuse(creatureId, TILE_OCCUPIED); break;
    case TILE_ITEM_OWN_TILE: break;
    }
}

// Gathers what pick and swap need to decide, and is more than a check: when all rules allow it,
// units are merged into the occupant here. Callers must therefore call it once per request, and
// after their own tests for life and reach.
HexItemMovementHandler::SlotMove HexItemMovementHandler::checkSlotMove(HexItem* item, const HexCreature* requester,
                                                                        uint64_t targetId, int32_t targetSlot,
                                                                        int32_t amount) {
    SlotMove move;
    move.occupantId = world->getContainerManager()->getContainer(targetId)->getItemOnSlot(targetSlot);
    move.placement = canItemBePlacedOnSlot(item, requester, targetId, targetSlot);
    // The count is clamped before the carrier's limits are weighed: a count
    // above the stack moves the stack, and weighs as much.
    move.count = std::min(amount, stackOf(item));
    const uint64_t carrierId = resolveTargetCreature(requester->getId(), targetId);
    move.capacity = carrierId != 0 ? hasCreatureCapacityForItem(item, move.count, world->getCreature(carrierId),
                                                                targetId, targetSlot)
                                   : CAPACITY_FITS;
    // No target cell is passed, as the item goes into a slot. This only asks whether it may leave
    // the ground where it lies.
    move.restriction = verifyTileItemRestrictions(item, std::nullopt, HexCoord());
    if (move.occupantId != 0 && move.placement == SLOT_FITS && move.capacity == CAPACITY_FITS &&
        move.restriction == TILE_ITEM_ALLOWED) {
        // What is left in count is the part that did not merge. For 8 asked of a stack of 6, with
        // an occupant of 3 out of 5, count starts at 6, 2 units merge and 4 remain to be placed.
        move.merged = tryItemStacking(item, world->getItem(move.occupantId), move.count);
        move.count -= move.merged;
    }
    move.self = wouldNestInItself(item, targetId);
    return move;
}

// Returns true when the request is finished because the slot does not take the item, so that both
// callers can simply return.
bool HexItemMovementHandler::refusePlacement(uint64_t creatureId, const SlotMove& move) {
    if (move.placement == SLOT_FITS) {
        return false;
    }
    if (move.restriction != TILE_ITEM_OWN_TILE) {
        refuse(creatureId, placementText(move.placement));
    }
    return true;
}

void HexItemMovementHandler::processItemPickRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto from = event->getValue<HexCoord>(HexEvent::POS);
    const auto targetId = event->getValue<uint64_t>(HexEvent::CONTAINER_TARGET_ID);
    const auto targetSlot = static_cast<int32_t>(event->getValue<uint32_t>(HexEvent::CONTAINER_TARGET_INDEX));
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);

    // The request names the cell as well as the item, and the item must really be in that cell's
    // list. Otherwise it has moved on since, and the request ends quietly.
    HexTerrain* terrain = world->getTerrain();
    HexItem* item = world->getItem(itemId);
    const HexColumn::ItemList& lying = terrain->getTile(from).getItems();
    if (!isLiveItem(item) || amount <= 0 || std::find(lying.begin(), lying.end(), itemId) == lying.end()) {
        return;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    HexContainerManager* containers = world->getContainerManager();
    // The creature must reach both ends, the cell the item lies in and the container it goes to.
    if (!isAlive(creature) || !HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, from, terrain) ||
        !containers->isContainer(targetId) ||
        !HexItemReachabilityCalculator::isContainerReachable(world, creature, targetId)) {
        refuse(creatureId, CANT_REACH);
        return;
    }
    const SlotMove move = checkSlotMove(item, creature, targetId, targetSlot, amount);
    if (refusePlacement(creatureId, move)) {
        return;
    }
    // A count of 0 means the merge took everything that was asked for, so there is nothing left to
    // place.
    if (move.count > 0 && move.restriction == TILE_ITEM_ALLOWED && move.capacity == CAPACITY_FITS) {
        if (move.self) {
            refuse(creatureId, ON_ITSELF);
            return;
        }
        // Units that fit have merged already, so an occupant still met here must give up the slot.
        // It leaves whole, and before the picked item arrives, because moveItem does not look at
        // what the slot holds.
        if (move.occupantId != 0) {
            // The occupant makes room on the cell the picked item lay on.
            moveItem(move.occupantId, stackOf(world->getItem(move.occupantId)), from,
                     creature->getProperty(HexCreature::ORIENTATION, EFFECTIVE));
        }
        moveItem(itemId, move.count, targetId, targetSlot);
        return;
    }
    // Also reached after a complete merge. Then the restriction and the capacity are both fine,
    // and neither of those refusals is sent.
    if (move.restriction == TILE_ITEM_OWN_TILE) {
        return;
    }
    if (move.restriction == TILE_ITEM_BLOCKED) {
        refuse(creatureId, TILE_OCCUPIED);
    } else if (move.capacity != CAPACITY_FITS) {
        refuse(creatureId, capacityText(move.capacity));
    } else if (move.self) {
        refuse(creatureId, ON_ITSELF);
    }
}

void HexItemMovementHandler::processItemSwapRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto sourceId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto sourceSlot = static_cast<int32_t>(event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX));
    const auto targetId = event->getValue<uint64_t>(HexEvent::CONTAINER_TARGET_ID);
    const auto targetSlot = static_cast<int32_t>(event->getValue<uint32_t>(HexEvent::CONTAINER_TARGET_INDEX));
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);
    // Moving an item onto its own slot is no request at all and ends without a message.
    if (amount <= 0 || (sourceId == targetId && sourceSlot == targetSlot)) {
        return;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    HexItem* item = world->getItem(itemId);
    HexContainerManager* containers = world->getContainerManager();
    // The source slot must still hold the named item, and both containers must exist and be in
    // reach, before any rule about fit is asked.
    if (!isLiveItem(item) || !containers->isContainer(sourceId) || !containers->isContainer(targetId) ||
        containers->getContainer(sourceId)->getItemOnSlot(sourceSlot) != itemId || !isAlive(creature) ||
        !HexItemReachabilityCalculator::isContainerReachable(world, creature, sourceId) ||
        !HexItemReachabilityCalculator::isContainerReachable(world, creature, targetId)) {
        refuse(creatureId, CANT_REACH);
        return;
    }
    const SlotMove move = checkSlotMove(item, creature, targetId, targetSlot, amount);
    if (refusePlacement(creatureId, move)) {
        return;
    }
    const int32_t count = move.count;
    if (count > 0 && move.capacity == CAPACITY_FITS && move.restriction == TILE_ITEM_ALLOWED) {
        if (move.self) {
            refuse(creatureId, ON_ITSELF);
            return;
        }
        // Into an empty slot a part of a stack may go; moveItem splits it off.
        if (move.occupantId == 0) {
            moveItem(itemId, count, targetId, targetSlot);
            return;
        }
        // An exchange: the two stacks trade places whole.
        const uint64_t occupantId = move.occupantId;
        HexItem* occupant = world->getItem(occupantId);
        // An exchange has to work both ways, so the occupant is tested against the source slot as
        // well. This and the nesting test come before the first move, so a refusal leaves both
        // items in place.
        const SlotPlacement back = canItemBePlacedOnSlot(occupant, creature, sourceId, sourceSlot);
        if (back != SLOT_FITS) {
            refuse(creatureId, placementText(back));
            return;
        }
        if (wouldNestInItself(occupant, sourceId)) {
            refuse(creatureId, ON_ITSELF);
            return;
        }
        // Part of a stack cannot trade places with an occupant: the rest
        // would stay behind in the parking place. When some units merged
        // into the occupant the request did what it could: no refusal.
        if (count < stackOf(item)) {
            if (move.merged == 0) refuse(creatureId, CANT_PLACE_THERE);
            return;
        }
        // Read after any merge, so it is the occupant's full present stack and the moves below
        // never split it.
        const int32_t occupantCount = stackOf(occupant);
        // Container 0, the shared empty container, is the parking place.
        moveItem(itemId, count, 0, 0);
        moveItem(occupantId, occupantCount, 0, 0);
        // Both real slots have been emptied by the two moves before, so neither item lands on a
        // filled slot. Moving one straight across would overwrite the other's slot entry.
        moveItem(itemId, count, targetId, targetSlot);
        moveItem(occupantId, occupantCount, sourceId, sourceSlot);
        return;
    }
    if (move.restriction == TILE_ITEM_OWN_TILE) {
        return;
    }
    // Capacity is reported ahead of an occupied tile here, while a pick request names the tile
    // first.
    if (move.capacity != CAPACITY_FITS) {
        refuse(creatureId, capacityText(move.capacity));
    } else if (move.restriction == TILE_ITEM_BLOCKED) {
        refuse(creatureId, TILE_OCCUPIED);
    } else if (move.self) {
        refuse(creatureId, ON_ITSELF);
    }
}

void HexItemMovementHandler::processRemoveItemRequestEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexItem* item = world->getItem(itemId);
    if (!isLiveItem(item)) {
        return; // erased already: no second unit goes
    }
    // Exactly one unit goes per request. For the last unit the new size is 0, and
    // updateItemStackSize erases the item.
    updateItemStackSize(itemId, stackOf(item) - 1);
}

void HexItemMovementHandler::processForceMoveToContainerRequestEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto targetId = event->getValue<uint64_t>(HexEvent::CONTAINER_TARGET_ID);
    const auto targetSlot = static_cast<int32_t>(event->getValue<uint32_t>(HexEvent::CONTAINER_TARGET_INDEX));
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);
    HexItem* item = world->getItem(itemId);
    // Neither reach, slot type nor capacity is asked in a forced move; only the tests below stand
    // between the request and the target slot.
    HexContainer* target = world->getContainerManager()->getContainer(targetId);
    // The item must arrive whole before the occupant is erased: a slot past
    // the end, a move into the item's own tree or onto itself does nothing.
    if (!isLiveItem(item) || amount <= 0 || targetSlot < 0 || targetSlot >= target->getNumSlots() ||
        wouldNestInItself(item, targetId)) {
        return;
    }
    const uint64_t occupantId = target->getItemOnSlot(targetSlot);
    if (occupantId == itemId) {
        return;
    }
    // An amount above the stack is cut down to the stack, so the arithmetic below works with units
    // that exist.
    int32_t count = std::min(amount, stackOf(item));
    if (occupantId != 0) {
        count -= tryItemStacking(item, world->getItem(occupantId), count);
        // All units found room in an occupant of the same type: it stays where it is, and no
        // further move is needed.
        if (count <= 0) {
            return;
        }
        eraseItem(occupantId);
    }
    // The slot is empty by now, either from the start or through the erase above, as moveItem
    // requires.
    moveItem(itemId, count, targetId, targetSlot);
}

void HexItemMovementHandler::processForceMoveToPosRequestEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto target = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    // The direction becomes the item's orientation if it moves whole, or that of the part split
    // off.
    const auto direction = event->getValue<int32_t>(HexEvent::DIRECTION);
    const auto amount = event->getValue<int32_t>(HexEvent::AMOUNT);
    // Amount and item are the only tests: the target's reach, walkability and occupancy are not
    // asked, so whoever sends this event has to choose a sensible cell.
    if (amount > 0 && isLiveItem(world->getItem(itemId))) {
        moveItem(itemId, amount, target, direction);
    }
}
