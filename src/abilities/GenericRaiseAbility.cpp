/*
 * A use runs through execute_custom into scheduleAroundUser, which hands the pending schedule two
 * callbacks for the cells: startPreEffect for the warning and startRaise for the tile. Whether a
 * tile may rise is decided when startRaise runs, because raiseTile asks canRaiseTileAt at that
 * moment and does nothing on a refusal. The static methods take the world, cell and tile values as
 * arguments and keep nothing between calls, so other abilities can share them. What the object
 * itself holds is its configuration and the pending schedule, whose callbacks point back to it.
 */
#include "abilities/GenericRaiseAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/RaiseDefinition.h"
#include "creatures/HexCreature.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_effects/EffectAddTerrain.h"
#include "terrain_effects/HexEffectManager.h"

#include <memory>

namespace {

// One level up; subtracting it from a cell gives the ground that a raised tile would rest on.
constexpr HexCoord UP(0, 0, 1);

} // namespace

// Passability is looked up once, here, so the tile library must already know the type when the
// ability is built. A property value other than 1 counts as blocking, which makes canRaiseTileAt
// also look for creatures on the ground.
GenericRaiseAbility::GenericRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                         uint64_t iconId, uint64_t instanceId, uint64_t raiseEffect,
                                         uint64_t preRaiseEffect, int32_t tileType, uint32_t tileDuration,
                                         const std::vector<RaiseTileDef>& tiles)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), raiseEffect(raiseEffect),
      preRaiseEffect(preRaiseEffect), tileType(tileType),
      raisedTilePassable(HexTileLibrary::getInstance()->getTileTypeProperty(static_cast<uint64_t>(tileType),
                                                                            HexTile::PASSABLE_CREATURES) == 1),
      tileDuration(tileDuration), tileDefs(tiles) {}

// The callbacks capture this, so they may run only while the ability exists. They carry no user
// id, since raising a tile needs just the cell.
void GenericRaiseAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    scheduleAroundUser(
        *this, pending, executorId, tileDefs, BeamPhaseSchedule::RaiseSightEnd::ABOVE_CELL, preRaiseEffect,
        [this](const HexCoord& cell) { startPreEffect(cell); }, [this](const HexCoord& cell) { startRaise(cell); },
        subscriptionLabel());
}

void GenericRaiseAbility::scheduleAroundUser(const HexAbility& ability, BeamPhaseSchedule& pending,
                                             uint64_t executorId, const std::vector<RaiseTileDef>& tiles,
                                             BeamPhaseSchedule::RaiseSightEnd sightEnd, uint64_t preRaiseEffect,
                                             const BeamPhaseSchedule::CellPhase& warning,
                                             const BeamPhaseSchedule::CellPhase& strike, const std::string& label) {
    pending.cancel();
    HexWorld* world = ability.getWorld();
    // Position and facing are read once, at the moment of use. Nothing here reads them again, so
    // the pattern does not follow a user who walks or turns before the cells are due.
    const HexCreature* user = world->getCreature(executorId);
    const int32_t facing = user->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES);
    // The pattern starts at the current tick because no projectile has to arrive first. With a
    // warning effect of 200 ticks, a cell whose warning shows at tick 500 gets its raise phase at
    // tick 700.
    pending.scheduleRaise(world->getTerrain(), user->getPos(), facing, tiles, sightEnd,
                          TickHandler::getInstance()->getTick(), ability.getEffectDuration(preRaiseEffect), warning,
                          strike, label);
}

void GenericRaiseAbility::startPreEffect(const HexCoord& cell) { triggerEffect(cell, 0, preRaiseEffect); }

void GenericRaiseAbility::startRaise(const HexCoord& cell) {
    raiseTile(*this, cell, static_cast<uint64_t>(tileType), raisedTilePassable, tileDuration, raiseEffect);
}

bool GenericRaiseAbility::isTileClear(const HexTile& tile) {
    // A creature placed without a step leaves the free flag set, so the
    // creatures registered on the tile count too.
    return tile.isFree() && tile.getCreatures().empty();
}

bool GenericRaiseAbility::canRaiseTileAt(HexWorld* world, const HexCoord& cell, uint64_t tileType, bool passable) {
    HexTerrain* terrain = world->getTerrain();
    const HexCoord below = cell - UP;
    // Both cells are tested before getTile reads either of them. A cell in the lowest layer fails
    // as well, because the cell below it is out of bounds.
    if (!terrain->checkInBounds(cell) || !terrain->checkInBounds(below)) {
        return false;
    }
    // A type id with no row of properties (none the library hands out) is never written.
    if (HexTileLibrary::getInstance()->getTileTypeProperty(tileType, HexTile::VALID) != 1) {
        return false;
    }
    const HexTile tile = terrain->getTile(cell);
    // The cell must not be ground itself, must let creatures through and must be unseen, while the
    // cell below must be walkable. A visible plant that creatures can walk through is therefore
    // refused, and its tile is not overwritten.
    if (terrain->isTileWalkable(cell) || tile.getProperty(HexTile::PASSABLE_CREATURES) != 1 ||
        tile.getProperty(HexTile::VISIBLE) != 0 || !terrain->isTileWalkable(below)) {
        return false;
    }
    // Occupancy is read from the ground cell, because a creature is registered on the tile it
    // stands on and not on the space it fills. A blocking tile would otherwise rise into that
    // creature.
    if (!passable && !isTileClear(terrain->getTile(below))) {
        return false;
    }
    // The tile's properties cannot reveal an earlier raise, since a raised type that is unseen and
    // passable can meet the conditions above. The effects themselves are searched instead, so the
    // cost of a raise grows with the number of effects in the world.
    for (const auto& [id, effect] : world->getEffectManager()->getAllEffects()) {
        const auto* raised = dynamic_cast<const EffectAddTerrain*>(effect.get());
        if (raised != nullptr && raised->getPos() == cell) {
            return false;
        }
    }
    return true;
}

void GenericRaiseAbility::raiseTile(const HexAbility& ability, const HexCoord& cell, uint64_t tileType, bool passable,
                                    uint32_t duration, uint64_t raiseEffect) {
    HexWorld* world = ability.getWorld();
    if (!canRaiseTileAt(world, cell, tileType, passable)) {
        return;
    }
    // The manager takes over ownership of the terrain effect. The raise effect is triggered after
    // this step, so a refused cell shows its warning but no raise effect.
    world->getEffectManager()->addEffect(std::make_unique<EffectAddTerrain>(world, cell, tileType, duration));
    ability.triggerEffect(cell, 0, raiseEffect);
}

void GenericRaiseAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    RaiseDefinition raise;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    raise.addHandlers(handlers);
    // The handlers write into common and raise, so this must come before registerKind reads them;
    // a key missing from the entries leaves its default in place.
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<GenericRaiseAbility>(library, common, raise.raiseEffect, raise.preRaiseEffect, raise.tileType,
                                      raise.tileDuration, raise.tiles);
}
