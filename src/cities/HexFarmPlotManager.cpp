/*
 * Registration stores a type's limits and hooks the city's crawler, whose callback feeds each
 * delivered tile to processCrawlerTile. There a tile passes the distance and terrain tests, then
 * starts a plot, joins one, or fuses the plots it links. Plot records live in one map and the
 * per-city index in another, so creating and merging must change both. The presence of a
 * subscription is the sign that a type still grows, and dropping it ends growth.
 */
#include "cities/HexFarmPlotManager.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "events/EventSubscription.h"
#include "terrain/HexTerrain.h"

#include <cstdlib>

HexFarmPlotManager::HexFarmPlotManager(HexWorld* world) : world(world) {}

HexFarmPlotManager::~HexFarmPlotManager() = default;

void HexFarmPlotManager::addFarmPlotType(uint64_t cityId, uint64_t plotTypeId, uint64_t tileListId, int32_t maxArea,
                                         int32_t maxDistance) {
    const PlotTypeKey key{cityId, plotTypeId};
    plotTypes[key] = FarmPlotTypeDef{cityId, tileListId, maxArea, maxDistance};
    // Without a city manager the type is recorded but has no subscription, so processCrawlerTile
    // goes on refusing its tiles.
    if (world->getCityManager() == nullptr) {
        return;
    }
    HexCityCrawler* crawler = world->getCityManager()->getCity(cityId)->getCityCrawler();
    // The callback captures the ids, not the definition, so each delivery reads the limits that
    // are registered at that moment.
    plotTypeSubscriptions[key] = crawler->subscribeToTileList(
        tileListId, [this, cityId, plotTypeId](const HexCoord& tile, uint64_t tileTypeId, int32_t distance) {
            processCrawlerTile(cityId, plotTypeId, tile, tileTypeId, distance);
        });
}

void HexFarmPlotManager::processCrawlerTile(uint64_t cityId, uint64_t plotTypeId, const HexCoord& tile, uint64_t,
                                            int32_t distance) {
    const PlotTypeKey key{cityId, plotTypeId};
    auto type = plotTypes.find(key);
    // A type that has stopped growing takes no tile, even one handed in
    // directly rather than by its (dropped) crawler subscription.
    if (type == plotTypes.end() || !plotTypeSubscriptions.contains(key)) {
        return;
    }
    const FarmPlotTypeDef def = type->second;
    // The division drops the remainder: with a limit of 20, a crawl distance of 1999 gives 19 and
    // passes, while 2000 gives 20 and is refused.
    if (def.maxDistance != 0 && distance / 100 >= def.maxDistance) {
        return;
    }
    if (world->getTerrain() == nullptr || !world->getTerrain()->isTileWalkable(tile)) {
        return;
    }
    int32_t totalArea = 0;
    auto cityEntry = cityPlots.find(cityId);
    const std::set<uint64_t>* plots = nullptr;
    if (cityEntry != cityPlots.end()) {
        // Looking up with find avoids creating an empty entry, which getCityFarmPlotTypes would
        // then report as a type with plots.
        if (auto typeEntry = cityEntry->second.find(plotTypeId); typeEntry != cityEntry->second.end()) {
            plots = &typeEntry->second;
        }
    }
    if (plots == nullptr) {
        createNewPlot(cityId, plotTypeId, tile);
    } else {
        // The scan is over before createNewPlot or mergePlots changes the very set that plots
        // points to.
        const Adjacency adjacency = findAdjacentPlots(tile, *plots);
        totalArea = adjacency.totalArea;
        if (adjacency.tileHeld) {
            // A later crawl delivers the same tile again: nothing to add.
        } else if (adjacency.adjacentPlots.empty()) {
            createNewPlot(cityId, plotTypeId, tile);
        } else if (adjacency.adjacentPlots.size() == 1) {
            farmPlots[adjacency.adjacentPlots.front()].tiles.insert(tile);
        } else {
            farmPlots[mergePlots(adjacency.adjacentPlots, cityId, plotTypeId)].tiles.insert(tile);
        }
    }
    // The total was counted before this tile. With a maximum of 10, the tile that finds 10 still
    // leaves growth on; the next one finds 11, is added as the twelfth, and ends it. A repeated
    // tile that finds 11 ends it as well.
    if (def.maxArea < totalArea) {
        // Ends the crawler subscription from inside its own delivery, which
        // the crawler allows: no more tiles come for this type.
        plotTypeSubscriptions.erase(key);
    }
}

HexFarmPlotManager::Adjacency HexFarmPlotManager::findAdjacentPlots(const HexCoord& tile,
                                                                    const std::set<uint64_t>& plotIds) {
    Adjacency result;
    // This loop runs to its end even once the tile is found, because the caller needs the full
    // area for its growth limit.
    for (uint64_t plotId : plotIds) {
        const FarmPlotDef& plot = farmPlots[plotId];
        result.tileHeld = result.tileHeld || plot.tiles.contains(tile);
        result.totalArea += static_cast<int32_t>(plot.tiles.size());
    }
    if (result.tileHeld) {
        return result;
    }
    for (uint64_t plotId : plotIds) {
        for (const HexCoord& plotTile : farmPlots[plotId].tiles) {
            // Neighbours are one column apart and at most one level different, so a plot can
            // follow a slope. A tile straight above another has column distance 0 and does not
            // count.
            if (plotTile.getDistance2d(tile) == 1 && std::abs(plotTile.z - tile.z) <= 1) {
                result.adjacentPlots.push_back(plotId);
                // One touching tile is enough, and stopping here lists each plot once.
                break;
            }
        }
    }
    return result;
}

uint64_t HexFarmPlotManager::createNewPlot(uint64_t cityId, uint64_t plotTypeId, const HexCoord& tile) {
    const uint64_t plotId = HexIdMaker::getInstance()->getUniqueId();
    farmPlots[plotId] = FarmPlotDef{plotTypeId, cityId, {tile}};
    cityPlots[cityId][plotTypeId].insert(plotId);
    return plotId;
}

void HexFarmPlotManager::addToPlot(uint64_t plotId, const HexCoord& tile) { farmPlots[plotId].tiles.insert(tile); }

uint64_t HexFarmPlotManager::mergePlots(const std::vector<uint64_t>& plotIds, uint64_t cityId, uint64_t plotTypeId) {
    if (plotIds.empty()) {
        return 0;
    }
    // Given plots 4 and 9, the tiles of 9 move into 4 and id 9 disappears from both maps; the
    // caller then adds the linking tile to 4.
    const uint64_t survivor = plotIds.front();
    for (std::size_t i = 1; i < plotIds.size(); ++i) {
        auto merged = farmPlots.find(plotIds[i]);
        if (merged != farmPlots.end()) {
            farmPlots[survivor].tiles.insert(merged->second.tiles.begin(), merged->second.tiles.end());
            farmPlots.erase(merged);
        }
        cityPlots[cityId][plotTypeId].erase(plotIds[i]);
    }
    return survivor;
}

const HexFarmPlotManager::FarmPlotDef& HexFarmPlotManager::getFarmPlot(uint64_t plotId) const {
    // The blank record is static so that the returned reference stays valid. A reference to a real
    // plot lasts until a merge erases that plot.
    static const FarmPlotDef invalid_plot;
    auto found = farmPlots.find(plotId);
    return found == farmPlots.end() ? invalid_plot : found->second;
}

const std::set<uint64_t>& HexFarmPlotManager::getCityFarmPlots(uint64_t cityId, uint64_t plotTypeId) const {
    static const std::set<uint64_t> none;
    auto city = cityPlots.find(cityId);
    if (city == cityPlots.end()) {
        return none;
    }
    auto type = city->second.find(plotTypeId);
    return type == city->second.end() ? none : type->second;
}

std::vector<uint64_t> HexFarmPlotManager::getCityFarmPlotTypes(uint64_t cityId) const {
    std::vector<uint64_t> types;
    if (auto city = cityPlots.find(cityId); city != cityPlots.end()) {
        for (const auto& [plotTypeId, plots] : city->second) {
            types.push_back(plotTypeId);
        }
    }
    return types;
}

const HexFarmPlotManager::FarmPlotTypeDef* HexFarmPlotManager::getFarmPlotType(uint64_t cityId,
                                                                                uint64_t plotTypeId) const {
    auto found = plotTypes.find({cityId, plotTypeId});
    // The pointer stays usable because types are never erased, and registering again overwrites
    // the same map entry.
    return found == plotTypes.end() ? nullptr : &found->second;
}
