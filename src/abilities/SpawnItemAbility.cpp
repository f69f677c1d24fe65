/*
 * Places items of one type on a pattern of cells around a target, either at once or when a
 * projectile arrives. getSpawnPositions turns the pattern into cells and serves both the check and
 * the spawning, so both follow the same rules. Each cell is tested again just before its item is
 * made, because the terrain may have changed since the check. Arrivals in flight are kept as pairs
 * of tick and subscription handle.
 */
#include "abilities/SpawnItemAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityArea.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemCreatorManager.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <cstdlib>
#include <string>

SpawnItemAbility::SpawnItemAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t itemType, int32_t maxRange,
                                   uint64_t projectileEffectId, std::vector<HexCoord2d> offsets)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), itemType(itemType), maxRange(maxRange),
      projectileEffectId(projectileEffectId), offsets(std::move(offsets)) {}

SpawnItemAbility::~SpawnItemAbility() = default;

std::vector<HexCoord> SpawnItemAbility::getSpawnPositions(const HexCoord& target) const {
    std::vector<HexCoord> cells;
    HexTerrain* terrain = getWorld()->getTerrain();
    for (const HexCoord2d& offset : offsets) {
        // The target cell is taken as it is, without a search for walkable ground; whether an item
        // fits there is left to isPosFreeForItem.
        if (offset == HexCoord2d(0, 0)) {
            cells.push_back(target);
            continue;
        }
        const HexCoord2d column(target.q + offset.q, target.r + offset.r);
        const int h = terrain->findFirstWalkableHeightBelow(column, target.z + 1);
        // Keeps the pattern near the target's height: for a target at height 5, a result of 4 is
        // accepted and 3 is left out. The test for h >= 0 matters at target height 0, where the
        // lower limit is -1 and a negative result would pass.
        if (h >= 0 && h >= target.z - 1) {
            cells.push_back(HexCoord(column.q, column.r, h));
        }
    }
    return cells;
}

HexAbility::ExecuteCheckResult SpawnItemAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                    HexFace::Face, uint64_t) {
    const HexCoord from = getWorld()->getCreature(executorId)->getPos();
    // The distance is the larger of the column distance and the height difference, not their sum.
    // A target 1 column away and 3 higher counts as 3, which is too far for a range of 1.
    if (std::max(from.getDistance2d(targetPos), std::abs(from.z - targetPos.z)) > maxRange) {
        return CANNOT_REACH;
    }
    HexItemMovementHandler* mover = getWorld()->getItemMovementHandler();
    // One free cell is enough to allow the use. Blocked cells are skipped later by spawnItem, so a
    // pattern of three cells with one blocked gives two items.
    for (const HexCoord& cell : getSpawnPositions(targetPos)) {
        if (mover->isPosFreeForItem(itemType, cell)) {
            return CAN_EXECUTE;
        }
    }
    return INVALID_TARGET_TILE;
}

void SpawnItemAbility::spawnItem(const HexCoord& cell, int32_t orientation, uint64_t creatorId) {
    HexWorld* world = getWorld();
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    if (!mover->isPosFreeForItem(itemType, cell)) {
        return;
    }
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(world, itemType, true);
    item->setProperty(HexItem::ORIENTATION, orientation);
    // The id is read before the move, since item is null afterwards. The world has to own the item
    // before the calls below, which refer to it by id alone.
    const uint64_t itemId = item->getId();
    world->addItem(std::move(item));
    world->getItemCreatorManager()->setCreator(itemId, creatorId);
    mover->addItemToPos(itemId, cell);
}

void SpawnItemAbility::spawnItems(HexCoord target, int32_t orientation, uint64_t creatorId) {
    for (const HexCoord& cell : getSpawnPositions(target)) {
        spawnItem(cell, orientation, creatorId);
    }
}

void SpawnItemAbility::execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face, uint64_t) {
    const HexCreature* user = getWorld()->getCreature(executorId);
    // Read at the use, so items that arrive by projectile face the way the user did at launch,
    // even if the user has turned since.
    const int32_t orientation = user->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES);
    if (projectileEffectId == 0) {
        spawnItems(targetPos, orientation, executorId);
        return;
    }
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A launch at tick 200 with a flight time of 15 arrives at 215. The visual effect and the
    // spawning use this same tick, so the items appear as the projectile lands.
    const uint32_t arrival =
        now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, user->getPos(), targetPos));
    EventHandler::addEvent(
        HexEvent::makeVisualEffectProjectileEvent(user->getPos(), targetPos, now, arrival, projectileEffectId));
    // Drops the handles of arrivals that are over. At tick 300 an entry for 290 goes, while 300
    // stays because its callback may still be due in this tick. Unlike a single stored handle, the
    // list lets several projectiles be in flight without a new use cancelling an earlier one.
    std::erase_if(pendingArrivals, [now](const auto& pending) { return pending.first < now; });
    // The cells are worked out again at arrival, on the terrain of that moment.
    pendingArrivals.emplace_back(
        arrival, EventHandler::subscribeToTickEvent(
                     arrival,
                     [this, targetPos, orientation, executorId](HexEvent*) {
                         // Works from copies taken at launch, so the user is not looked up again
                         // and may be gone by then.
                         spawnItems(targetPos, orientation, executorId);
                     },
                     subscriptionLabel()));
}

void SpawnItemAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_GROUND;
    common.delayGroup = ALL_GROUPS;
    common.cooldown = 0;
    common.usableFromInventory = true;
    std::string itemName;
    // Start values for a definition that leaves the keys out: a range of 1 and no projectile,
    // which means the items appear at once.
    int32_t maxRange = 1;
    uint64_t projectileEffectId = 0;
    std::vector<HexCoord2d> offsets;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["ITEM"] = [&itemName](const std::string& value) { itemName = HexFileLoader::trim(value); };
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    // Each TILE line adds one offset, and their order is the order in which the cells are filled.
    handlers["TILE"] = [&offsets](const std::string& value) {
        offsets.push_back(AbilityArea::readTileOffset(value));
    };
    HexAbilityLibrary::readProperties(entries, handlers);
    // Without a TILE line the pattern would be empty and no use could pass the check, so the
    // target cell itself becomes the pattern.
    if (offsets.empty()) {
        offsets.emplace_back(0, 0);
    }

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Items load after the abilities: the name is looked up per instance.
        const uint64_t itemType = HexItemLibrary::getInstance()->getItemId(itemName);
        return makeKind<SpawnItemAbility>(common, world, typeId, instanceId, itemType, maxRange, projectileEffectId,
                                          offsets);
    });
}
