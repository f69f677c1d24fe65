/*
 * Two kinds of events meet here: stock updates keep seedStock and its sum current, and tick events
 * start passes that go on only while that sum is above 0. A pass chooses stocked seeds, asks
 * findAvailablePlotTiles for up to one tile per seed unit and publishes one multi task, with the
 * picks first and the plantings after them. usedSeeds connects the passes: a seed enters it when
 * its pick is created and leaves it when the end of that pick is reported.
 */
#include "tasks/city_tasks/PlantSeeds.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexFarmPlotManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <cstdint>
#include <utility>

PlantSeeds::PlantSeeds(uint64_t itemListId, uint64_t tileType, uint64_t plotType, uint64_t taskClass, HexWorld* world,
                       uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), world(world), cityId(cityId), cityTaskManager(cityTaskManager), itemListId(itemListId),
      tileType(tileType), plotType(plotType) {
    stockManager = world->getCityManager()->getCity(cityId)->getStockManager();
    // Filtered on the type alone: updates of every city arrive, and those of
    // other cities are ignored.
    for (uint64_t seedType : HexItemListLibrary::getInstance()->getItemList(itemListId)) {
        // The callback captures this, so the subscription is owned by this object and destroyed
        // with it.
        eventSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
            HexEvent::CITY_STOCK_UPDATE_EVENT, HexEvent::ITEM_TYPE_ID, seedType,
            [this](HexEvent* event) { processStockUpdateEvent(event); }, subscriptionLabel()));
    }
    startPasses(PASS_PERIOD);
}

// Defined here, where EventSubscription is a complete type; the header only declares it, and
// destroying the list of unique_ptr needs the full type.
PlantSeeds::~PlantSeeds() = default;

void PlantSeeds::processStockUpdateEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CITY_ID) != cityId) {
        return;
    }
    // The event carries a count and not a change, so it replaces the old value and the sum is
    // built anew. Counts of 4 and 6 for two types give 10; a later count of 1 for the first gives
    // 7.
    seedStock[event->getValue<uint64_t>(HexEvent::ITEM_TYPE_ID)] = event->getValue<int32_t>(HexEvent::COUNT);
    int64_t total = 0;
    for (const auto& [type, count] : seedStock) {
        total += count;
    }
    // Clamped so that absurd counts cannot wrap into a negative total.
    seedStockTotal = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void PlantSeeds::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void PlantSeeds::createTasks() {
    // The total knows only what the events have reported, so it is 0 and nothing is planted until
    // a first update arrives.
    if (!checkConditions() || seedStockTotal <= 0) {
        return;
    }
    createTask();
}

void PlantSeeds::createTask() {
    const std::set<uint64_t>& seedTypes = HexItemListLibrary::getInstance()->getItemList(itemListId);
    // Three types give three draws. Each draw is made from the full set, so one type can come up
    // twice and another not at all.
    const std::size_t draws = std::min(seedTypes.size(), MAX_DRAWS);
    if (draws == 0) {
        return;
    }
    const auto unused = [this](uint64_t itemId) { return !usedSeeds.contains(itemId); };
    // The last drawn type with stock decides, even when its search finds nothing.
    std::pair<std::vector<uint64_t>, uint32_t> seeds;
    for (std::size_t draw = 0; draw < draws; ++draw) {
        const uint64_t seedType = HexRandom::randFromSet(seedTypes);
        if (stockManager->getCurrentStock(seedType) > 0) {
            seeds = stockManager->getItemsInStock(seedType, SEED_AMOUNT, unused);
        }
    }
    // This also covers the case that no drawn type had stock, because the pair starts out empty
    // with a count of 0.
    if (seeds.second == 0) {
        return;
    }
    std::vector<HexCoord> tiles = findAvailablePlotTiles(seeds.second);
    if (tiles.empty()) {
        return;
    }

    // Not independent: a failed step ends the planting.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    std::vector<std::unique_ptr<HexTask>> plantings;
    // Limits the picks to the units the search reported. With 10 units and stacks of 6 and 8, the
    // picks are 6 and 4, and the loop then ends.
    int64_t remaining = seeds.second;
    for (uint64_t seedId : seeds.first) {
        const auto amount = static_cast<int32_t>(
            std::min<int64_t>(world->getItem(seedId)->getProperty(HexItem::CURRENT_STACK_SIZE), remaining));
        addWatchedSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, seedId, amount, world));
        usedSeeds.insert(seedId);
        if (amount >= 1) {
            // The tiles are taken from the end of the list, the last found first.
            for (int32_t planted = 0; planted < amount && !tiles.empty(); ++planted) {
                plantings.push_back(
                    std::make_unique<HexUseItemOnTerrainTask>(taskClass, cityId, seedId, tiles.back(), world));
                tiles.pop_back();
            }
            remaining -= amount;
            if (remaining <= 0) {
                break;
            }
        }
    }
    // The plantings are added only after the last pick, so the seeds are picked up before the
    // first one is used.
    for (std::unique_ptr<HexTask>& planting : plantings) {
        addWatchedSubtask(world, *job, std::move(planting));
    }
    publishTask(world, cityTaskManager, std::move(job));
}

bool PlantSeeds::isPlantable(const HexCoord& tile) const {
    HexTerrain* terrain = world->getTerrain();
    // Anything but air at z + 1 rules the tile out, even when its own type fits.
    return terrain->getTile(tile).getTypeId() == tileType &&
           terrain->getTile(HexCoord(tile.q, tile.r, tile.z + 1)).getTypeId() ==
               HexTileLibrary::getInstance()->getAirTileId();
}

std::vector<HexCoord> PlantSeeds::findAvailablePlotTiles(uint32_t count) {
    std::vector<HexCoord> found;
    const HexFarmPlotManager* plots = world->getFarmPlotManager();
    // A count of 0 has to be caught here, because the size is compared only after a tile is added
    // and one tile would otherwise be returned.
    if (plots == nullptr || count == 0) {
        return found;
    }
    const std::set<uint64_t>& ids = plots->getCityFarmPlots(cityId, plotType);
    std::vector<uint64_t> order(ids.begin(), ids.end());
    // Fisher-Yates shuffle, so that no plot is favoured by its id. The test uses i before it is
    // lowered: with 3 plots the body runs for 2 and 1, and with none or one it does not run.
    for (std::size_t i = order.size(); i-- > 1;) {
        const auto j = static_cast<std::size_t>(HexRandom::getUniformInt(0, static_cast<int32_t>(i)));
        std::swap(order[i], order[j]);
    }
    for (uint64_t plotId : order) {
        const std::set<HexCoord>& tiles = plots->getFarmPlot(plotId).tiles;
        // A plot without tiles offers nothing (and nothing to draw from).
        if (tiles.empty()) {
            continue;
        }
        // The random tries come first to scatter the planting over the plot instead of filling it
        // in the order of the set.
        for (int32_t attempt = 0; attempt < RANDOM_TRIES; ++attempt) {
            const HexCoord& tile = HexRandom::randFromSet(tiles);
            if (isPlantable(tile)) {
                found.push_back(tile);
                if (found.size() >= count) {
                    return found;
                }
            }
        }
        // The walk makes sure that a plot with a plantable tile yields one even when all the
        // random tries missed it.
        for (const HexCoord& tile : tiles) {
            if (isPlantable(tile)) {
                found.push_back(tile);
                if (found.size() >= count) {
                    return found;
                }
            }
        }
    }
    return found;
}

void PlantSeeds::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    // Only a pick holds a seed, so the end of a planting or of the whole job leaves usedSeeds
    // alone. The task must still be found in the task manager at this point, since its item id is
    // read from it.
    if (task->getTaskType() == HexTask::PICK_ITEM) {
        usedSeeds.erase(static_cast<HexPickItemTask*>(task)->itemId);
    }
    unsubscribeFromTask(taskId);
}
