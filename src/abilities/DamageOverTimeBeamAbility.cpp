/*
 * Casts a beam that strikes its cells on a schedule and leaves damage over time on those it hits.
 * A use fixes the line and hands it to the schedule, which calls back for each cell, first for the
 * warning and then for the strike. The strike raises one attack per creature, and only a reported
 * hit leads on to processDamageEvent. Cells still due and attacks awaiting an outcome are kept in
 * separate members, so cancelling the first leaves the second alone.
 */
#include "abilities/DamageOverTimeBeamAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "terrain/HexTerrain.h"

#include <algorithm>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

DamageOverTimeBeamAbility::DamageOverTimeBeamAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                     DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                     uint64_t attackEffect, uint64_t preAttackEffect,
                                                     uint64_t damageRoll, const std::vector<BeamTileDef>& tiles,
                                                     const DamageOverTimeProperties& damageOverTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attackEffect(attackEffect),
      preAttackEffect(preAttackEffect), damageRoll(damageRoll), tileDefs(tiles), damageOverTime(damageOverTime) {}

DamageOverTimeBeamAbility::~DamageOverTimeBeamAbility() = default;

// Anchor and facing are read once, at the moment of use, so a user who turns or walks away
// afterwards does not bend a beam already scheduled.
void DamageOverTimeBeamAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // This has to come before scheduleBeam, or it would drop the new beam together with the old
    // one.
    pending.cancel();
    const HexCreature* user = getWorld()->getCreature(executorId);
    const HexCoord anchor = BeamPhaseSchedule::getCastingCell(*user);
    const int32_t facing = user->getProperty(HexCreature::ORIENTATION, EFFECTIVE);
    // No end of the line is exempt: the struck cell's own space must be open too.
    pending.scheduleBeam(
        getWorld()->getTerrain(), anchor, facing, tileDefs, {false, false}, TickHandler::getInstance()->getTick(),
        getEffectDuration(preAttackEffect),
        [this, executorId](const HexCoord& cell) { makeAttackStart(executorId, cell); },
        [this, executorId](const HexCoord& cell) { makeAttackEnd(executorId, cell); }, subscriptionLabel());
}

// Only an effect is played here and no creature is touched, so the user's id is not needed.
void DamageOverTimeBeamAbility::makeAttackStart(uint64_t, const HexCoord& cell) {
    triggerEffect(cell, 0, preAttackEffect);
}

// The victims are the creatures on the cell when the strike falls, not when the beam was cast, so
// one that leaves during the warning is not attacked.
void DamageOverTimeBeamAbility::makeAttackEnd(uint64_t executorId, const HexCoord& cell) {
    triggerEffect(cell, 0, attackEffect);
    // The image and the tick are fetched once before the loop, so the attacks of one strike share
    // them.
    const uint64_t noneImage = SpriteManager::getInstance()->getImageId("none.png");
    const uint32_t now = TickHandler::getInstance()->getTick();
    for (uint64_t targetId : getWorld()->getTerrain()->getTile(cell).getCreatures()) {
        if (targetId == executorId) {
            continue;
        }
        // Only onDamage is filled in, so other outcomes never reach processDamageEvent.
        AbilityAttackTracker::Callbacks outcome;
        outcome.onDamage = [this, executorId, targetId](HexEvent* event) {
            processDamageEvent(event, executorId, targetId);
        };
        // Following starts before the event is raised, because the event has to carry the track id
        // by which its outcome is matched.
        const uint64_t trackId = attacks.follow(std::move(outcome), subscriptionLabel());
        // Each victim gets a roll of its own. A total pushed below zero by bonuses is raised to
        // zero: -2 is sent as 0.
        const int32_t damage = std::max(0, rollWithBonuses(executorId, damageRoll));
        EventHandler::addEvent(HexEvent::makeAttackStartEvent(
            executorId, targetId, executorId, damage, 1, 1, HexCombatHandler::TERRAIN_ABILITY_ATTACK_TYPE,
            getDiceType(), HexCombatHandler::ABILITY_ATTACK_SOURCE, 0, noneImage, trackId, now, now, 0));
    }
}

// The amount comes from the reported hit and not from the roll: if 10 was rolled and the event
// reports 6, the effect is started with 6.
void DamageOverTimeBeamAbility::processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t targetId) {
    const int32_t damage = event->getValue<int32_t>(HexEvent::DAMAGE_VALUE);
    const DamageOverTimeProperties& dot = damageOverTime;
    getWorld()->getDamageOverTimeManager()->applyEffect(targetId, executorId, getDiceType(), damage, dot.tickInterval,
                                                        dot.duration, dot.decayType, dot.decayValue, dot.statusIcon,
                                                        dot.statusDescription, dot.type, dot.causesBlood, dot.effect);
}

void DamageOverTimeBeamAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    // The direction comes from the user's facing, so there is no target to choose, and
    // execute_custom ignores the position, face and target it is given.
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    uint64_t attackEffect = 0;
    uint64_t preAttackEffect = 0;
    uint64_t damageRoll = 0;
    std::vector<BeamTileDef> tiles;
    DamageOverTimeProperties damageOverTime;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addDamageRollHandler(handlers, "ATTACK_DAMAGE", damageRoll);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", attackEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_ATTACK_EFFECT", preAttackEffect);
    addBeamTileHandler(handlers, tiles);
    damageOverTime.addHandlers(handlers);
    HexAbilityLibrary::readProperties(entries, handlers);

    // Nothing has to be looked up per instance here, so the shared helper is enough and no factory
    // of its own is written, unlike in DamageOverTimeAttackAbility.
    registerKind<DamageOverTimeBeamAbility>(library, common, attackEffect, preAttackEffect, damageRoll, tiles,
                                            damageOverTime);
}
