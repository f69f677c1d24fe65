/*
 * Fires a beam of cells in the user's facing, giving each struck cell a warning effect first and
 * damage afterwards. Execution only plans: it hands two callbacks to the pending schedule, which
 * calls them with the cell concerned. The end callback goes through the static strikeCell, which
 * takes all it needs as arguments and queues attack events instead of changing creatures directly.
 * Loading gathers the strike values in a StrikeDefinition and registers the kind with them.
 */
#include "abilities/GenericBeamAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "terrain/HexTerrain.h"

#include <algorithm>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

GenericBeamAbility::GenericBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                       uint64_t iconId, uint64_t instanceId, uint64_t attackEffect,
                                       uint64_t preAttackEffect, uint64_t attackDamage,
                                       const std::vector<BeamTileDef>& tiles, const BeamLoot& loot)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attackEffect(attackEffect),
      preAttackEffect(preAttackEffect), attackDamage(attackDamage), tileDefs(tiles), loot(loot) {}

void GenericBeamAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // Drops whatever an earlier use still has scheduled, so one instance has at most one beam
    // under way.
    pending.cancel();
    const HexCreature* user = getWorld()->getCreature(executorId);
    // A user in mid-step fires from the cell it is stepping into.
    const HexCoord anchor = BeamPhaseSchedule::getCastingCell(*user);
    // Facing and starting cell are read once, so a user who turns or walks on afterwards doesn't
    // redirect the beam.
    const int32_t facing = user->getProperty(HexCreature::ORIENTATION, EFFECTIVE);
    // The struck cell's own space may be blocked: only the way there counts.
    pending.scheduleBeam(
        getWorld()->getTerrain(), anchor, facing, tileDefs, {false, true}, TickHandler::getInstance()->getTick(),
        getEffectDuration(preAttackEffect),
        [this, executorId](const HexCoord& cell) { makeAttackStart(executorId, cell); },
        [this, executorId](const HexCoord& cell) { makeAttackEnd(executorId, cell); }, subscriptionLabel());
}

void GenericBeamAbility::makeAttackStart(uint64_t, const HexCoord& cell) { triggerEffect(cell, 0, preAttackEffect); }

void GenericBeamAbility::makeAttackEnd(uint64_t userId, const HexCoord& cell) {
    strikeCell(*this, userId, cell, attackEffect, attackDamage, loot);
}

void GenericBeamAbility::strikeCell(const HexAbility& ability, uint64_t userId, const HexCoord& cell,
                                    uint64_t attackEffect, uint64_t attackDamage, const BeamLoot& loot) {
    ability.triggerEffect(cell, 0, attackEffect);
    HexWorld* world = ability.getWorld();
    const uint64_t noneImage = SpriteManager::getInstance()->getImageId("none.png");
    const uint32_t now = TickHandler::getInstance()->getTick();
    // The attacks are only queued, so the tile's set does not change under the walk.
    for (uint64_t creatureId : world->getTerrain()->getTile(cell).getCreatures()) {
        // The user is skipped, so standing in a struck cell doesn't hurt it.
        if (creatureId == userId) {
            continue;
        }
        // Rolled separately for each creature, so two in one cell can take different damage.
        // Penalties could push a roll below zero; a result of -3 becomes 0, and the attack is
        // still queued.
        const int32_t damage = std::max(0, ability.rollWithBonuses(userId, attackDamage));
        EventHandler::addEvent(HexEvent::makeAttackStartEvent(
            userId, creatureId, userId, damage, 1, 1, HexCombatHandler::TERRAIN_ABILITY_ATTACK_TYPE,
            ability.getDiceType(), HexCombatHandler::ABILITY_ATTACK_SOURCE, 0, noneImage, 0, now, now, 0));
    }
    // Applied once per struck cell, whether or not a creature stood there, and before the attacks
    // queued above are handled.
    loot.applyAt(world, cell);
}

// The handlers write into this object's members, so it has to stay alive until the properties have
// been read.
void GenericBeamAbility::StrikeDefinition::addHandlers(HexAbilityLibrary& library, AbilityPropertyHandlers& handlers) {
    library.addDamageRollHandler(handlers, "ATTACK_DAMAGE", attackDamage);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", attackEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_ATTACK_EFFECT", preAttackEffect);
    addBeamTileHandler(handlers, tiles);
    loot.addHandlers(handlers);
}

void GenericBeamAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    StrikeDefinition strike;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    strike.addHandlers(library, handlers);
    HexAbilityLibrary::readProperties(entries, handlers);

    // Must follow readProperties, because the strike values are handed over here and later changes
    // to the local definition wouldn't reach the factory.
    registerKind<GenericBeamAbility>(library, common, strike.attackEffect, strike.preAttackEffect, strike.attackDamage,
                                     strike.tiles, strike.loot);
}
