/*
 * Turns a craft task into craft request events, judging the recipe's mana before any is sent. Each
 * update decides afresh from the task: a lost station or unpayable mana fails it, a shortage that
 * regenerates books another look, and a station out of reach starts a walk whose end leads to a
 * new update. After a request the result is stored first and the rerun reports it, so the request
 * goes out before the task ends.
 */
#include "tasks/executors/CraftExecutor.h"

#include "HexWorld.h"
#include "abilities/CraftAbility.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "kinds/ManaColor.h"
#include "tasks/task_types/HexCraftTask.h"

#include <algorithm>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

// Judges the recipe colour by colour, and the worst colour decides. With cost 5, current 3,
// maximum 10, blocked 2 and regeneration 1, the room is 8 and the answer is MANA_WAIT; with 6
// blocked the room is 4 and the answer is MANA_NEVER.
CraftExecutor::ManaState CraftExecutor::getManaState(const HexCreature* creature, uint64_t craftingId) const {
    const HexCraftingLibrary::CraftingDef& recipe = HexCraftingLibrary::getInstance()->getCraftingDef(craftingId);
    ManaState state = MANA_READY;
    for (int32_t color = 0; color < MANA_COLOR_COUNT; ++color) {
        const int32_t cost = recipe.mana_costs[static_cast<size_t>(color)];
        if (cost <= 0) continue;
        const HexCreature::TickingProperties& mana =
            HexCreature::getManaTickingProperties(static_cast<ManaColor>(color));
        // Tested before room and regeneration, so a colour that is already covered passes even if
        // it does not regenerate.
        if (creature->getTickingProperty(mana.current, EFFECTIVE) >= cost) continue;
        const int32_t room =
            creature->getProperty(mana.max, EFFECTIVE) - creature->getProperty(mana.blocked, EFFECTIVE);
        if (room < cost || creature->getProperty(mana.regen, EFFECTIVE) <= 0) {
            return MANA_NEVER;
        }
        // Only noted, without leaving the loop: a later colour may still turn out to be unpayable.
        state = MANA_WAIT;
    }
    return state;
}

void CraftExecutor::updateState() {
    const HexCraftTask* task = taskToWorkOn<HexCraftTask>();
    if (task == nullptr) return;
    const HexCreature* creature = getCreature();
    const HexItem* station = world->getItem(task->stationItemId);
    const auto [onTile, tile] = HexItemReachabilityCalculator::getItemTile(world, station);
    if (task->stationItemId != 0 && (station->getProperty(HexItem::VALID) == 0 || !onTile)) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const ManaState mana = getManaState(creature, task->craftingId);
    // Decided before any walking, so the creature does not set out for a craft it can never pay.
    if (mana == MANA_NEVER) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    if (task->stationItemId != 0) {
        // Reach comes before the mana wait, so mana can regenerate during the walk.
        if (!HexItemReachabilityCalculator::isItemReachable(world, creature, task->stationItemId)) {
            walkTo(tile);
        } else if (mana == MANA_WAIT) {
            scheduleUpdate(MANA_WAIT_DELAY);
        } else {
            EventHandler::addEvent(HexEvent::makeCraftRequestEvent(creatureId, task->stationItemId,
                                                                   task->craftAbilityId, task->craftingId));
            finish(TASK_COMPLETED);
            rerun();
        }
        return;
    }
    if (mana == MANA_WAIT) {
        scheduleUpdate(MANA_WAIT_DELAY);
        return;
    }
    // No break after a match: two craft abilities that both list the recipe send two requests.
    for (const uint64_t abilityId : creature->getAbilities()) {
        HexAbility* ability = world->getAbility(abilityId);
        if (ability->getTargetType() != HexAbility::TARGET_CRAFT) continue;
        const auto* craft = dynamic_cast<const CraftAbility*>(ability);
        if (craft == nullptr) continue;
        const std::vector<uint64_t>& recipes =
            HexCraftingListLibrary::getInstance()->getCraftingList(craft->getCraftingListId());
        if (std::find(recipes.begin(), recipes.end(), task->craftingId) != recipes.end()) {
            EventHandler::addEvent(HexEvent::makeCraftRequestEvent(creatureId, 0, abilityId, task->craftingId));
        }
    }
    finish(TASK_COMPLETED);
    rerun();
}
