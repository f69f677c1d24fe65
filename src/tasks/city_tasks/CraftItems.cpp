/*
 * Keeps a city supplied with jobs that craft one recipe, up to a limit of open jobs. Periodic
 * passes and stock changes both lead to an attempt, which builds a job only when unclaimed stock
 * covers every ingredient. A job is a multi task that frees inventory space, picks the ingredients
 * and then crafts, at a station unless the recipe is crafted by hand. Stations come from the item
 * crawler and are used up by an allowance, while the count of open jobs rises on publishing and
 * falls when the multi task finishes.
 */
#include "tasks/city_tasks/CraftItems.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

// The recipe has to be settled first, since both the ingredient subscriptions and the search for
// station types read it.
CraftItems::CraftItems(uint64_t itemTypeId, uint64_t craftId, bool selfCraft, uint64_t taskClass,
                       int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId,
                       HexCityTaskManager* cityTaskManager)
    : taskClass(taskClass), maxTaskQueueSize(maxTaskQueueSize), world(world), cityId(cityId),
      cityTaskManager(cityTaskManager), itemTypeId(itemTypeId), craftId(craftId), selfCraft(selfCraft) {
    HexCity* city = world->getCityManager()->getCity(cityId);
    stockManager = city->getStockManager();
    // The parameter hides the member of the same name, so the member is reached through this;
    // below, the plain name would still be 0 after a look-up.
    if (this->craftId == 0) {
        this->craftId = findCraftId(itemTypeId);
    }
    for (const auto& ingredient : HexCraftingLibrary::getInstance()->getCraftingDef(this->craftId).inputs) {
        // Filtered on the type alone: a change in any city's stock prompts an
        // attempt, which then looks at this city's stock only.
        stockSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
            HexEvent::CITY_STOCK_UPDATE_EVENT, HexEvent::ITEM_TYPE_ID, ingredient.item_type_id,
            [this](HexEvent* event) { processStockUpdateEvent(event); }, subscriptionLabel()));
    }
    if (!selfCraft) {
        findAllCraftingItems();
        std::vector<uint64_t> stationTypes;
        for (const auto& [stationType, abilityType] : craftingItemTypes) {
            stationTypes.push_back(stationType);
        }
        const uint64_t stationList = HexItemListLibrary::getInstance()->addItemList(stationTypes);
        watchCrawledItems(world, cityId, stationList,
                          [this](uint64_t itemId, int32_t /*distance*/) { processCrawlerItem(itemId); });
    }
    startPasses(PASS_PERIOD);
}

CraftItems::~CraftItems() = default;

// Returns the first recipe, in the library's order, that has the item among its outputs, even as a
// by-product; 0 when none makes it.
uint64_t CraftItems::findCraftId(uint64_t itemTypeId) {
    for (const auto& [recipeId, recipe] : HexCraftingLibrary::getInstance()->getAllCraftings()) {
        for (const auto& product : recipe.outputs) {
            if (product.item_type_id == itemTypeId) {
                return recipeId;
            }
        }
    }
    return 0;
}

// Goes from the recipe to the crafting lists that contain it, from those to the abilities that
// offer them, and from those to the item types that carry such an ability.
void CraftItems::findAllCraftingItems() {
    HexCraftingListLibrary* craftingLists = HexCraftingListLibrary::getInstance();
    std::set<uint64_t> listsWithRecipe;
    for (const auto& [listId, recipes] : craftingLists->getAllCraftingLists()) {
        if (std::find(recipes.begin(), recipes.end(), craftId) != recipes.end()) {
            listsWithRecipe.insert(listId);
        }
    }
    // The map is walked in ascending ability type, so a station type that
    // several abilities reach ends with the highest.
    HexItemLibrary* items = HexItemLibrary::getInstance();
    for (const auto& [abilityType, listName] : HexAbilityLibrary::getInstance()->getAbilityToCraftListMap()) {
        if (!listsWithRecipe.contains(craftingLists->getCraftingListId(listName))) {
            continue;
        }
        for (uint64_t stationType : items->getItemsWithAbilityType(abilityType)) {
            craftingItemTypes[stationType] = abilityType;
        }
    }
}

void CraftItems::processCrawlerItem(uint64_t itemId) {
    // A station inside a container (carried, or packed in a chest) cannot be worked at.
    if (world->getItem(itemId)->getLocationType() == HexItem::ON_TERRAIN) {
        // Assigning instead of adding means that a station reported again returns to the full
        // allowance, including one that had been used up and erased.
        craftingStations[itemId] = STATION_ALLOWANCE;
    }
}

void CraftItems::processStockUpdateEvent(HexEvent* /*event*/) { createTasks(); }

void CraftItems::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

// Adds at most one job per call, so the queue fills over several passes or stock events: with a
// limit of 3 and none open, it takes three successful attempts.
void CraftItems::createTasks() {
    if (!checkConditions()) {
        return;
    }
    if (openTaskCount < maxTaskQueueSize) {
        createTask();
    }
}

// All ingredients are checked before any task object is made, so an attempt that falls short
// leaves nothing behind.
void CraftItems::createTask() {
    if (craftingStations.empty() && !selfCraft) {
        return;
    }
    const HexCraftingLibrary::CraftingDef& recipe = HexCraftingLibrary::getInstance()->getCraftingDef(craftId);
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    const auto unclaimed = [claims, this](uint64_t itemId) { return claims->getItemClaim(itemId, cityId) == 0; };
    // Ingredient type -> the stock items found for it, and the units wanted.
    std::map<uint64_t, std::vector<uint64_t>> ingredientItems;
    std::map<uint64_t, int32_t> wanted;
    int64_t weight = 0;
    for (const auto& ingredient : recipe.inputs) {
        // A negative count is treated as 0 before the conversion, which would otherwise turn it
        // into a huge unsigned amount.
        const uint32_t amount = static_cast<uint32_t>(std::max(ingredient.count, 0));
        auto [found, units] = stockManager->getItemsInStock(ingredient.item_type_id, amount, unclaimed);
        if (units < amount) {
            return;
        }
        std::vector<uint64_t>& list = ingredientItems[ingredient.item_type_id];
        list.insert(list.end(), found.begin(), found.end());
        wanted[ingredient.item_type_id] = ingredient.count;
        // Summed in 64 bits from units times unit weight: 3 units weighing 40 and 2 weighing 10
        // give 140, the load the creature needs room for.
        weight += int64_t{ingredient.count} *
                  HexItemLibrary::getInstance()->getItemTypeProperties(ingredient.item_type_id)[HexItem::WEIGHT];
    }

    auto job = std::make_unique<HexMultiTask>(taskClass, cityId, world, false);
    // Placed ahead of the picks so that the space exists before the ingredients are taken up.
    addWatchedSubtask(
        world, *job, std::make_unique<HexFreeInventoryTask>(taskClass, cityId, static_cast<int32_t>(weight), world));

    uint64_t lastPicked = 0;
    for (const auto& [type, itemIds] : ingredientItems) {
        int32_t stillWanted = wanted[type];
        for (uint64_t itemId : itemIds) {
            const HexItem* item = world->getItem(itemId);
            // Spreads the wanted units over the stacks found: for 10 units and stacks of 6 and 7,
            // the picks take 6 and 4.
            const int32_t amount = std::min(item->getProperty(HexItem::CURRENT_STACK_SIZE), stillWanted);
            stillWanted -= amount;
            auto pick = std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, amount, world);
            // Holds the total for the ingredient, 10 in that case, and not this pick's share.
            pick->wantedCount = wanted[type];
            pick->wantedItemTypeId = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
            addWatchedSubtask(world, *job, std::move(pick));
            lastPicked = itemId;
        }
    }

    uint64_t stationId = 0;
    uint64_t craftAbilityId = 0;
    if (!selfCraft) {
        // Needs at least one station, which the check at the top ensures when the recipe is not
        // crafted by hand. The random bounds are inclusive, hence the size minus 1.
        const auto randomStation = [this] {
            auto it = craftingStations.begin();
            std::advance(it, HexRandom::getUniformInt(0, static_cast<int32_t>(craftingStations.size()) - 1));
            return it->first;
        };
        // The last pick comes directly before the crafting, so the distance to a station is
        // measured from there.
        const auto [pickedOnTile, pickedTile] =
            HexItemReachabilityCalculator::getItemTile(world, world->getItem(lastPicked));
        bool chosen = false;
        if (pickedOnTile) {
            int32_t best = 0;
            // Compares a few random stations and not all of them, which limits the cost and
            // spreads the work. The same station may be drawn twice.
            for (int32_t draw = 0; draw < STATION_DRAWS; ++draw) {
                const uint64_t candidate = randomStation();
                const auto [onTile, tile] =
                    HexItemReachabilityCalculator::getItemTile(world, world->getItem(candidate));
                if (!onTile) {
                    continue;
                }
                const int32_t distance = targetDistance(tile, pickedTile);
                if (!chosen || distance < best) {
                    stationId = candidate;
                    best = distance;
                    chosen = true;
                }
            }
        }
        // With no tile for the last pick, or none for any station drawn, distance cannot decide
        // and a random station is taken.
        if (!chosen) {
            stationId = randomStation();
        }
        const HexItem* station = world->getItem(stationId);
        const auto stationAbility =
            craftingItemTypes.find(static_cast<uint64_t>(station->getProperty(HexItem::TYPE)));
        if (stationAbility != craftingItemTypes.end()) {
            for (uint64_t abilityId : station->getAbilities()) {
                // The map holds an ability type, while the craft task needs the id of this
                // station's own ability. The id stays 0 when the station has no ability of that
                // type.
                if (world->getAbility(abilityId)->getTypeId() == stationAbility->second) {
                    craftAbilityId = abilityId;
                    break;
                }
            }
        }
        // Each job uses one unit of the allowance. A station at 2 drops to 1 and stays; at 1 it
        // drops to 0 and is erased until the crawler reports it again.
        if (--craftingStations[stationId] < 1) {
            craftingStations.erase(stationId);
        }
    }
    // Comes last because it uses what the picks gathered. For crafting by hand, the station and
    // ability ids are both 0.
    addWatchedSubtask(
        world, *job, std::make_unique<HexCraftTask>(taskClass, cityId, stationId, craftAbilityId, craftId, world));

    publishTask(world, cityTaskManager, std::move(job));
    ++openTaskCount;
}

// Only the multi task lowers the count, because a job raised it once however many subtasks it has.
// The type can be read only while the task is still held; after erasure the look-up would give the
// placeholder and the count would stay too high.
void CraftItems::validateFinishedTask(uint64_t taskId) {
    if (world->getTaskManager()->getTask(taskId)->getTaskType() == HexTask::MULTI_TASK) {
        --openTaskCount;
    }
    unsubscribeFromTask(taskId);
}
