/*
 * Groups tiles reported by the city crawler into jobs that use them, either directly or with an
 * ability. A reported tile must pass the room, farm plot and top tile filters before it becomes a
 * candidate. Each pass then builds jobs around the nearest candidate until the held tiles reach
 * the limit. Every tile gets its own watched subtask, and the end of that subtask releases the
 * tile.
 */
#include "tasks/city_tasks/UseTiles.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexFarmPlotManager.h"
#include "cities/HexRoom.h"
#include "events/EventSubscription.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileListLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <algorithm>
#include <vector>

UseTiles::UseTiles(uint64_t tileListId, uint64_t topTileListId, uint64_t abilityTypeId, uint64_t taskClass,
                   int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : tileListId(tileListId), topTileListId(topTileListId), abilityTypeId(abilityTypeId), taskClass(taskClass),
      maxTaskQueueSize(maxTaskQueueSize), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    city = world->getCityManager()->getCity(cityId);
    watchCrawledTiles(world, cityId, tileListId, [this](const HexCoord& tile, uint64_t tileTypeId, int32_t distance) {
        processCrawlerTile(tile, tileTypeId, distance);
    });
    startPasses(PASS_PERIOD);
}

// An empty roomTypes means no restriction. The tile below is consulted only when the tile itself
// is in no room, so a tile inside a room of another type is refused without looking further down.
// The test for 0 must precede getRoom.
bool UseTiles::checkRoomTypeCondition(const HexCoord& tile) const {
    if (roomTypes.empty()) {
        return true;
    }
    // A tile standing on a room's floor (a bush, a vein in the wall) counts
    // as in that room.
    uint64_t roomId = city->getPosRoom(tile);
    if (roomId == 0) {
        roomId = city->getPosRoom(HexCoord(tile.q, tile.r, tile.z - 1));
    }
    return roomId != 0 && roomTypes.contains(city->getRoom(roomId)->getType());
}

// Unlike the room test, this needs the exact tile to belong to a plot; the one below does not
// count. Once plot types are demanded, a world without a plot manager refuses every tile.
bool UseTiles::checkFarmPlotTypeCondition(const HexCoord& tile) const {
    if (farmPlotTypes.empty()) {
        return true;
    }
    const HexFarmPlotManager* plots = world->getFarmPlotManager();
    if (plots == nullptr) {
        return false;
    }
    for (uint64_t plotType : farmPlotTypes) {
        for (uint64_t plotId : plots->getCityFarmPlots(cityId, plotType)) {
            if (plots->getFarmPlot(plotId).tiles.contains(tile)) {
                return true;
            }
        }
    }
    return false;
}

// List id 0 means no restriction. Otherwise a tile at height 4 passes when the type of the tile at
// height 5 is in the list.
bool UseTiles::checkTopTileCondition(const HexCoord& tile) const {
    if (topTileListId == 0) {
        return true;
    }
    const uint64_t above = world->getTerrain()->getTile(HexCoord(tile.q, tile.r, tile.z + 1)).getTypeId();
    return HexTileListLibrary::getInstance()->getTileList(topTileListId).contains(above);
}

void UseTiles::processCrawlerTile(const HexCoord& tile, uint64_t /*tileTypeId*/, int32_t distance) {
    if (candidates.isKnownOrHeld(tile)) {
        return;
    }
    // The filters run when a tile is reported, and createTask does not repeat them. A refused tile
    // is not recorded, so its next report tests it afresh.
    if (!checkRoomTypeCondition(tile) || !checkFarmPlotTypeCondition(tile) || !checkTopTileCondition(tile)) {
        return;
    }
    candidates.add(tile, distance);
}

void UseTiles::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void UseTiles::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // The limit is tested before each job, so a job may take the held tiles
    // past it by up to 9.
    const auto limit = static_cast<std::size_t>(std::max(maxTaskQueueSize, 0));
    while (!candidates.empty() && candidates.getHeld().size() < limit) {
        createTask();
    }
}

void UseTiles::createTask() {
    if (candidates.empty()) {
        return;
    }
    // A copy, so that the predicate keeps its reference point while take removes candidates. The
    // first tile is at distance 0 from itself and so qualifies for any positive JOB_RADIUS; the
    // loop in createTasks relies on each job using up at least one candidate.
    const HexCoord first = candidates.nearest();
    const std::vector<HexCoord> taken = candidates.take(
        MAX_CANDIDATES_PER_JOB, [&first](const HexCoord& tile) { return targetDistance(tile, first) < JOB_RADIUS; });

    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    // The pick goes in ahead of the uses that need the ability. Three tiles thus give four
    // subtasks with an ability and three without.
    if (abilityTypeId != 0) {
        addWatchedSubtask(world, *job,
                          std::make_unique<HexPickItemWithAbilityTask>(taskClass, cityId, abilityTypeId, world));
    }
    for (const HexCoord& tile : taken) {
        std::unique_ptr<HexTask> use;
        if (abilityTypeId != 0) {
            use = std::make_unique<HexUseAbilityTypeOnTerrainTask>(taskClass, cityId, abilityTypeId, tile, world);
        } else {
            use = std::make_unique<HexUseTileTask>(taskClass, cityId, tile, world);
        }
        addWatchedSubtask(world, *job, std::move(use));
        candidates.hold(tile);
    }

    // Published last, so the pool receives a job that already lists all its subtasks.
    publishTask(world, cityTaskManager, std::move(job));
}

void UseTiles::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    // The job itself and its pick subtask are watched too, but match neither type: they release no
    // tile and merely lose their watch. The type tests also guard the casts.
    if (task->getTaskType() == HexTask::USE_TILE) {
        candidates.release(static_cast<HexUseTileTask*>(task)->targetPos);
    } else if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_TERRAIN) {
        candidates.release(static_cast<HexUseAbilityTypeOnTerrainTask*>(task)->targetPos);
    }
    unsubscribeFromTask(taskId);
}
