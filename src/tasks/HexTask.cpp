/*
 * Gives each task its identity, the default answers that task kinds may override, and the shared
 * steps for reserving an item. A reservation starts under the task's own id and moves when another
 * claim id takes the task over.
 */
#include "tasks/HexTask.h"

#include "HexIdMaker.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "tasks/HexTaskItemClaimManager.h"

#include <array>

// Members initialise in declaration order, so id must stay declared before claimId, which copies
// it.
HexTask::HexTask(TaskType taskType, uint64_t taskClass, uint64_t cityId, HexWorld* world)
    : id(HexIdMaker::getInstance()->getUniqueId()), claimId(id), taskType(taskType), taskClass(taskClass),
      cityId(cityId), world(world) {}

HexTask::~HexTask() = default;

void HexTask::overrideClaims(uint64_t newClaimId) { claimId = newClaimId; }

void HexTask::claimItem(uint64_t itemId) {
    if (HexTaskItemClaimManager* claims = world->getTaskItemClaimManager()) {
        claims->claimItem(itemId, cityId, id);
    }
}

// The reservation made at creation is released only when the task's own id
// holds it; the new claim id then takes the item.
void HexTask::moveItemClaim(uint64_t itemId, uint64_t newClaimId) {
    // The qualified call skips virtual dispatch: a kind whose overrideClaims calls moveItemClaim
    // would otherwise recurse without end. The new id is recorded even when there is no claim
    // manager.
    HexTask::overrideClaims(newClaimId);
    HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    if (claims == nullptr) {
        return;
    }
    claims->clearItemClaim(itemId, cityId, id);
    claims->claimItem(itemId, cityId, newClaimId);
}

std::optional<HexCoord> HexTask::getTaskPos() const { return std::nullopt; }

std::string HexTask::getDescription() const { return "HexTask"; }

std::string HexTask::taskTypeToString(uint32_t taskType) {
    // The position is the enum value, so the order must follow TaskType: 14 gives FREE_INVENTORY,
    // and 15 already fails the bounds check below.
    static constexpr std::array<const char*, 15> NAMES = {
        "NO_TASK",
        "MULTI_TASK",
        "PICK_ITEM",
        "DROP_ITEM",
        "STOCK_ITEM",
        "USE_ITEM",
        "USE_ITEM_ON_TERRAIN",
        "PICK_ITEM_WITH_ABILITY",
        "USE_ABILITY_TYPE_ON_TERRAIN",
        "USE_ABILITY_TYPE_ON_ITEM",
        "USE_ABILITY_TYPE_ON_CREATURE",
        "USE_TILE",
        "KILL_CREATURES",
        "CRAFT_ITEM",
        "FREE_INVENTORY",
    };
    return taskType < NAMES.size() ? NAMES[taskType] : "UNKNOWN_TASK";
}

std::string HexTask::taskClassToString(uint64_t taskClass) {
    std::string text = HexStringLibrary::getInstance()->getString(taskClass);
    return text.empty() ? "UNKNOWN_TASK" : text;
}
