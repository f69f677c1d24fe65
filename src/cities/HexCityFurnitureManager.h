// The furniture of one city: how many pieces of each furniture type stand in
// the city and in each of its rooms, where furniture is every item whose type
// the room's definition requires or allows; which cells are furniture spots
// for each type; and a free furniture spot of a room. Owned by its HexCity
// and started by HexCity::initialize right after the rooms; whole room shapes
// are counted at the start and watched for placements and removals after it.
// Rooms and spots added after the start are neither counted nor watched.
//
// Readers: the furniture task condition (getCurrentStock), the room furniture
// task creator (getCurrentStockOnRoom, getAvailableFurnitureTile), crawler
// driven task creators (isOnFurniturePos) and the debug web server
// (getRoomStocks). Main thread only; nothing is locked.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

class EventSubscription;
class HexCity;
class HexEvent;
class HexWorld;

class HexCityFurnitureManager {
public:
    HexCityFurnitureManager(HexWorld* world, HexCity* city);
    virtual ~HexCityFurnitureManager();
    HexCityFurnitureManager(const HexCityFurnitureManager&) = delete;
    HexCityFurnitureManager& operator=(const HexCityFurnitureManager&) = delete;

    // Counts the furniture of every room and watches every room cell.
    void initialize();

    // The city-wide count of the furniture type; 0 without one.
    int32_t getCurrentStock(uint64_t itemTypeId) const;
    // The room's counts by furniture type; an empty map for an unknown room.
    const std::map<uint64_t, int32_t>& getRoomStocks(uint64_t roomId) const;
    // The count of the type in the room; 0 when either is unknown.
    int32_t getCurrentStockOnRoom(uint64_t itemTypeId, uint64_t roomId) const;
    // Whether the cell is a furniture spot of a room that takes the type.
    bool isOnFurniturePos(uint64_t itemTypeId, const HexCoord& cell) const;
    // A furniture spot of the room with nothing on it, picked at random (one
    // draw); none when the walk meets no empty spot.
    std::optional<HexCoord> getAvailableFurnitureTile(uint64_t roomId);
    // The number of items of the type lying on the terrain tile.
    int32_t getItemCountOnPos(uint64_t itemTypeId, const HexCoord& cell) const;

    void processItemPlacedEvent(HexEvent* event, uint64_t roomId);
    void processItemRemovedEvent(HexEvent* event, uint64_t roomId);

private:
    // Adds the change to the type's count in the room and the city when the
    // room's definition lists the item's type as furniture.
    void countItem(uint64_t itemId, uint64_t roomId, int32_t change);

    HexWorld* world; // not owned
    HexCity* city;   // the owning city
    std::map<uint64_t, std::set<HexCoord>> furniturePositions; // furniture type -> spots of the rooms taking it
    std::map<uint64_t, int32_t> furnitureCounts;               // furniture type -> city-wide count
    std::map<uint64_t, std::map<uint64_t, int32_t>> roomFurnitureCounts; // room id -> furniture type -> count
    std::map<HexCoord, std::unique_ptr<EventSubscription>> placedSubscriptions;  // per room cell
    std::map<HexCoord, std::unique_ptr<EventSubscription>> removedSubscriptions; // per room cell
};
