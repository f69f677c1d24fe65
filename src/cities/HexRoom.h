// One room of a city: its type (the name of a room definition of the city's
// definition), its cells, the floor tiles inside it, the cells kept free for
// walking, the spots where furniture may stand, its doors, windows and
// stairs, and the item types it stocks. Made by the city founding ability and
// the city save loader, then handed to its city (HexCity::addRoom), which
// owns it. Read by the furniture and stock managers, the job manager, the
// behaviours that send creatures to their room and the debug web server.
//
// A plain record: it posts no events and holds no lock. Changing it after
// HexCity::addRoom does not touch the city's floor-to-room map.
// The placeholder room that look-ups give for unknown ids ignores every write.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class HexWorld;

class HexRoom {
public:
    struct StairDef {
        HexCoord pos;                                          // the foot of the stairs
        HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0); // direction of the first step
        int32_t kind = 0; // 0 straight; 1 turning to the next direction after every step
    };

    // An empty room with a fresh id.
    explicit HexRoom(HexWorld* world);
    virtual ~HexRoom() = default;
    HexRoom(const HexRoom&) = delete;
    HexRoom& operator=(const HexRoom&) = delete;

    // The room that stands for every unknown room id: empty, with a fresh id,
    // and deaf to every setter, so a caller that writes through a failed
    // look-up changes nothing.
    static std::unique_ptr<HexRoom> makePlaceholder(HexWorld* world);
    bool isPlaceholder() const { return placeholder; }

    // Called by HexCity::initialize; a room has nothing to start.
    void initialize() {}

    void setId(uint64_t value);
    uint64_t getId() const { return id; }
    void setType(const std::string& value);
    std::string getType() const { return type; }
    void setShape(const std::set<HexCoord>& cells);
    const std::set<HexCoord>& getShape() const { return shape; }

    void addToFloors(const HexCoord& cell);
    void removeFromFloors(const HexCoord& cell);
    const std::set<HexCoord>& getFloors() const { return floors; }
    void addToWalkways(const HexCoord& cell);
    void removeFromWalkways(const HexCoord& cell);
    const std::set<HexCoord>& getWalkways() const { return walkways; }
    void addToFurnitureSpots(const HexCoord& cell);
    void removeFromFurnitureSpots(const HexCoord& cell);
    const std::set<HexCoord>& getFurnitureSpots() const { return furnitureSpots; }

    void setFloorHeight(int32_t value);
    int32_t getFloorHeight() const { return floorHeight; }
    void setNumFloors(int32_t value);
    int32_t getNumFloors() const { return numFloors; }

    void addDoor(const HexCoord& cell);
    const std::set<HexCoord>& getDoors() const { return doors; }
    void addWindow(const HexCoord& cell);
    const std::set<HexCoord>& getWindows() const { return windows; }
    void addStairs(const StairDef& stairs);
    const std::vector<StairDef>& getStairs() const { return stairsList; }
    void addStockedItem(uint64_t itemTypeId);
    const std::set<uint64_t>& getStockedItems() const { return stockedItems; }

    HexWorld* getWorld() const { return world; }

private:
    uint64_t id;
    HexWorld* world;                  // not owned
    std::string type;                 // name of the room definition; empty until set
    std::set<HexCoord> shape;         // every cell of the room
    int32_t floorHeight = 0;          // levels per storey (the city builder's)
    int32_t numFloors = 0;            // storeys (the city builder's)
    std::set<HexCoord> floors;        // floor tiles; the city maps each to the room when it is added
    std::set<HexCoord> doors;
    std::set<HexCoord> windows;
    std::set<HexCoord> walkways;      // kept free for walking
    std::set<HexCoord> furnitureSpots;
    std::vector<StairDef> stairsList; // in the order added
    std::set<uint64_t> stockedItems;  // item type ids; 0 stands for any type
    bool placeholder = false;         // the shared stand-in for unknown ids
};
