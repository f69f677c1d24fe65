/*
 * Brings the user's most distant slave to a free cell beside the user after a delay. The check and
 * the execution both run the same two searches, one for the minion and one for the cell, and share
 * no stored result. Execution starts the two effects and books teleportMinion for the tick when
 * the longer one ends. Since the world can change in between, teleportMinion tests the bond
 * between master and minion again before it moves anything.
 */
#include "abilities/SummonMinionAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <cstdlib>
#include <string>

SummonMinionAbility::SummonMinionAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         uint64_t teleportOutEffectId, uint64_t teleportInEffectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId),
      teleportOutEffectId(teleportOutEffectId), teleportInEffectId(teleportInEffectId) {}

SummonMinionAbility::~SummonMinionAbility() = default;

uint64_t SummonMinionAbility::findFurthestMinion(uint64_t masterId) const {
    HexWorld* world = getWorld();
    // Without a world or a master manager the answer is 0, the same as for a user without slaves,
    // so callers need one test only.
    HexCreatureMasterManager* masters = world != nullptr ? world->getControlCreatureManager() : nullptr;
    if (masters == nullptr) {
        return 0;
    }
    const HexCoord centre = world->getCreature(masterId)->getPos();
    uint64_t furthest = 0;
    // Starts below every possible distance, so a slave at distance 0 is still chosen over none.
    int32_t greatest = -1;
    for (uint64_t slaveId : masters->getSlaves(masterId)) {
        const HexCoord pos = world->getCreature(slaveId)->getPos();
        // Levels count as much as columns: a slave 3 columns away and 2 levels up has distance 5
        // and beats one 4 columns away on the same level.
        const int32_t distance = pos.getDistance2d(centre) + std::abs(pos.z - centre.z);
        // The strict comparison keeps the first of equals: distances 5, 3, 5 give the first slave.
        if (distance > greatest) {
            greatest = distance;
            furthest = slaveId;
        }
    }
    return furthest;
}

std::pair<bool, HexCoord> SummonMinionAbility::findSummonPos(const HexCoord& centre) const {
    HexTerrain* terrain = getWorld() != nullptr ? getWorld()->getTerrain() : nullptr;
    if (terrain == nullptr) {
        return {false, centre};
    }
    // Height is the outer loop, so all six neighbours on the centre's own level are tried before a
    // level change. For a centre at z 4 the order is z 4, 5, 3, at most 18 cells in all.
    for (int32_t height : {0, 1, -1}) {
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
            const HexCoord cell(centre.q + step.q, centre.r + step.r, centre.z + height);
            if (terrain->getTile(cell).isFree() && terrain->isTileWalkable(cell)) {
                return {true, cell};
            }
        }
    }
    return {false, centre};
}

int SummonMinionAbility::getEffectDuration() const {
    // The class prefix is needed: the method without parameters declared in this class hides the
    // inherited one that takes an effect id. Durations of 8 and 12 ticks give 12.
    return std::max(HexAbility::getEffectDuration(teleportOutEffectId),
                    HexAbility::getEffectDuration(teleportInEffectId));
}

void SummonMinionAbility::teleportMinion(uint64_t masterId, uint64_t minionId, const HexCoord& pos) {
    HexWorld* world = getWorld();
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    // The minion may have been released, taken over or removed while the effects played; in each
    // case the teleport is dropped without a message.
    if (masters == nullptr || masters->getMaster(minionId) != masterId || !world->isCreature(minionId)) {
        return;
    }
    // The running move is cancelled before the position is set, so that a step begun at the old
    // place does not carry on after the jump.
    if (HexCreatureMovementHandler* movement = world->getCreatureMovementHandler(); movement != nullptr) {
        movement->cancelCreatureMove(minionId);
    }
    world->getCreature(minionId)->setPos(pos);
}

HexAbility::ExecuteCheckResult SummonMinionAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                       HexFace::Face, uint64_t) {
    // The minion is looked for first, so a user with neither a slave nor a free cell gets
    // INVALID_TARGET.
    if (findFurthestMinion(executorId) == 0) {
        return INVALID_TARGET;
    }
    if (!findSummonPos(getWorld()->getCreature(executorId)->getPos()).first) {
        return INVALID_TARGET_TILE;
    }
    return CAN_EXECUTE;
}

void SummonMinionAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // Searches anew instead of relying on the earlier check, and gives up quietly if either search
    // now fails.
    const uint64_t minionId = findFurthestMinion(executorId);
    if (minionId == 0) {
        return;
    }
    // The position is fixed here for both the arrival effect and the later teleport, even if the
    // user walks on. The lambda below copies it by an init capture, since C++17 does not allow a
    // structured binding to be captured by name.
    const auto [found, pos] = findSummonPos(getWorld()->getCreature(executorId)->getPos());
    if (!found) {
        return;
    }
    // The first effect is tied to the minion's id, the second only to the cell, because the minion
    // is not there yet.
    triggerEffect(getWorld()->getCreature(minionId)->getPos(), minionId, teleportOutEffectId);
    triggerEffect(pos, 0, teleportInEffectId);
    // Replacing the handle cancels the arrival of an earlier use still pending.
    teleportSubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + static_cast<uint32_t>(getEffectDuration()),
        [this, executorId, minionId, pos = pos](HexEvent*) { teleportMinion(executorId, minionId, pos); },
        subscriptionLabel());
}

void SummonMinionAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    // These are starting values; the common handlers added below can overwrite them from the
    // entries.
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    uint64_t teleportOutEffectId = 0;
    uint64_t teleportInEffectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // Each effect id stays 0, meaning no effect, unless its key is present. The ids are filled in
    // during readProperties, so the registration has to follow it.
    HexAbilityLibrary::addEffectHandler(handlers, "TELEPORT_OUT_EFFECT", teleportOutEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "TELEPORT_IN_EFFECT", teleportInEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<SummonMinionAbility>(library, common, teleportOutEffectId, teleportInEffectId);
}
