/*
 * Decides where a city keeps each item type and keeps the counts current by recounting, not by
 * adding and subtracting. The first getStockTiles call for a type picks tiles from the city's
 * rooms, and addStockTile subscribes to events on their levels. Placed, removed and stack events
 * lead to updateCurrentStock, which counts afresh from the world, stores the number and posts it.
 * Searches start at the stock tiles and go down through nested containers until enough units are
 * found. The handlers consult tileItemTypes and ignore a level that is missing from it.
 */
#include "cities/HexCityStockManager.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityItemClaimTracker.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexGeometry.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "random/HexRandom.h"
#include "tasks/ItemGrabber.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <string>

namespace {

// Containers nest only through items and never in themselves; the bound
// guards the recursive walks against a damaged save that says otherwise.
constexpr int MAX_CONTAINER_DEPTH = 64;

uint64_t typeOf(const HexItem* item) { return static_cast<uint64_t>(item->getProperty(HexItem::TYPE)); }

// The watched levels of a stock tile: the tile and the levels above it.
std::vector<HexCoord> watchedLevels(const HexCoord& tile) {
    // A tile at z 4 gives the levels 4, 5 and 6, in that order, so items lying above the tile
    // itself still count as its stock.
    std::vector<HexCoord> levels;
    for (int32_t k = 0; k <= HexCityStockManager::WATCHED_LEVELS_ABOVE; ++k) {
        levels.emplace_back(tile.q, tile.r, tile.z + k);
    }
    return levels;
}

// The cells on the lowest level among them. A room's upper storey is reached
// by its stairs alone, where one villager standing in the way holds up every
// fetch: the tavern's wheat lay a storey above its cauldron, and the cook's
// and the threshers' walks to it gave up, blocked, or took thousands of ticks.
std::set<HexCoord> lowestLevel(const std::set<HexCoord>& spots) {
    // The set must not be empty, because its first element is read at once; each caller checks
    // this beforehand. That element is only a starting value, so the result does not depend on how
    // coordinates are sorted.
    int32_t lowest = spots.begin()->z;
    for (const HexCoord& spot : spots) lowest = std::min(lowest, spot.z);
    std::set<HexCoord> kept;
    for (const HexCoord& spot : spots) {
        if (spot.z == lowest) kept.insert(spot);
    }
    return kept;
}

} // namespace

HexCityStockManager::HexCityStockManager(HexWorld* world, HexCity* city) : world(world), city(city) {}

// Defined here, where EventSubscription is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete what they hold.
HexCityStockManager::~HexCityStockManager() = default;

bool HexCityStockManager::stocksInContainers() const {
    return HexCityLibrary::getInstance()->getCityDef(city->getTypeId()).stockInContainers;
}

// ---------------------------------------------------------------- stock tiles

const std::set<HexCoord>& HexCityStockManager::getStockTiles(uint64_t itemTypeId) {
    static const std::set<HexCoord> none;
    auto found = stockTiles.find(itemTypeId);
    if (found == stockTiles.end()) {
        // The placeholder city leaves here before any tile is chosen, so asking it about a type
        // neither adds an entry nor subscribes to anything.
        if (city->isPlaceholder()) {
            return none;
        }
        addNewItemType(itemTypeId);
        // This second look-up can still fail for a city without floors. Nothing is remembered
        // then, so the next question about the type goes through the choice again.
        found = stockTiles.find(itemTypeId);
    }
    return found == stockTiles.end() ? none : found->second;
}

void HexCityStockManager::addNewItemType(uint64_t itemTypeId) {
    // The rooms that name the type, or, when none does, those that stock anything.
    std::vector<const HexRoom*> candidates;
    bool named = false;
    for (const auto& [roomId, room] : city->getAllRooms()) {
        const std::set<uint64_t>& stocked = room->getStockedItems();
        if (stocked.contains(itemTypeId)) {
            // The first room that names the type throws out the rooms collected so far, which only
            // take anything (id 0 in their list). With rooms listing {0}, {7} and {0}, type 7 ends
            // up with the second room alone, while type 8 gets the first and third.
            if (!named) {
                candidates.clear();
                named = true;
            }
            candidates.push_back(room.get());
        } else if (!named && stocked.contains(0)) {
            candidates.push_back(room.get());
        }
    }

    // A city that stocks in containers prefers the candidates where a chest stands.
    std::map<const HexRoom*, std::set<HexCoord>> containerSpots;
    if (stocksInContainers()) {
        std::vector<const HexRoom*> withContainers;
        for (const HexRoom* room : candidates) {
            std::set<HexCoord> spots = findContainerSpots(*room);
            if (!spots.empty()) {
                containerSpots.emplace(room, std::move(spots));
                withContainers.push_back(room);
            }
        }
        // As soon as one candidate has a container, the candidates without one drop out. If none
        // has, the list stays as it was and the type is stocked on the floor.
        if (!withContainers.empty()) {
            candidates = std::move(withContainers);
        }
    }

    for (const HexRoom* room : candidates) {
        if (auto spots = containerSpots.find(room); spots != containerSpots.end()) {
            addRoomStockTile(itemTypeId, lowestLevel(spots->second));
            continue;
        }
        // Each remaining room adds one tile, so a type can have several. Cells that are neither
        // walkway nor furniture come first; when nothing is left after the subtraction, any floor
        // cell on the lowest level will do, so that a small or crowded room still gets a stock
        // tile.
        const std::set<HexCoord> freeFloor = HexGeometry::subtractArea(
            HexGeometry::subtractArea(room->getFloors(), room->getWalkways()), room->getFurnitureSpots());
        if (!freeFloor.empty()) {
            addRoomStockTile(itemTypeId, lowestLevel(freeFloor));
        } else if (!room->getFloors().empty()) {
            addRoomStockTile(itemTypeId, lowestLevel(room->getFloors()));
        } else {
            DiagnosticLine::warning("HexCityStockManager", __LINE__)
                << "Room " << room->getType() << " has no floor to stock on";
        }
    }

    // No room takes the type: it is kept, unwatched, on the city's first
    // floor tile. A city without floors gets no entry at all.
    if (!stockTiles.contains(itemTypeId) && !city->getFloors().empty()) {
        // Written straight into the map instead of through addStockTile, so no subscription is
        // made and isStockTile does not learn of the tile. The entry still lets getStockTiles find
        // the type next time without choosing again.
        stockTiles[itemTypeId].insert(*city->getFloors().begin());
    }
}

void HexCityStockManager::addRoomStockTile(uint64_t itemTypeId, const std::set<HexCoord>& area) {
    if (area.empty()) {
        return;
    }
    auto chosen = area.begin();
    // Type 17 in an area of 5 cells gets 17 % 5 = 2, the third cell in set order. Types thus
    // spread over the area, and the same area gives the same cell again; an area of another size
    // may give a different one.
    std::advance(chosen, static_cast<std::ptrdiff_t>(itemTypeId % area.size()));
    addStockTile(itemTypeId, *chosen, true);
}

void HexCityStockManager::addStockTile(uint64_t itemTypeId, const HexCoord& tile, bool recalculate) {
    // The tile has to be in the map before the recount, which reads the type's tiles from there.
    // The recount covers all tiles of the type registered so far, not just this one, so the stored
    // count is replaced rather than added to.
    stockTiles[itemTypeId].insert(tile);
    currentStock[itemTypeId] = recalculate ? recalculateCurrentStock(itemTypeId) : 0;
    for (const HexCoord& level : watchedLevels(tile)) {
        tileItemTypes[level].insert(itemTypeId);
        // There is one handle per level and event kind, whatever the number of types. When a
        // second type shares the level, the new handle takes the place of the old one, and the
        // handlers look up the types concerned in tileItemTypes.
        placedSubscriptions[level] = EventHandler::subscribeToFilteredEvent<HexCoord>(
            HexEvent::ITEM_PLACED_EVENT, HexEvent::POS, level,
            [this](HexEvent* event) { processItemPlacedEvent(event); }, subscriptionLabel());
        removedSubscriptions[level] = EventHandler::subscribeToFilteredEvent<HexCoord>(
            HexEvent::ITEM_REMOVED_EVENT, HexEvent::POS, level,
            [this](HexEvent* event) { processItemRemovedEvent(event); }, subscriptionLabel());
        stackSubscriptions[level] = EventHandler::subscribeToFilteredEvent<HexCoord>(
            HexEvent::ITEM_STACK_UPDATE_ON_TERRAIN_EVENT, HexEvent::POS, level,
            [this](HexEvent* event) { processStackUpdateEvent(event); }, subscriptionLabel());
        // Containers already standing here will send no placed event, so they are passed on by
        // hand to get their subscriptions. This must follow the tileItemTypes entry above, because
        // processItemPlaced returns at once for an unknown level. It also recounts the types of
        // the level, even when recalculate is false.
        for (uint64_t itemId : world->getTerrain()->getTile(level).getItemsCopy()) {
            if (world->getItem(itemId)->getContainerId() != 0) {
                processItemPlaced(itemId, level);
            }
        }
    }
}

std::set<HexCoord> HexCityStockManager::findContainerSpots(const HexRoom& room) const {
    std::set<HexCoord> spots;
    for (const HexCoord& cell : room.getShape()) {
        for (uint64_t itemId : world->getTerrain()->getTile(cell).getItems()) {
            if (world->getItem(itemId)->getContainerId() != 0) {
                spots.insert(cell);
                // One container is enough to mark the cell, so the other items on it need no look.
                break;
            }
        }
    }
    return spots;
}

// ---------------------------------------------------------------- counts

int32_t HexCityStockManager::recalculateCurrentStock(uint64_t itemTypeId) {
    auto tiles = stockTiles.find(itemTypeId);
    if (tiles == stockTiles.end()) {
        return 0;
    }
    HexCityItemClaimTracker* claims = world->getCityItemClaimTracker();
    const auto claim = [&](uint64_t itemId) {
        if (claims != nullptr) claims->setItemClaim(itemId, city->getId());
    };
    // Stock tiles stacked in one column share levels; each level is counted
    // once, so no item is counted twice.
    std::set<HexCoord> levels;
    // Tiles at z 0 and z 1 of one column watch 0 to 2 and 1 to 3; the set merges them into the
    // four levels 0 to 3.
    for (const HexCoord& tile : tiles->second) {
        for (const HexCoord& level : watchedLevels(tile)) {
            levels.insert(level);
        }
    }
    const std::set<uint64_t> onlyType{itemTypeId};
    int64_t count = 0;
    for (const HexCoord& level : levels) {
        for (uint64_t itemId : world->getTerrain()->getTile(level).getItems()) {
            const HexItem* item = world->getItem(itemId);
            if (typeOf(item) == itemTypeId) {
                count += item->getProperty(HexItem::CURRENT_STACK_SIZE);
                claim(itemId);
            }
            // Not an alternative to the check above: an item that is of the type and also holds a
            // container adds its own stack as well as the contents. The claim here goes to the
            // item on the tile, not to the things inside it.
            if (const uint64_t containerId = item->getContainerId(); containerId != 0) {
                count += HexItemReachabilityCalculator::countItemListOnContainer(world, containerId, onlyType);
                claim(itemId);
            }
        }
    }
    return static_cast<int32_t>(count);
}

void HexCityStockManager::updateCurrentStock(uint64_t itemTypeId) {
    const int32_t count = recalculateCurrentStock(itemTypeId);
    // Stored before the event is posted, so a handler that asks for the current stock reads the
    // same number the event carries. As the count is taken afresh, a repeated event leads to the
    // same result and cannot make it drift.
    currentStock[itemTypeId] = count;
    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(city->getId(), itemTypeId, count));
}

int32_t HexCityStockManager::getCurrentStock(uint64_t itemTypeId) const {
    auto found = currentStock.find(itemTypeId);
    return found == currentStock.end() ? 0 : found->second;
}

int32_t HexCityStockManager::getListCurrentStock(uint64_t itemListId) const {
    int32_t sum = 0;
    // Types whose stock tiles have not been chosen yet add 0, even if such items lie in the city,
    // because asking for the sum does not choose tiles.
    for (uint64_t itemTypeId : HexItemListLibrary::getInstance()->getItemList(itemListId)) {
        sum += getCurrentStock(itemTypeId);
    }
    return sum;
}

// ---------------------------------------------------------------- queries

bool HexCityStockManager::isOnStockPos(uint64_t itemTypeId, const HexCoord& cell) {
    for (const HexCoord& tile : getStockTiles(itemTypeId)) {
        // For a stock tile at z 3 the cells at z 1 to 5 of its column pass; a cell at z 0 has a
        // rise of -3 and fails.
        const int32_t rise = cell.z - tile.z;
        if (tile.q == cell.q && tile.r == cell.r && rise >= -WATCHED_LEVELS_ABOVE && rise <= WATCHED_LEVELS_ABOVE) {
            return true;
        }
    }
    return false;
}

bool HexCityStockManager::hasRoomFor(uint64_t itemTypeId, const HexCoord& tile) {
    // Stays false on a tile without containers, which therefore has room however many loose items
    // lie there. Otherwise one container that can take the type is enough, and the answer is no
    // only when all of them are full.
    bool sawFullContainer = false;
    for (uint64_t itemId : world->getTerrain()->getTile(tile).getItems()) {
        const uint64_t containerId = world->getItem(itemId)->getContainerId();
        if (containerId == 0) {
            continue;
        }
        if (ItemGrabber::getDepositTargetContainer(containerId, world).first != 0 ||
            !ItemGrabber::getTargetStack(containerId, itemTypeId, world).empty()) {
            return true;
        }
        sawFullContainer = true;
    }
    return !sawFullContainer;
}

std::optional<HexCoord> HexCityStockManager::getRandomStockTile(uint64_t itemTypeId,
                                                                const std::set<HexCoord>& excluded) {
    std::vector<HexCoord> candidates;
    std::vector<HexCoord> withRoom;
    for (const HexCoord& tile : getStockTiles(itemTypeId)) {
        if (excluded.contains(tile)) {
            continue;
        }
        // Each tile not excluded is a candidate, full or not, while withRoom keeps the better
        // ones. With A excluded, B full and C open, only C can be drawn; if C were full too, the
        // draw would be between B and C.
        candidates.push_back(tile);
        if (hasRoomFor(itemTypeId, tile)) {
            withRoom.push_back(tile);
        }
    }
    // A full tile is still an answer when every remaining tile is full.
    const std::vector<HexCoord>& pool = withRoom.empty() ? candidates : withRoom;
    if (pool.empty()) {
        return std::nullopt;
    }
    return pool[static_cast<size_t>(HexRandom::getUniformInt(0, static_cast<int32_t>(pool.size()) - 1))];
}

std::pair<std::vector<uint64_t>, uint32_t> HexCityStockManager::getItemsInStock(uint64_t itemTypeId, uint32_t wanted,
                                                                               const ItemFilter& filter) {
    std::vector<uint64_t> found;
    uint32_t count = 0;
    // Stacks are taken whole, so the count can exceed what was wanted: asking for 5 with stacks of
    // 3 and 4 gives both items and a count of 7. It can also fall short when the stock runs out,
    // so callers have to look at the count.
    findStockTilesItems(itemTypeId, wanted, found, count, filter);
    return {std::move(found), count};
}

uint64_t HexCityStockManager::getItemInStock(uint64_t itemTypeId) {
    // Wanting one unit ends the search at the first matching stack that holds any, so the variety
    // comes mostly from the random starting points of the search and less from the draw below.
    const auto [found, count] = getItemsInStock(itemTypeId, 1, &HexCityStockManager::defaultFilter);
    if (found.empty()) {
        return 0;
    }
    return found[static_cast<size_t>(HexRandom::getUniformInt(0, static_cast<int32_t>(found.size()) - 1))];
}

bool HexCityStockManager::defaultFilter(uint64_t /*itemId*/) { return true; }

void HexCityStockManager::findStockTilesItems(uint64_t itemTypeId, uint32_t wanted, std::vector<uint64_t>& found,
                                              uint32_t& count, const ItemFilter& filter) {
    const std::set<HexCoord>& tiles = getStockTiles(itemTypeId);
    if (tiles.empty()) {
        return;
    }
    // Copied into a vector so that the walk can begin at a random index and wrap round: with 3
    // tiles and start 2 the order is 2, 0, 1. The early return above keeps n - 1 from wrapping
    // below zero.
    const std::vector<HexCoord> ordered(tiles.begin(), tiles.end());
    const auto n = static_cast<uint32_t>(ordered.size());
    const uint32_t start = HexRandom::getUniformUint(0, n - 1);
    // Stock tiles stacked in one column share levels: each is searched once,
    // so no item is taken twice.
    std::set<HexCoord> searched;
    for (uint32_t i = 0; i < n; ++i) {
        for (const HexCoord& level : watchedLevels(ordered[(start + i) % n])) {
            if (!searched.insert(level).second) {
                continue;
            }
            // The list of items is a copy, so the walk does not depend on the tile staying
            // unchanged while the caller's filter runs.
            for (uint64_t itemId : world->getTerrain()->getTile(level).getItemsCopy()) {
                checkItemInStock(itemId, itemTypeId, wanted, found, count, filter, 0);
                if (count >= wanted) {
                    return;
                }
            }
        }
    }
}

void HexCityStockManager::checkItemInStock(uint64_t itemId, uint64_t itemTypeId, uint32_t wanted,
                                           std::vector<uint64_t>& found, uint32_t& count, const ItemFilter& filter,
                                           int depth) {
    const HexItem* item = world->getItem(itemId);
    // The filter decides about this item alone; when it refuses a container item, the contents are
    // still searched below and each matching item in there is put to the filter itself.
    if (typeOf(item) == itemTypeId && filter(itemId)) {
        found.push_back(itemId);
        count += static_cast<uint32_t>(item->getProperty(HexItem::CURRENT_STACK_SIZE));
    }
    if (count >= wanted) {
        return;
    }
    if (const uint64_t containerId = item->getContainerId(); containerId != 0) {
        findContainerItems(containerId, itemTypeId, wanted, found, count, filter, depth + 1);
    }
}

void HexCityStockManager::findContainerItems(uint64_t containerId, uint64_t itemTypeId, uint32_t wanted,
                                             std::vector<uint64_t>& found, uint32_t& count, const ItemFilter& filter,
                                             int depth) {
    // An item on the tile has depth 0 and its container is searched at depth 1, each further
    // nesting adding one. Containers at depth 64 are still opened, deeper ones are passed over
    // without an error.
    if (depth > MAX_CONTAINER_DEPTH) {
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const auto slots = static_cast<uint32_t>(container->getNumSlots());
    // Drawn before the size is looked at: a container without slots makes a
    // draw over the full range, which does not step the generator.
    const uint32_t start = HexRandom::getUniformUint(0, slots - 1);
    if (slots == 0) {
        return;
    }
    for (uint32_t k = 0; k < slots; ++k) {
        const uint64_t itemId = container->getItemOnSlot(static_cast<int32_t>((start + k) % slots));
        // Item id 0 marks an empty slot. It is skipped, but still counts as a step, so one round
        // visits each slot once from the random start.
        if (itemId == 0) {
            continue;
        }
        checkItemInStock(itemId, itemTypeId, wanted, found, count, filter, depth);
        if (count >= wanted) {
            return;
        }
    }
}

// ---------------------------------------------------------------- events

void HexCityStockManager::processItemPlacedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    processItemPlaced(itemId, event->getValue<HexCoord>(HexEvent::POS));
}

void HexCityStockManager::processItemRemovedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    processItemRemoved(itemId, event->getValue<HexCoord>(HexEvent::POS));
}

void HexCityStockManager::processStackUpdateEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCoord level = event->getValue<HexCoord>(HexEvent::POS);
    // Looked up with find, because the subscript would add an empty entry for an unknown level,
    // and isStockTile would then report that cell as watched.
    auto types = tileItemTypes.find(level);
    const uint64_t itemTypeId = typeOf(world->getItem(itemId));
    if (types != tileItemTypes.end() && types->second.contains(itemTypeId)) {
        updateCurrentStock(itemTypeId);
    }
}

void HexCityStockManager::updateLevelTypes(const HexCoord& level) {
    // A copy: a recount may not change the set, but the handlers it leads to could.
    const std::set<uint64_t> types = tileItemTypes[level];
    for (uint64_t itemTypeId : types) {
        updateCurrentStock(itemTypeId);
    }
}

void HexCityStockManager::processItemPlaced(uint64_t itemId, const HexCoord& level) {
    auto types = tileItemTypes.find(level);
    if (types == tileItemTypes.end()) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    if (const uint64_t containerId = item->getContainerId(); containerId != 0) {
        subscribeToContainer(containerId);
        // A container can bring items of many types at once, so all types of the level are
        // recounted instead of only the container item's own type.
        updateLevelTypes(level);
    } else if (types->second.contains(typeOf(item))) {
        updateCurrentStock(typeOf(item));
    }
}

void HexCityStockManager::processItemRemoved(uint64_t itemId, const HexCoord& level) {
    auto types = tileItemTypes.find(level);
    if (types == tileItemTypes.end()) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    if (const uint64_t containerId = item->getContainerId(); containerId != 0) {
        // Nested containers lose their subscriptions together with this one, so later changes
        // inside them no longer cause recounts for a level they have left.
        unsubscribeFromContainer(containerId);
        updateLevelTypes(level);
    } else if (item == HexItem::getInvalidItem()) {
        // A deleted item's type is unknown: every type of the level may have changed.
        updateLevelTypes(level);
    } else if (types->second.contains(typeOf(item))) {
        updateCurrentStock(typeOf(item));
    }
}

void HexCityStockManager::subscribeToContainer(uint64_t containerId) {
    std::vector<uint64_t> pending{containerId};
    std::set<uint64_t> seen;
    while (!pending.empty()) {
        const uint64_t id = pending.back();
        pending.pop_back();
        // A container reached a second time is skipped, which ends the walk even if containers
        // were to hold each other in a circle.
        if (!seen.insert(id).second) {
            continue;
        }
        // A container that is watched already gets no second pair of handles, yet its slots are
        // still walked below, since one put into it later may not be watched.
        if (!containerSubscriptions.contains(id)) {
            std::vector<std::unique_ptr<EventSubscription>>& handles = containerSubscriptions[id];
            handles.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
                HexEvent::CONTAINER_UPDATE_EVENT, HexEvent::CONTAINER_ID, id,
                [this](HexEvent* event) { processContainerUpdateEvent(event); }, subscriptionLabel()));
            handles.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
                HexEvent::ITEM_STACK_UPDATE_ON_CONTAINER_EVENT, HexEvent::CONTAINER_ID, id,
                [this](HexEvent* event) { processContainerStackUpdateEvent(event); }, subscriptionLabel()));
        }
        for (uint64_t itemId : world->getContainerManager()->getContainer(id)->getAllSlots()) {
            if (itemId == 0) continue;
            if (const uint64_t inner = world->getItem(itemId)->getContainerId(); inner != 0) {
                pending.push_back(inner);
            }
        }
    }
}

void HexCityStockManager::unsubscribeFromContainer(uint64_t containerId) {
    std::vector<uint64_t> pending{containerId};
    std::set<uint64_t> seen;
    while (!pending.empty()) {
        const uint64_t id = pending.back();
        pending.pop_back();
        if (!seen.insert(id).second) {
            continue;
        }
        // Dropping the handles ends the watch on this container; erasing an id that has no entry
        // does nothing, so unwatched containers may be passed in.
        containerSubscriptions.erase(id);
        for (uint64_t itemId : world->getContainerManager()->getContainer(id)->getAllSlots()) {
            if (itemId == 0) continue;
            if (const uint64_t inner = world->getItem(itemId)->getContainerId(); inner != 0) {
                pending.push_back(inner);
            }
        }
    }
}

void HexCityStockManager::processContainerUpdateEvent(HexEvent* event) {
    const uint64_t containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const uint64_t oldItemId = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    const uint64_t newItemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The event names only the container. Its place comes from the item that owns it, and a
    // container without an owner, or whose owner is not found on the terrain, cannot change the
    // stock of a tile.
    const uint64_t ownerId = world->getContainerManager()->getContainer(containerId)->getOwnerItem();
    if (ownerId == 0) {
        return;
    }
    const auto [onTerrain, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(ownerId));
    if (!onTerrain) {
        return;
    }
    // Removal comes first: if the same container item is both old and new, it is unsubscribed and
    // then subscribed again, while the other order would leave it unwatched. Id 0 on either side
    // means that nothing left or nothing arrived.
    if (oldItemId != 0) {
        processItemRemoved(oldItemId, tile);
    }
    if (newItemId != 0) {
        processItemPlaced(newItemId, tile);
    }
}

void HexCityStockManager::processContainerStackUpdateEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const uint64_t ownerId = world->getContainerManager()->getContainer(containerId)->getOwnerItem();
    if (ownerId == 0) {
        return;
    }
    const auto [onTerrain, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(ownerId));
    if (!onTerrain) {
        return;
    }
    // Only the size of one stack changed, so the subscriptions stay as they are and a single type
    // is recounted, provided it is stocked at the level where the owner item lies.
    auto types = tileItemTypes.find(tile);
    const uint64_t itemTypeId = typeOf(world->getItem(itemId));
    if (types != tileItemTypes.end() && types->second.contains(itemTypeId)) {
        updateCurrentStock(itemTypeId);
    }
}
