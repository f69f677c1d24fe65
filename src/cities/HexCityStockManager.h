// The stock of one city: for each item type, the stock tiles where citizens
// bring and fetch items of it, and the count of such items lying there or in
// containers standing there. Owned by its HexCity. Stock tiles of a type are
// chosen on the first question about the type, from the rooms whose stock
// lists name it; from then on the tile and the two levels above it are
// watched and every arrival, departure or stack change there (or inside a
// container standing there) recounts the type and announces the count as
// CITY_STOCK_UPDATE_EVENT. Counted items are claimed for the city.
//
// Readers: task conditions and creators, the stock-item task, behaviours,
// the console's stock printout, the debug web server and the city save
// loader (getAllStockTiles / addStockTile).
// Main thread only; nothing is locked.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class EventSubscription;
class HexCity;
class HexEvent;
class HexRoom;
class HexWorld;

class HexCityStockManager {
public:
    // Decides whether the stock search may take an item (by id).
    using ItemFilter = std::function<bool(uint64_t)>;

    HexCityStockManager(HexWorld* world, HexCity* city);
    virtual ~HexCityStockManager();
    HexCityStockManager(const HexCityStockManager&) = delete;
    HexCityStockManager& operator=(const HexCityStockManager&) = delete;

    // Stock tiles are chosen on demand; starting has nothing to do.
    void initialize() {}

    // Whether the city's definition keeps its stock in containers.
    bool stocksInContainers() const;

    // ---- stock tiles and counts

    // The stock tiles of the type, chosen on the first call; an empty set
    // when none can be chosen (a city without floors).
    const std::set<HexCoord>& getStockTiles(uint64_t itemTypeId);
    // Picks the element at (type id mod size) of a non-empty area and registers it.
    void addRoomStockTile(uint64_t itemTypeId, const std::set<HexCoord>& area);
    // Registers one stock tile and watches it and the two levels above it.
    // Without recalculate the type's count is reset to 0.
    void addStockTile(uint64_t itemTypeId, const HexCoord& tile, bool recalculate);
    // The cells of the room's shape on which a container item lies.
    std::set<HexCoord> findContainerSpots(const HexRoom& room) const;
    // Counts the type over its stock tiles, claiming what lies there for the
    // city; stores and posts nothing.
    int32_t recalculateCurrentStock(uint64_t itemTypeId);
    // Recounts, stores and posts CITY_STOCK_UPDATE_EVENT (even when unchanged).
    void updateCurrentStock(uint64_t itemTypeId);
    // The last count of the type; 0 without one. Chooses no tiles.
    int32_t getCurrentStock(uint64_t itemTypeId) const;
    // The sum of the last counts over the types of the item list.
    int32_t getListCurrentStock(uint64_t itemListId) const;
    const std::map<uint64_t, int32_t>& getAllStocks() const { return currentStock; }
    const std::map<uint64_t, std::set<HexCoord>>& getAllStockTiles() const { return stockTiles; }
    // Whether the cell is a watched level of any type's stock tile.
    bool isStockTile(const HexCoord& cell) const { return tileItemTypes.contains(cell); }

    // ---- stock queries (each may choose the type's stock tiles first)

    // Whether the cell lies in the column of a stock tile of the type, at most
    // two levels below or above it.
    bool isOnStockPos(uint64_t itemTypeId, const HexCoord& cell);
    // Whether an item of the type can be laid at exactly that tile: loose
    // items only, or a container with a free generic slot or an open stack.
    bool hasRoomFor(uint64_t itemTypeId, const HexCoord& tile);
    // The stock tile to bring an item of the type to: a random one with room
    // among those not excluded, else a random full one; none when every tile
    // is excluded.
    std::optional<HexCoord> getRandomStockTile(uint64_t itemTypeId, const std::set<HexCoord>& excluded);
    // Items of the type from stock that the filter accepts, until their
    // stacks add up to wanted: (item ids in the order found, units found).
    std::pair<std::vector<uint64_t>, uint32_t> getItemsInStock(uint64_t itemTypeId, uint32_t wanted,
                                                              const ItemFilter& filter);
    // One item of the type from stock; 0 when there is none.
    uint64_t getItemInStock(uint64_t itemTypeId);
    // The filter that accepts every item.
    static bool defaultFilter(uint64_t itemId);

    // ---- event handlers

    void processItemPlacedEvent(HexEvent* event);
    void processItemRemovedEvent(HexEvent* event);
    void processStackUpdateEvent(HexEvent* event);
    void processContainerUpdateEvent(HexEvent* event);
    void processContainerStackUpdateEvent(HexEvent* event);
    void processItemPlaced(uint64_t itemId, const HexCoord& level);
    void processItemRemoved(uint64_t itemId, const HexCoord& level);
    void subscribeToContainer(uint64_t containerId);
    void unsubscribeFromContainer(uint64_t containerId);

    // Levels above a stock tile whose items are counted with it.
    static constexpr int32_t WATCHED_LEVELS_ABOVE = 2;

private:
    // Chooses and registers the stock tiles of a type (from getStockTiles).
    void addNewItemType(uint64_t itemTypeId);
    // Recounts every type stocked at the level, in ascending type order.
    void updateLevelTypes(const HexCoord& level);

    // The steps of the stock search; the found items and count are extended.
    void findStockTilesItems(uint64_t itemTypeId, uint32_t wanted, std::vector<uint64_t>& found, uint32_t& count,
                             const ItemFilter& filter);
    void checkItemInStock(uint64_t itemId, uint64_t itemTypeId, uint32_t wanted, std::vector<uint64_t>& found,
                          uint32_t& count, const ItemFilter& filter, int depth);
    void findContainerItems(uint64_t containerId, uint64_t itemTypeId, uint32_t wanted, std::vector<uint64_t>& found,
                            uint32_t& count, const ItemFilter& filter, int depth);

    HexWorld* world; // not owned
    HexCity* city;   // the owning city
    std::map<uint64_t, std::set<HexCoord>> stockTiles;   // item type id -> its stock tiles
    std::map<HexCoord, std::set<uint64_t>> tileItemTypes; // watched level -> item types stocked there
    std::map<uint64_t, int32_t> currentStock;            // item type id -> last count
    std::map<HexCoord, std::unique_ptr<EventSubscription>> placedSubscriptions;  // per watched level
    std::map<HexCoord, std::unique_ptr<EventSubscription>> removedSubscriptions; // per watched level
    std::map<HexCoord, std::unique_ptr<EventSubscription>> stackSubscriptions;   // per watched level
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> containerSubscriptions; // container id ->
};
