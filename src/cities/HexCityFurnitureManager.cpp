/*
 * Keeps running counts of the furniture pieces standing in a city's rooms, by item type, once for
 * the whole city and once per room. A scan of the room shapes at initialize gives the starting
 * numbers, and from then on placed and removed events on the same cells change both counts by one.
 * The stock queries read only these counts, while the search for a free spot looks at the terrain
 * itself.
 */
#include "cities/HexCityFurnitureManager.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <string>

namespace {

uint64_t typeOf(const HexItem* item) { return static_cast<uint64_t>(item->getProperty(HexItem::TYPE)); }

} // namespace

HexCityFurnitureManager::HexCityFurnitureManager(HexWorld* world, HexCity* city) : world(world), city(city) {}

HexCityFurnitureManager::~HexCityFurnitureManager() = default;

// Needs the city's rooms in place and must run once: the scan adds to the counts, so a second run
// would count the same pieces twice.
void HexCityFurnitureManager::initialize() {
    const HexCityLibrary* library = HexCityLibrary::getInstance();
    for (const auto& [roomId, room] : city->getAllRooms()) {
        const HexCityLibrary::RoomDef& def = library->getRoomDef(city->getTypeId(), room->getType());
        for (uint64_t furnitureType : def.allFurniture) {
            furniturePositions[furnitureType].insert(room->getFurnitureSpots().begin(),
                                                     room->getFurnitureSpots().end());
            // Indexing creates both entries at 0, so a listed type without any piece still shows
            // up in getRoomStocks with a stock of 0.
            int32_t& cityCount = furnitureCounts[furnitureType];
            int32_t& roomCount = roomFurnitureCounts[roomId][furnitureType];
            for (const HexCoord& cell : room->getShape()) {
                const int32_t pieces = getItemCountOnPos(furnitureType, cell);
                cityCount += pieces;
                roomCount += pieces;
            }
        }
        // Whole shapes are watched: a piece counts wherever it stands in the
        // room. A cell shared by rooms counts for the last of them.
        const uint64_t id = roomId;
        for (const HexCoord& cell : room->getShape()) {
            placedSubscriptions[cell] = EventHandler::subscribeToFilteredEvent<HexCoord>(
                HexEvent::ITEM_PLACED_EVENT, HexEvent::POS, cell,
                [this, id](HexEvent* event) { processItemPlacedEvent(event, id); }, subscriptionLabel());
            removedSubscriptions[cell] = EventHandler::subscribeToFilteredEvent<HexCoord>(
                HexEvent::ITEM_REMOVED_EVENT, HexEvent::POS, cell,
                [this, id](HexEvent* event) { processItemRemovedEvent(event, id); }, subscriptionLabel());
        }
    }
}

int32_t HexCityFurnitureManager::getCurrentStock(uint64_t itemTypeId) const {
    auto found = furnitureCounts.find(itemTypeId);
    return found == furnitureCounts.end() ? 0 : found->second;
}

const std::map<uint64_t, int32_t>& HexCityFurnitureManager::getRoomStocks(uint64_t roomId) const {
    // A static empty map lets an unknown room be answered by reference, without adding an entry
    // for it.
    static const std::map<uint64_t, int32_t> none;
    auto found = roomFurnitureCounts.find(roomId);
    return found == roomFurnitureCounts.end() ? none : found->second;
}

// An unknown room and a type not counted in the room both give 0.
int32_t HexCityFurnitureManager::getCurrentStockOnRoom(uint64_t itemTypeId, uint64_t roomId) const {
    const std::map<uint64_t, int32_t>& counts = getRoomStocks(roomId);
    auto found = counts.find(itemTypeId);
    return found == counts.end() ? 0 : found->second;
}

// True when some room whose definition lists the type has a furniture spot at the cell; whether
// the spot is taken plays no part.
bool HexCityFurnitureManager::isOnFurniturePos(uint64_t itemTypeId, const HexCoord& cell) const {
    auto found = furniturePositions.find(itemTypeId);
    return found != furniturePositions.end() && found->second.contains(cell);
}

std::optional<HexCoord> HexCityFurnitureManager::getAvailableFurnitureTile(uint64_t roomId) {
    const std::set<HexCoord>& spots = city->getRoom(roomId)->getFurnitureSpots();
    // For k of 1 or more the answer is the k-th empty spot, or the last empty
    // one when there are fewer; with k = 0 only the first spot is looked at.
    int32_t k = HexRandom::getUniformInt(0, static_cast<int32_t>(spots.size()) - 1);
    std::optional<HexCoord> answer;
    // With spots A, B, C, D and only B occupied, k = 2 passes A (k becomes 1), skips B and stops
    // at C (k becomes 0). If D were occupied too, k = 3 would run to the end and still answer C.
    // An item of whatever type makes a spot occupied.
    for (const HexCoord& spot : spots) {
        if (world->getTerrain()->getTile(spot).getItems().empty()) {
            answer = spot;
            --k;
        }
        if (k <= 0) {
            break;
        }
    }
    return answer;
}

// Each item id on the tile with the asked type counts as one piece.
int32_t HexCityFurnitureManager::getItemCountOnPos(uint64_t itemTypeId, const HexCoord& cell) const {
    int32_t count = 0;
    for (uint64_t itemId : world->getTerrain()->getTile(cell).getItems()) {
        if (typeOf(world->getItem(itemId)) == itemTypeId) {
            ++count;
        }
    }
    return count;
}

void HexCityFurnitureManager::processItemPlacedEvent(HexEvent* event, uint64_t roomId) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    (void)event->getValue<HexCoord>(HexEvent::POS); // required, though unused
    countItem(itemId, roomId, 1);
}

void HexCityFurnitureManager::processItemRemovedEvent(HexEvent* event, uint64_t roomId) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    (void)event->getValue<HexCoord>(HexEvent::POS); // required, though unused
    countItem(itemId, roomId, -1);
}

void HexCityFurnitureManager::countItem(uint64_t itemId, uint64_t roomId, int32_t change) {
    // The type is read from the item itself, so the world must still know the item when its
    // removed event arrives.
    const uint64_t itemTypeId = typeOf(world->getItem(itemId));
    const HexRoom* room = city->getRoom(roomId);
    const HexCityLibrary::RoomDef& def = HexCityLibrary::getInstance()->getRoomDef(city->getTypeId(), room->getType());
    // The same list chose the types for the initial scan. A piece whose type this room's
    // definition does not list changes neither count, even when another room lists it, so the city
    // count stays in step with the room counts.
    if (!def.allFurniture.contains(itemTypeId)) {
        return;
    }
    roomFurnitureCounts[roomId][itemTypeId] += change;
    furnitureCounts[itemTypeId] += change;
}
