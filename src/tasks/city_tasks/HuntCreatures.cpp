/*
 * Turns creatures reported by the crawler into kill jobs, and the ends of those jobs into looting
 * and harvesting work. A reported creature waits among the candidates until a pass pops it, is
 * held while its kill task is open, and is released when that task ends. The held set is what
 * limits the open hunts, so a hold without its release would take up a slot for good. The later
 * stages are driven by validateFinishedTask rather than by the passes.
 */
#include "tasks/city_tasks/HuntCreatures.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityTileTracker.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexLootLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

HuntCreatures::HuntCreatures(uint64_t creatureListId, uint64_t abilityTypeId, uint64_t taskClass, bool onlyInCity,
                             HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager)
    : abilityTypeId(abilityTypeId), taskClass(taskClass), onlyInCity(onlyInCity), world(world), cityId(cityId),
      cityTaskManager(cityTaskManager) {
    watchCrawledCreatures(
        world, cityId, creatureListId,
        [this](uint64_t creatureId, int32_t distance) { processCrawlerCreature(creatureId, distance); });
    startPasses(PASS_PERIOD);
}

// May be called again and again for the same creature; one that is waiting or held is ignored, so
// it can't be hunted twice at once.
void HuntCreatures::processCrawlerCreature(uint64_t creatureId, int32_t distance) {
    if (candidates.isKnownOrHeld(creatureId)) {
        return;
    }
    // The position is tested when the creature is reported, not when the hunt starts; one that
    // walks out of the city while waiting is still hunted.
    if (onlyInCity &&
        world->getCityTileTracker()->getTileCity(world->getCreature(creatureId)->getPos()) != cityId) {
        return;
    }
    candidates.push(creatureId, distance);
}

void HuntCreatures::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

// When the conditions fail, the candidates stay queued for a later pass. Each createTask holds one
// more creature, which is what brings the loop to its limit.
void HuntCreatures::createTasks() {
    if (!checkConditions()) {
        return;
    }
    while (!candidates.empty() && candidates.getHeld().size() < MAX_HUNTS) {
        const uint64_t creatureId = candidates.pop();
        // A candidate may have become invalid while it waited. It is dropped without using a slot:
        // with 3 held and an invalid creature first in line, the next valid one still becomes the
        // fourth.
        if (world->getCreature(creatureId)->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
            createTask(creatureId);
        }
    }
}

std::unique_ptr<HexMultiTask> HuntCreatures::makeJob() const {
    // Independent: a failed step does not end the others.
    return std::make_unique<HexMultiTask>(taskClass, cityId, world, true);
}

void HuntCreatures::publishJob(std::unique_ptr<HexMultiTask> job) {
    if (job->getAllTasks().empty()) {
        return;
    }
    publishTask(world, cityTaskManager, std::move(job));
}

void HuntCreatures::addPick(HexMultiTask& job, uint64_t itemId) {
    const int32_t stack = world->getItem(itemId)->getProperty(HexItem::CURRENT_STACK_SIZE);
    addWatchedSubtask(world, job, std::make_unique<HexPickItemTask>(taskClass, cityId, itemId, stack, world));
}

// Puts the optional tool pick before the kill. As the job is independent, the kill is still tried
// when no tool could be picked.
void HuntCreatures::createTask(uint64_t creatureId) {
    auto job = makeJob();
    if (abilityTypeId != 0) {
        addWatchedSubtask(world, *job,
                          std::make_unique<HexPickItemWithAbilityTask>(taskClass, cityId, abilityTypeId, world));
    }
    addWatchedSubtask(world, *job, std::make_unique<HexKillCreaturesTask>(taskClass, cityId, creatureId, world));
    // Held until validateFinishedTask sees the end of the kill task; the hold also keeps new
    // crawler reports of this creature out of the queue.
    candidates.hold(creatureId);
    publishJob(std::move(job));
}

// Reached through the watch put on each subtask. The kill target is released however the task
// ended, and createLootTasks then decides from the creature's state whether there is anything to
// loot.
void HuntCreatures::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::KILL_CREATURES) {
        const uint64_t target = static_cast<HexKillCreaturesTask*>(task)->targetCreatureId;
        candidates.release(target);
        createLootTasks(target);
    } else if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_ITEM) {
        const HexItem* corpse = world->getItem(static_cast<HexUseAbilityTypeOnItemTask*>(task)->itemId);
        const auto corpseType = static_cast<uint64_t>(corpse->getProperty(HexItem::TYPE));
        // The loot tables come from the corpse's item type, so only products that such a corpse
        // can yield are looked for on its tile.
        createPickHarvestTasks(corpse->getPosTerrain(), HexItemLibrary::getInstance()->getItemLoots(corpseType));
    }
    unsubscribeFromTask(taskId);
}

void HuntCreatures::createLootTasks(uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    // A creature the world no longer holds is the placeholder (not valid, not
    // alive, id 201): its place and corpse type are nobody's, so nothing is looted.
    if (creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 0 ||
        creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    const auto corpseType =
        static_cast<uint64_t>(creature->getProperty(HexCreature::CORPSE, HexCreature::EFFECTIVE_PROPERTIES));
    processTargetLoot(creature->getPos(), corpseType);
}

// Matches by item type alone, so another corpse of the same type on this tile is looted as well. A
// corpse with container size 0 has no contents to pick but is still harvested.
void HuntCreatures::processTargetLoot(const HexCoord& pos, uint64_t corpseTypeId) {
    // A copy: making tasks must not be disturbed by the tile's list changing.
    const HexColumn::ItemList items = world->getTerrain()->getTile(pos).getItems();
    for (uint64_t itemId : items) {
        const HexItem* item = world->getItem(itemId);
        if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) != corpseTypeId) {
            continue;
        }
        if (item->getProperty(HexItem::CONTAINER_SIZE) != 0) {
            processContainerLoot(item->getContainerId());
        }
        processHarvestCorpse(itemId);
    }
}

void HuntCreatures::processContainerLoot(uint64_t containerId) {
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    auto job = makeJob();
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        // Item id 0 marks an empty slot. If every slot is empty the job stays empty and publishJob
        // discards it.
        if (const uint64_t itemId = container->getItemOnSlot(slot); itemId != 0) {
            addPick(*job, itemId);
        }
    }
    publishJob(std::move(job));
}

void HuntCreatures::processHarvestCorpse(uint64_t corpseItemId) {
    if (abilityTypeId == 0) {
        return;
    }
    publishTask(world, cityTaskManager,
                std::make_unique<HexUseAbilityTypeOnItemTask>(taskClass, cityId, abilityTypeId, corpseItemId, world));
}

// Compares each item on the tile with the entries of each loot table. Only the type counts, so a
// matching item that lay there before the harvest is picked up too.
void HuntCreatures::createPickHarvestTasks(const HexCoord& pos, const std::vector<uint64_t>& lootIds) {
    auto job = makeJob();
    const HexColumn::ItemList items = world->getTerrain()->getTile(pos).getItems();
    const HexLootLibrary* loots = HexLootLibrary::getInstance();
    for (uint64_t lootId : lootIds) {
        for (uint64_t itemId : items) {
            const auto itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
            for (const HexLootLibrary::ItemChanceDef& entry : loots->getLootDef(lootId)) {
                if (entry.item_type_id == itemType) {
                    addPick(*job, itemId);
                    // Leaves the entry loop only, so a table listing the same type in several
                    // entries adds the item once for that table.
                    break;
                }
            }
        }
    }
    publishJob(std::move(job));
}
