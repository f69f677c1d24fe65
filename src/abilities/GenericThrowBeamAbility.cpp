/*
 * can_execute_custom tests range and line of sight for a throw, and execute_custom launches the
 * projectile and schedules the cells from its arrival. Both pass the target through getLandingPos,
 * so they agree on the landing cell as long as the aimed tile has not changed in between. A
 * scheduled cell then runs makeAttackStart and later makeAttackEnd, which leaves the strike to
 * GenericBeamAbility. The user's id travels inside the callbacks, while effects, damage roll and
 * loot rules are read from the ability when a phase runs.
 */
#include "abilities/GenericThrowBeamAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/GenericBeamAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr HexCoord UP(0, 0, 1);

} // namespace

GenericThrowBeamAbility::GenericThrowBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                 DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                 uint64_t attackEffect, uint64_t preAttackEffect,
                                                 uint64_t projectileEffect, uint64_t attackDamage, int32_t maxRange,
                                                 const std::vector<BeamTileDef>& tiles, const BeamLoot& loot)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attackEffect(attackEffect),
      preAttackEffect(preAttackEffect), projectileEffect(projectileEffect), attackDamage(attackDamage),
      maxRange(maxRange), tileDefs(tiles), loot(loot) {}

// With a lootable tile at height 6 the beam lands at height 5 in the same column. The tile type is
// read anew on each call, so the answer changes once the plant is gone.
HexCoord GenericThrowBeamAbility::getLandingPos(const HexCoord& target) const {
    if (loot.lootsTile(getWorld()->getTerrain()->getTile(target).getTypeId())) {
        return target - UP;
    }
    return target;
}

HexAbility::ExecuteCheckResult GenericThrowBeamAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                           HexFace::Face, uint64_t) {
    const HexCoord landing = getLandingPos(targetPos);
    const HexCreature* user = getWorld()->getCreature(executorId);
    const HexCoord pos = user->getPos();
    // The larger of the two distances counts, not their sum. With maxRange 5, a landing cell 4
    // columns away and 5 levels up is in range, while one 6 levels up is not.
    if (std::max(pos.getDistance2d(landing), std::abs(landing.z - pos.z)) > maxRange) {
        return CANNOT_REACH;
    }
    const HexCoord eye =
        pos + HexCoord(0, 0, user->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES));
    // The line ends one level above the landing cell, and that end cell is also named in the list.
    // For a lootable target this is the aimed tile itself, since getLandingPos went one level
    // down.
    return HexTerrainReachabilityCalculator::isReachable(eye, landing + UP, getWorld()->getTerrain(), {landing + UP})
               ? CAN_EXECUTE
               : CANNOT_REACH;
}

void GenericThrowBeamAbility::execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face, uint64_t) {
    pending.cancel();
    const HexCoord landing = getLandingPos(targetPos);
    const HexCoord origin = getWorld()->getCreature(executorId)->getPos();
    // The pattern turns along the throw, whatever way the user faces, and the height difference
    // plays no part.
    const int32_t facing = HexCoord2d::directionFromHexCoord2d(HexCoord2d(landing - origin));
    // The launch comes first because it yields the tick from which the cells are timed. The
    // callbacks below keep the user's id and not a pointer, so a creature removed during the
    // flight leaves no dangling pointer in them.
    const uint32_t arrival = BeamPhaseSchedule::launchProjectile(*this, projectileEffect, origin, landing);

    // Lines of sight run from the landing point, whose own space may be blocked.
    pending.scheduleBeam(
        getWorld()->getTerrain(), landing, facing, tileDefs, {true, true}, arrival, getEffectDuration(preAttackEffect),
        [this, executorId](const HexCoord& cell) { makeAttackStart(executorId, cell); },
        [this, executorId](const HexCoord& cell) { makeAttackEnd(executorId, cell); }, subscriptionLabel());
}

void GenericThrowBeamAbility::makeAttackStart(uint64_t, const HexCoord& cell) {
    triggerEffect(cell, 0, preAttackEffect);
}

void GenericThrowBeamAbility::makeAttackEnd(uint64_t userId, const HexCoord& cell) {
    GenericBeamAbility::strikeCell(*this, userId, cell, attackEffect, attackDamage, loot);
}

void GenericThrowBeamAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_GROUND);
    GenericBeamAbility::StrikeDefinition strike;
    uint64_t projectileEffect = 0;
    int32_t maxRange = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    strike.addHandlers(library, handlers);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffect);
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    HexAbilityLibrary::readProperties(entries, handlers);
    // Needs the effect ids and tiles just read, so it must follow readProperties.
    library.addThrowTiming(projectileEffect, strike.preAttackEffect, strike.tiles);

    // The first four values after common are 64-bit ids, so a swapped pair would still compile;
    // their order must match the constructor. Without a MAX_RANGE key the range stays 0, which
    // allows just the user's own cell as landing cell.
    registerKind<GenericThrowBeamAbility>(library, common, strike.attackEffect, strike.preAttackEffect,
                                          projectileEffect, strike.attackDamage, maxRange, strike.tiles, strike.loot);
}
