// Turns the tiles a city's crawler finds into farm plots: groups of
// neighbouring walkable tiles of a chosen tile list near the city, each with
// its own id. The city task creator that manages farm plots registers a farm
// plot type for its city (tile list, maximum area, maximum distance); the
// planting task creator reads a type's plots to find tiles to sow, the tile
// use task creator asks whether a tile belongs to a plot, and the debug web
// server lists a city's plot types and plots.
//
// A registered type grows from the crawler's tile deliveries until the total
// area of its plots has passed its maximum area; then its subscription is
// dropped for good. Registrations are kept per city and type together, so two
// cities that use the same plot type each grow their own plots. Tiles leave a
// plot only by merging into another. Nothing is saved: plots come back from
// the crawls after a load.
//
// One per server world (HexWorld::getFarmPlotManager). Threads: main thread
// only; the tile callback runs inside the crawler's delivery on the tick,
// which holds no lock while it calls, so growing may drop its own handle.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class EventSubscription;
class HexWorld;

class HexFarmPlotManager {
public:
    struct FarmPlotTypeDef {
        uint64_t cityId = 0;     // the city that registered the type
        uint64_t tileListId = 0; // the tile types plots are made of
        int32_t maxArea = 0;     // growth stops once the plots' total area, counted before a tile, exceeds it
        int32_t maxDistance = 0; // tiles count while crawl distance / 100 is below it; 0: no limit
    };
    struct FarmPlotDef {
        uint64_t plotTypeId = 0;
        uint64_t cityId = 0;
        std::set<HexCoord> tiles;
    };
    // A registration: (city id, farm plot type id).
    using PlotTypeKey = std::pair<uint64_t, uint64_t>;

    explicit HexFarmPlotManager(HexWorld* world);
    virtual ~HexFarmPlotManager();
    HexFarmPlotManager(const HexFarmPlotManager&) = delete;
    HexFarmPlotManager& operator=(const HexFarmPlotManager&) = delete;

    // Registers (or replaces) the city's type and subscribes to the tile list
    // on the city's crawler; a replaced registration's subscription ends.
    void addFarmPlotType(uint64_t cityId, uint64_t plotTypeId, uint64_t tileListId, int32_t maxArea,
                         int32_t maxDistance);
    // Grows the plots of the city and type by one crawled tile; the tile type is not used.
    void processCrawlerTile(uint64_t cityId, uint64_t plotTypeId, const HexCoord& tile, uint64_t tileTypeId,
                            int32_t distance);

    // The plots of the set next to the tile (none when one holds it), in
    // ascending id, and the total area of every plot of the set.
    struct Adjacency {
        std::vector<uint64_t> adjacentPlots;
        int32_t totalArea = 0;
        bool tileHeld = false; // a plot of the set holds the tile already
    };
    Adjacency findAdjacentPlots(const HexCoord& tile, const std::set<uint64_t>& plotIds);
    // A new one-tile plot; returns its id.
    uint64_t createNewPlot(uint64_t cityId, uint64_t plotTypeId, const HexCoord& tile);
    void addToPlot(uint64_t plotId, const HexCoord& tile);
    // Moves the tiles of every later plot into the first and deletes them;
    // returns the first id (0 for none).
    uint64_t mergePlots(const std::vector<uint64_t>& plotIds, uint64_t cityId, uint64_t plotTypeId);

    // The plot's record; an empty one (ids 0, no tiles) for an unknown id.
    const FarmPlotDef& getFarmPlot(uint64_t plotId) const;
    // The ids of the city's plots of the type; empty when none.
    const std::set<uint64_t>& getCityFarmPlots(uint64_t cityId, uint64_t plotTypeId) const;
    // The types that have produced a plot in the city.
    std::vector<uint64_t> getCityFarmPlotTypes(uint64_t cityId) const;
    // The city's registration of the type, or null.
    const FarmPlotTypeDef* getFarmPlotType(uint64_t cityId, uint64_t plotTypeId) const;
    // Whether the city's type still receives crawled tiles.
    bool isGrowing(uint64_t cityId, uint64_t plotTypeId) const {
        return plotTypeSubscriptions.contains({cityId, plotTypeId});
    }

private:
    HexWorld* world; // not owned
    std::map<PlotTypeKey, FarmPlotTypeDef> plotTypes;       // the registered types
    std::unordered_map<uint64_t, FarmPlotDef> farmPlots;    // plot id -> plot
    // city id -> farm plot type id -> plot ids
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, std::set<uint64_t>>> cityPlots;
    // The crawler tile-list subscription that grows each registered type.
    std::map<PlotTypeKey, std::unique_ptr<EventSubscription>> plotTypeSubscriptions;
};
