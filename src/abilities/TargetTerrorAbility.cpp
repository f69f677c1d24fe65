/*
 * Frightens a targeted creature in up to three stages: a projectile flight, a pre-effect, then the
 * terror itself, which is handed to terrors. execute_custom starts the chain, landProjectile
 * continues it and applyTerror ends it; a stage whose effect id is 0 is skipped within the same
 * call. schedule carries the waits between stages and keeps at most one waiting step per target in
 * pending. The target is checked again along the way because it can die during a wait.
 */
#include "abilities/TargetTerrorAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

TargetTerrorAbility::TargetTerrorAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         uint64_t effectId, uint64_t preEffectId, uint64_t projectileEffectId,
                                         uint64_t statusIconId, uint32_t duration, int32_t range)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId),
      preEffectId(preEffectId), projectileEffectId(projectileEffectId), statusIconId(statusIconId),
      duration(duration), range(range), terrors(world) {}

// The waiting steps capture this, so they are cancelled before the members they use are destroyed.
TargetTerrorAbility::~TargetTerrorAbility() { pending.clear(); }

// Asks for VALID as well as ALIVE, so an id that doesn't lead to a valid creature counts as not
// living.
bool TargetTerrorAbility::isLiving(uint64_t creatureId) const {
    const HexCreature* creature = getWorld()->getCreature(creatureId);
    return creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
           creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1;
}

HexAbility::ExecuteCheckResult TargetTerrorAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                       HexFace::Face, uint64_t targetId) {
    // Tested before the reach, so a dead creature out of range gives INVALID_TARGET_CREATURE and
    // not CANNOT_REACH. The user can't choose itself.
    if (targetId == 0 || targetId == executorId || !isLiving(targetId)) {
        return INVALID_TARGET_CREATURE;
    }
    HexWorld* world = getWorld();
    if (!HexCombatHandler::isAttackReachable(world, world->getCreature(executorId), world->getCreature(targetId),
                                             range, HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

void TargetTerrorAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // Nothing flies, so the next stage runs inside the use and no projectile event is sent.
    if (projectileEffectId == 0) {
        landProjectile(executorId, targetId);
        return;
    }
    const HexCoord from = getWorld()->getCreature(executorId)->getPos();
    const HexCoord to = getWorld()->getCreature(targetId)->getPos();
    const uint32_t now = TickHandler::getInstance()->getTick();
    const uint32_t landing = now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, from, to));
    EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, now, landing, projectileEffectId));
    // The landing tick is fixed here from the positions at the use, and reach isn't tested again
    // later. Only ids are captured; each stage looks the creature up afresh.
    schedule(targetId, landing, [this, executorId, targetId] { landProjectile(executorId, targetId); });
}

// Runs a step at the given tick, or at once if that tick is the current one. With a pre-effect of
// length 0 landing at tick 500, the terror is applied within tick 500 and nothing is stored.
void TargetTerrorAbility::schedule(uint64_t targetId, uint32_t tick, std::function<void()> step) {
    if (tick == TickHandler::getInstance()->getTick()) {
        // Due now: run it here, so it cannot leave a handle behind that has already fired.
        pending.erase(targetId);
        step();
        return;
    }
    // Assigning over an existing entry cancels the step that was waiting there, so a new use on
    // the same target replaces the earlier one, whichever stage that had reached. Uses on
    // different targets run side by side.
    pending[targetId] = EventHandler::subscribeToTickEvent(
        tick, [step = std::move(step)](HexEvent*) { step(); }, subscriptionLabel());
}

// Adds the pre-effect's length to the landing tick: launched at tick 500 with a flight of 10 and a
// pre-effect of 20, the terror comes at tick 530.
void TargetTerrorAbility::landProjectile(uint64_t userId, uint64_t targetId) {
    if (preEffectId == 0) {
        applyTerror(userId, targetId);
        return;
    }
    if (!isLiving(targetId)) {
        // This path ends the chain, so it has to clear the entry itself; the others pass through
        // applyTerror or schedule, which do so or overwrite it.
        pending.erase(targetId);
        return;
    }
    triggerEffect(getWorld()->getCreature(targetId)->getPos(), targetId, preEffectId);
    const uint32_t at = TickHandler::getInstance()->getTick() + static_cast<uint32_t>(getEffectDuration(preEffectId));
    schedule(targetId, at, [this, userId, targetId] { applyTerror(userId, targetId); });
}

// Clears the entry before the living check, so it is gone even when the target died during the
// pre-effect and no terror follows.
void TargetTerrorAbility::applyTerror(uint64_t userId, uint64_t targetId) {
    pending.erase(targetId);
    if (!isLiving(targetId)) {
        return;
    }
    // The length and icon go to terrors, which this ability doesn't consult again here; the effect
    // and the dice report follow only for a living target.
    terrors.terrify(userId, targetId, duration, statusIconId);
    triggerEffect(getWorld()->getCreature(targetId)->getPos(), targetId, effectId);
    reportDiceUse(userId);
}

void TargetTerrorAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    int32_t range = 0;
    // A definition without a DURATION entry gets 200 ticks of terror, while a missing MAX_RANGE
    // leaves the range at 0.
    int32_t duration = 200;
    uint64_t statusIconId = 0;
    uint64_t effectId = 0;
    uint64_t preEffectId = 0;
    uint64_t projectileEffectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIconId);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_EFFECT", preEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    // Four ids of the same type stand in a row, in the order of the constructor: effect,
    // pre-effect, projectile, status icon. A mix-up would compile without complaint.
    registerKind<TargetTerrorAbility>(library, common, effectId, preEffectId, projectileEffectId, statusIconId,
                                      static_cast<uint32_t>(duration), range);
}
