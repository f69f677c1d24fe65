/*
 * can_execute_custom accepts or refuses the target, then execute_custom sends the projectile and
 * schedules the pattern around the target cell from the arrival tick. The scheduled callbacks lead
 * to startPreEffect and startRaise, and the latter hands the cell to
 * GenericRaiseAbility::raiseTile, which checks the terrain as it is at that time. A target that
 * passed the first check can therefore still end with no tile raised. The pending schedule links
 * the use to these later phases and is cleared at the start of a new use.
 */
#include "abilities/GenericThrowRaiseAbility.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "abilities/GenericRaiseAbility.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/RaiseDefinition.h"
#include "creatures/HexCreature.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Used here to end the line of sight in the space above the target cell.
constexpr HexCoord UP(0, 0, 1);

} // namespace

// The tile type's passability is fixed at construction and passed along with each raise, so the
// tile library must hold the type by then. It decides whether creatures on the ground can stop a
// tile from rising.
GenericThrowRaiseAbility::GenericThrowRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                   DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                   uint64_t raiseEffect, uint64_t preRaiseEffect,
                                                   uint64_t projectileEffect, int32_t maxRange, int32_t tileType,
                                                   uint32_t tileDuration, const std::vector<RaiseTileDef>& tiles)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), raiseEffect(raiseEffect),
      preRaiseEffect(preRaiseEffect), projectileEffect(projectileEffect), maxRange(maxRange), tileType(tileType),
      raisedTilePassable(HexTileLibrary::getInstance()->getTileTypeProperty(static_cast<uint64_t>(tileType),
                                                                            HexTile::PASSABLE_CREATURES) == 1),
      tileDuration(tileDuration), tileDefs(tiles) {}

HexAbility::ExecuteCheckResult GenericThrowRaiseAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                            HexFace::Face, uint64_t) {
    const HexCreature* user = getWorld()->getCreature(executorId);
    const HexCoord pos = user->getPos();
    // Columns and levels are compared separately with the range: a target 3 columns away and 2
    // levels down counts as 3. Sight is tested only for targets in range.
    if (std::max(pos.getDistance2d(targetPos), std::abs(targetPos.z - pos.z)) > maxRange) {
        return CANNOT_REACH;
    }
    const HexCoord eye =
        pos + HexCoord(0, 0, user->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES));
    // The target is normally ground, so the line has to end above it and not inside it. The list
    // is empty here, unlike in the thrown beam, which names its end cell.
    return HexTerrainReachabilityCalculator::isReachable(eye, targetPos + UP, getWorld()->getTerrain(), {})
               ? CAN_EXECUTE
               : CANNOT_REACH;
}

void GenericThrowRaiseAbility::execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face, uint64_t) {
    // Comes before the new cells are scheduled, since both uses share one schedule and a later
    // cancel would drop the new cells too.
    pending.cancel();
    const HexCoord origin = getWorld()->getCreature(executorId)->getPos();
    // The direction comes from the columns of origin and target, so neither the user's own facing
    // nor a difference in height turns the pattern.
    const int32_t facing = HexCoord2d::directionFromHexCoord2d(HexCoord2d(targetPos - origin));
    // The returned tick replaces the current tick as the start of the pattern, which keeps the
    // warnings from showing before the projectile lands.
    const uint32_t arrival = BeamPhaseSchedule::launchProjectile(*this, projectileEffect, origin, targetPos);
    pending.scheduleRaise(
        getWorld()->getTerrain(), targetPos, facing, tileDefs, BeamPhaseSchedule::RaiseSightEnd::ABOVE_CELL, arrival,
        getEffectDuration(preRaiseEffect), [this](const HexCoord& cell) { startPreEffect(cell); },
        [this](const HexCoord& cell) { startRaise(cell); }, subscriptionLabel());
}

void GenericThrowRaiseAbility::startPreEffect(const HexCoord& cell) { triggerEffect(cell, 0, preRaiseEffect); }

void GenericThrowRaiseAbility::startRaise(const HexCoord& cell) {
    // The line is written before the terrain is checked, so it records an attempt and not a
    // success. It includes the source line number, so edits above this point change the output.
    DiagnosticLine("GenericThrowRaiseAbility", "startRaise", __LINE__)
        .value("pos", cell.toStr())
        .value("tile_type", tileType);
    GenericRaiseAbility::raiseTile(*this, cell, static_cast<uint64_t>(tileType), raisedTilePassable, tileDuration,
                                   raiseEffect);
}

void GenericThrowRaiseAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_GROUND);
    RaiseDefinition raise;
    uint64_t projectileEffect = 0;
    int32_t maxRange = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    raise.addHandlers(handlers);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffect);
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    // Fills common, raise and the two locals through the handlers, so registerKind has to come
    // afterwards. A missing PROJECTILE_EFFECT leaves 0, and a missing MAX_RANGE leaves a range of
    // 0, which only the user's own cell satisfies.
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<GenericThrowRaiseAbility>(library, common, raise.raiseEffect, raise.preRaiseEffect, projectileEffect,
                                           maxRange, raise.tileType, raise.tileDuration, raise.tiles);
}
