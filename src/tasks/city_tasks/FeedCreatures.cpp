/*
 * Feeds hungry creatures near the city from its stock. Crawler reports fill a queue; each pass
 * pops creatures, checks them and makes a job that picks food and drops it beside the creature. A
 * fed creature is held while its job is open, and the number held is what the queue limit is
 * compared with. When the job ends, the creature is released and a cooldown starts, which the
 * check of later passes respects.
 */
#include "tasks/city_tasks/FeedCreatures.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>

FeedCreatures::FeedCreatures(FeedTargets targets, uint64_t creatureListId, uint64_t itemListId, int32_t foodAmount,
                             uint64_t taskClass, int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId,
                             HexCityTaskManager* cityTaskManager)
    : targets(targets), itemListId(itemListId), foodAmount(foodAmount), taskClass(taskClass),
      maxTaskQueueSize(maxTaskQueueSize), world(world), cityId(cityId), cityTaskManager(cityTaskManager) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    stockManager = city->getStockManager();
    watchCrawledCreatures(
        world, cityId, creatureListId,
        [this](uint64_t creatureId, int32_t distance) { processCrawlerCreature(creatureId, distance); });
    startPasses(PASS_PERIOD);
}

void FeedCreatures::processCrawlerCreature(uint64_t creatureId, int32_t distance) {
    // Whether the creature is one to feed is decided when it is popped.
    if (candidates.isKnownOrHeld(creatureId)) {
        return;
    }
    candidates.push(creatureId, distance);
}

void FeedCreatures::processTickUpdateEvent(HexEvent* /*event*/) {
    const uint32_t tick = TickHandler::getInstance()->getTick();
    // Housekeeping that keeps the map small; isValidTarget compares the ticks itself. Both agree
    // on the boundary: a pause until tick 5000 still blocks at 4999 and is over at 5000.
    std::erase_if(feedingCooldowns, [tick](const auto& entry) { return entry.second <= tick; });
    createTasks();
}

void FeedCreatures::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // Each job made holds one creature, so the held count grows towards the limit within this
    // loop. Every round also pops one candidate, so the loop ends even when none is valid. The
    // signed cast makes a limit of zero or less admit no job.
    while (!candidates.empty() && static_cast<int64_t>(candidates.getHeld().size()) < maxTaskQueueSize) {
        const uint64_t creatureId = candidates.pop();
        // A creature not to be fed now is dropped until it is reported again.
        if (isValidTarget(world->getCreature(creatureId)) && !createTask(creatureId)) {
            return; // no food: the others would find none either
        }
    }
}

bool FeedCreatures::isValidTarget(const HexCreature* creature) const {
    constexpr HexCreature::PropertyType EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return false;
    }
    const uint64_t home = world->getCityInhabitantTracker()->getCreatureCity(creature->getId());
    // City 0 means no home, so when citizens are not the target, only homeless creatures qualify
    // and inhabitants of other cities are refused.
    if (home != (targets == CITIZENS ? cityId : 0)) {
        return false;
    }
    if (const auto pause = feedingCooldowns.find(creature->getId());
        pause != feedingCooldowns.end() && TickHandler::getInstance()->getTick() < pause->second) {
        return false;
    }
    // In 64 bits: a huge maximum cannot wrap into a false "starving".
    const int64_t current = creature->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE);
    const int64_t maximum = creature->getProperty(HexCreature::MAX_NUTRITION, EFFECTIVE);
    // Multiplying both sides avoids the rounding of an integer division. If HUNGER_PERCENT were 50
    // and the maximum 30, a value of 15 would pass (1500 <= 1500) and 16 would not (1600). Zero
    // out of a maximum of zero counts as hungry.
    return current * 100 <= maximum * HUNGER_PERCENT;
}

// Returns items of one food type only: the first type in the list with unclaimed stock wins, even
// if it holds less than the wanted amount. Types are not mixed to fill the gap.
std::pair<std::vector<uint64_t>, uint32_t> FeedCreatures::findFoodInStock() {
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    const auto unclaimed = [claims, this](uint64_t itemId) { return claims->getItemClaim(itemId, cityId) == 0; };
    // Clamped before the cast, since a negative amount would turn into a huge unsigned number.
    const auto wanted = static_cast<uint32_t>(std::max(foodAmount, 0));
    for (uint64_t foodType : HexItemListLibrary::getInstance()->getItemList(itemListId)) {
        if (stockManager->getCurrentStock(foodType) <= 0) {
            continue;
        }
        auto found = stockManager->getItemsInStock(foodType, wanted, unclaimed);
        if (found.second > 0) {
            return found;
        }
    }
    return {{}, 0};
}

// Looks at the neighbouring columns on the creature's own level first, then one level up, then one
// down: for a creature at z 5, the levels 5, 6 and 4. The creature's own position is the fallback
// when no neighbour is walkable, free and without creatures.
HexCoord FeedCreatures::findDropPos(const HexCreature* creature) const {
    const HexCoord pos = creature->getPos();
    HexTerrain* terrain = world->getTerrain();
    for (int32_t offset : {0, 1, -1}) {
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            const HexCoord2d column = HexCoord2d(pos) + HexCoord2d::HexCoord2dFromDirection(direction);
            const HexCoord cell(column.q, column.r, pos.z + offset);
            if (!terrain->isTileWalkable(cell)) {
                continue;
            }
            const HexTile tile = terrain->getTile(cell);
            if (tile.isFree() && tile.getCreatures().empty()) {
                return cell;
            }
        }
    }
    return pos;
}

bool FeedCreatures::createTask(uint64_t creatureId) {
    const auto [food, total] = findFoodInStock();
    // Leaving before anything is built means a lack of food leaves no job and no held creature
    // behind.
    if (total == 0) {
        return false;
    }
    const HexCoord dropPos = findDropPos(world->getCreature(creatureId));
    // Not independent: a failed pick or drop ends the whole feeding.
    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    // Never more than was found. For a food amount of 10 and stacks of 4 and 8, the loop picks 4,
    // then 6, and stops at zero remaining.
    int64_t remaining = std::min<int64_t>(std::max(foodAmount, 0), total);
    std::vector<std::unique_ptr<HexTask>> drops;
    for (uint64_t itemId : food) {
        if (remaining <= 0) {
            break;
        }
        const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
        const auto amount = static_cast<int32_t>(std::min<int64_t>(remaining, stack));
        addSubtask(world, *job, std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, amount, world));
        // Drops are set aside so that all picks enter the job first; the citizen gathers the whole
        // meal before going to the creature.
        drops.push_back(std::make_unique<HexDropItemsTask>(taskClass, cityId, itemId, amount, dropPos, world));
        remaining -= amount;
    }
    for (std::unique_ptr<HexTask>& drop : drops) {
        addSubtask(world, *job, std::move(drop));
    }

    const uint64_t jobId = publishTask(world, cityTaskManager, std::move(job));
    // The job id is the only link back to the creature, as neither the picks nor the drops name
    // it.
    fedCreatures[jobId] = creatureId;
    candidates.hold(creatureId);
    return true;
}

void FeedCreatures::validateFinishedTask(uint64_t taskId) {
    // Only ids of whole jobs are in the map, so a subtask falls through to the unsubscription. The
    // result of the job is not looked at: the pause starts after a failed feeding too.
    if (const auto fed = fedCreatures.find(taskId); fed != fedCreatures.end()) {
        candidates.release(fed->second);
        feedingCooldowns[fed->second] = TickHandler::getInstance()->getTick() + FEEDING_PAUSE;
        // Erased last, because the lines above still read the creature id through this iterator.
        fedCreatures.erase(fed);
    }
    unsubscribeFromTask(taskId);
}
