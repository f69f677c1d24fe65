/*
 * Pushes a neighbouring creature one column by picking a direction and queueing a move request;
 * the position is not changed here. The check and the use both measure from the same place, which
 * for a creature in mid-step is where the step ends. The use then tries the directions leading
 * away from the user and settles on the first that offers a free tile.
 */
#include "abilities/PushCreatureAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Straight away first, then ever further to the sides.
constexpr int DIRECTION_TURNS[] = {0, 1, -1, 2, -2};

} // namespace

PushCreatureAbility::PushCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId) {}

// A creature with move state 1 is already leaving its cell, so reach and push direction are taken
// from its destination; using the old cell could aim the push from a place it no longer occupies.
HexCoord PushCreatureAbility::placeOf(const HexCreature* target) {
    return target->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 1 ? target->getTargetPos() : target->getPos();
}

HexAbility::ExecuteCheckResult PushCreatureAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                       HexFace::Face, uint64_t targetId) {
    // The use has no such test of its own and depends on this one.
    if (getWorld() == nullptr) {
        return CANNOT_REACH;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    const HexCreature* target = getWorld()->getCreature(targetId);
    const bool reachable = HexCombatHandler::isAttackReachable(
        getWorld(), user->getPos(), placeOf(target), user->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE),
        target->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE), 1, HexCombatHandler::MEELE_ATTACK_TYPE);
    return reachable ? CAN_EXECUTE : CANNOT_REACH;
}

void PushCreatureAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    const HexCreature* user = getWorld()->getCreature(executorId);
    const HexCreature* target = getWorld()->getCreature(targetId);
    const HexCoord place = placeOf(target);
    // Only the columns are compared, so a difference in height does not affect the direction.
    const int away = HexCoord2d::directionFromHexCoord2d(HexCoord2d(place) - HexCoord2d(user->getPos()));
    // Kept when none of the tried directions is open: the request is still sent, straight away
    // from the user.
    auto chosen = static_cast<HexCoord2d::HexDirection>(away);
    // For direction 0 the order is 0, 1, 5, 2, 4. Direction 3, back toward the user, is not tried.
    for (int turn : DIRECTION_TURNS) {
        // The remainder of a negative number is negative in C++, so 6 is added before the second
        // remainder: 0 with turn -1 gives 5, and 5 with turn 1 gives 0.
        const auto direction = static_cast<HexCoord2d::HexDirection>(((away + turn) % 6 + 6) % 6);
        const MoveTarget step = HexCreatureMovementHandler::getMoveTargetTile(
            getWorld()->getTerrain(), place, direction, target->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE),
            0, static_cast<uint64_t>(target->getProperty(HexCreature::MOVE_PROFILE_ID, EFFECTIVE)));
        // Both are needed: a tile to step to may exist and still be taken.
        if (step.found && step.free) {
            chosen = direction;
            break;
        }
    }
    EventHandler::addEvent(HexEvent::makeCreaturePhaseMoveRequestEvent(targetId, chosen, 1));
    // Played at the place the push starts from, as the move has only been requested so far.
    triggerEffect(place, targetId, effectId);
}

void PushCreatureAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<PushCreatureAbility>(library, common, effectId);
}
