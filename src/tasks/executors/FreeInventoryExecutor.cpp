/*
 * Plans how a creature sheds load, without moving anything itself. The start works out the
 * surplus, picks carried items to cover it and queues one stock task for each. Completion is
 * reported even if nothing had to go, the task was not found, or the items were too light to cover
 * the surplus.
 */
#include "tasks/executors/FreeInventoryExecutor.h"

#include "HexWorld.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <memory>
#include <set>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

void FreeInventoryExecutor::start() {
    if (const auto* task = dynamic_cast<const HexFreeInventoryTask*>(world->getTaskManager()->getTask(taskId))) {
        const HexCreature* creature = world->getCreature(creatureId);
        // The surplus is what would exceed the maximum: 30 to free with 80 blocked and a maximum
        // of 100 gives 10. Zero or less means the room is already there.
        const int32_t surplus = task->staminaToFree + creature->getProperty(HexCreature::BLOCKED_STAMINA, EFFECTIVE) -
                                creature->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE);
        if (surplus > 0) {
            freeStamina(surplus);
        }
    }
    resultCallback(taskId, TASK_COMPLETED);
}

// Loose items go first, containers only when they are not enough. An item
// chosen in the first pass is not chosen again: a second stock task for it
// would be refused its claim and its weight would count twice.
void FreeInventoryExecutor::freeStamina(int32_t surplus) {
    const HexCreature* creature = world->getCreature(creatureId);
    const auto inventoryId = static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    const HexContainer* inventory = world->getContainerManager()->getContainer(inventoryId);
    std::set<uint64_t> chosen;
    // The second pass walks the same slots again and skips what the first chose. With a surplus of
    // 10 and loose items weighing 6 and 5, it falls to 4 and then to -1, and no container is
    // touched.
    for (const bool containersToo : {false, true}) {
        for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
            const uint64_t itemId = inventory->getItemOnSlot(slot);
            if (itemId != 0 && !chosen.contains(itemId)) {
                const HexItem* item = world->getItem(itemId);
                if (containersToo || item->getContainerId() == 0) {
                    chosen.insert(itemId);
                    createStockTask(itemId, item->getProperty(HexItem::CURRENT_STACK_SIZE));
                    surplus -= item->getProperty(HexItem::WEIGHT);
                }
            }
            if (surplus <= 0) return;
        }
    }
}

// The task manager takes ownership and returns the id, so it must come first; the creature's queue
// receives only that id. The city is 0 when the world has no inhabitant tracker.
void FreeInventoryExecutor::createStockTask(uint64_t itemId, int32_t amount) {
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    const uint64_t city = inhabitants != nullptr ? inhabitants->getCreatureCity(creatureId) : 0;
    const uint64_t id =
        world->getTaskManager()->addTask(std::make_unique<HexStockItemTask>(0, city, itemId, amount, world));
    world->getCreatureTaskDirector()->getCreatureTaskManager(creatureId)->addTask(id);
}
