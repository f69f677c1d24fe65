/*
 * Throws a projectile at a ground cell, strikes a pattern of cells around the landing point and
 * turns the damage dealt into damage over time. execute_custom plans the whole throw at once: for
 * each cell that can be reached from the landing point it subscribes a warning step and a strike
 * step, kept in pendingSteps. The strike starts one attack per victim and follows it through
 * tracker. When such an attack deals damage, processDamageEvent passes the amount to the
 * damage-over-time manager.
 */
#include "abilities/ThrowDamageOverTimeBeamAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityArea.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {
// Lifts a cell in z only, giving the end points for the reach tests: (3, 4, 2) raised by 1 is (3,
// 4, 3).
HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }
} // namespace

ThrowDamageOverTimeBeamAbility::ThrowDamageOverTimeBeamAbility(
    HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
    uint64_t instanceId, uint64_t attackEffectId, uint64_t preAttackEffectId, uint64_t projectileEffectId,
    uint64_t damageRollId, int32_t range, std::vector<BeamTileDef> beamTiles, std::string damageOverTimeName,
    uint32_t tickInterval, uint32_t duration, HexDamageOverTimeManager::DecayType decayType, double decayValue,
    std::string statusIcon, std::string statusDescription, bool causesBlood, uint64_t damageOverTimeEffectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attackEffectId(attackEffectId),
      preAttackEffectId(preAttackEffectId), projectileEffectId(projectileEffectId), damageRollId(damageRollId),
      range(range), beamTiles(std::move(beamTiles)) {
    // Gathered in one member for processDamageEvent, which passes these settings on unchanged.
    damageOverTime.type = std::move(damageOverTimeName);
    damageOverTime.tickInterval = tickInterval;
    damageOverTime.duration = duration;
    damageOverTime.decayType = decayType;
    damageOverTime.decayValue = decayValue;
    damageOverTime.statusIcon = std::move(statusIcon);
    damageOverTime.statusDescription = std::move(statusDescription);
    damageOverTime.causesBlood = causesBlood;
    damageOverTime.effect = damageOverTimeEffectId;
}

// Defaulted in this file, where EventSubscription is a complete type, so the subscriptions in
// pendingSteps can be destroyed.
ThrowDamageOverTimeBeamAbility::~ThrowDamageOverTimeBeamAbility() = default;

HexAbility::ExecuteCheckResult ThrowDamageOverTimeBeamAbility::can_execute_custom(uint64_t executorId,
                                                                                  HexCoord targetPos, HexFace::Face,
                                                                                  uint64_t) {
    const HexCreature* executor = getWorld()->getCreature(executorId);
    const HexCoord from = executor->getPos();
    // The larger of flat distance and height difference counts, not their sum. With a range of 4,
    // a cell 4 away and 3 levels up passes, while one 2 away and 5 levels up fails. Without a
    // MAX_RANGE line the range is 0 and only the user's own cell passes.
    if (std::max(from.getDistance2d(targetPos), std::abs(from.z - targetPos.z)) > range) {
        return CANNOT_REACH;
    }
    // The line of the throw starts above the user by its effective clearance height and ends one
    // level above the target cell. A user at height 2 with a clearance of 3 throws from height 5.
    const int32_t clearance = executor->getProperty(HexCreature::CLEARANCE_HEIGHT, HexCreature::EFFECTIVE_PROPERTIES);
    if (!HexTerrainReachabilityCalculator::isReachable(raised(from, clearance), raised(targetPos, 1),
                                                       getWorld()->getTerrain(), {})) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

void ThrowDamageOverTimeBeamAbility::execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face,
                                                    uint64_t) {
    // Drops the subscriptions of the previous throw. Steps that have already run are not erased
    // one by one; they stay in the list until the next use clears it here.
    pendingSteps.clear();
    const HexCoord from = getWorld()->getCreature(executorId)->getPos();
    // The pattern is turned by the direction from the user to the target cell; the user's facing
    // plays no part.
    const int32_t direction =
        HexCoord2d::directionFromHexCoord2d(HexCoord2d(targetPos.q - from.q, targetPos.r - from.r));
    const uint32_t now = TickHandler::getInstance()->getTick();
    const uint32_t landing = now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, from, targetPos));
    EventHandler::addEvent(
        HexEvent::makeVisualEffectProjectileEvent(from, targetPos, now, landing, projectileEffectId));

    HexTerrain* terrain = getWorld()->getTerrain();
    // The length of the warning effect is the gap between warning and strike, the same for every
    // cell.
    const uint32_t strikeWait = static_cast<uint32_t>(getEffectDuration(preAttackEffectId));
    for (const BeamTileDef& tile : beamTiles) {
        const HexCoord cell = AbilityArea::placeOffset(targetPos, tile.offset, direction);
        // Tested from the landing cell and not from the user, so an obstacle beside the impact
        // shields what lies behind it. A blocked cell gets neither warning nor strike, and the
        // other cells go ahead. The test is made at the use and is not repeated when the steps
        // run.
        if (!HexTerrainReachabilityCalculator::isReachable(raised(targetPos, 1), raised(cell, 1), terrain, {})) {
            continue;
        }
        // A use at tick 100 with a flight of 10, a tile delay of 5 and a warning of 8 ticks lands
        // at 110, warns at 115 and strikes at 123. Different delays make the cells strike one
        // after another.
        const uint32_t start = landing + static_cast<uint32_t>(tile.delay);
        // The cell is captured by value, because the loop variable is gone when a later step runs.
        pendingSteps.push_back(EventHandler::subscribeToTickEvent(
            start, [this, executorId, cell](HexEvent*) { makeAttackStart(executorId, cell); }, subscriptionLabel()));
        pendingSteps.push_back(EventHandler::subscribeToTickEvent(
            start + strikeWait, [this, executorId, cell](HexEvent*) { makeAttackEnd(executorId, cell); },
            subscriptionLabel()));
    }
}

void ThrowDamageOverTimeBeamAbility::makeAttackStart(uint64_t, const HexCoord& cell) {
    triggerEffect(cell, 0, preAttackEffectId);
}

// Hits whoever stands on the cell at this tick: a creature that left during the warning escapes,
// and one that walked in is struck. The effect is triggered before the victims are looked up, so
// an empty cell shows it too.
void ThrowDamageOverTimeBeamAbility::makeAttackEnd(uint64_t executorId, const HexCoord& cell) {
    triggerEffect(cell, 0, attackEffectId);
    const uint64_t marker = SpriteManager::getInstance()->getImageId("none.png");
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A copy: the attacks below may move or remove creatures of the tile.
    const std::set<uint64_t> victims = getWorld()->getTerrain()->getTile(cell).getCreatures();
    for (uint64_t victimId : victims) {
        // Only the thrower is spared; there is no test for friend or foe.
        if (victimId == executorId) {
            continue;
        }
        AbilityAttackTracker::Callbacks callbacks;
        // The ids are captured by value because the callback is kept beyond this pass of the loop.
        callbacks.onDamage = [this, executorId, victimId](HexEvent* event) {
            processDamageEvent(event, executorId, victimId);
        };
        // A defence leaves nothing to do but to end the track.
        callbacks.onDefense = [](HexEvent*) {};
        // The track must exist before the attack is posted: the attack resolves at once, and its
        // outcome would otherwise come before anything follows it. The returned id goes into the
        // event and ties the two together.
        const uint64_t trackId = tracker.follow(std::move(callbacks), subscriptionLabel());
        // Rolled anew for each victim, so creatures on one cell can take different amounts. A
        // total below zero is raised to 0 in the event: a roll of 2 with a bonus of -5 is posted
        // as 0, not -3.
        const int32_t damage = rollWithBonuses(executorId, damageRollId);
        // Straight to the attack start: the cell strike needs no reach test
        // and resolves at once.
        EventHandler::addEvent(HexEvent::makeAttackStartEvent(
            executorId, victimId, executorId, std::max(damage, 0), 1, 1,
            HexCombatHandler::TERRAIN_ABILITY_ATTACK_TYPE, getDiceType(), HexCombatHandler::ABILITY_ATTACK_SOURCE, 0,
            marker, trackId, now, now, 0));
    }
}

void ThrowDamageOverTimeBeamAbility::processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t victimId) {
    // The damage actually dealt, after defence and the victim's health cap.
    const int32_t dealt = event->getValue<int32_t>(HexEvent::DAMAGE_VALUE);
    // The dealt amount is the base of the lasting damage: if 10 was rolled but 4 dealt, 4 is
    // passed on. Here the victim's id comes before the executor's, the reverse of this method's
    // own parameters, and both have the same type.
    getWorld()->getDamageOverTimeManager()->applyEffect(
        victimId, executorId, getDiceType(), dealt, damageOverTime.tickInterval, damageOverTime.duration,
        damageOverTime.decayType, damageOverTime.decayValue, damageOverTime.statusIcon,
        damageOverTime.statusDescription, damageOverTime.type, damageOverTime.causesBlood, damageOverTime.effect);
}

void ThrowDamageOverTimeBeamAbility::loadDefinition(HexAbilityLibrary& library,
                                                    const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_GROUND);
    uint64_t damageRollId = 0;
    int32_t range = 0;
    uint64_t attackEffectId = 0;
    uint64_t preAttackEffectId = 0;
    uint64_t projectileEffectId = 0;
    std::vector<BeamTileDef> tiles;
    DamageOverTimeProperties dot;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addDamageRollHandler(handlers, "ATTACK_DAMAGE", damageRollId);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", attackEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_ATTACK_EFFECT", preAttackEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    handlers["TILE_AND_DELAY"] = [&tiles](const std::string& value) {
        tiles.push_back(readBeamTileDef(value));
    };
    // Adds the damage-over-time keys to the same map, so it must come before readProperties.
    dot.addHandlers(handlers);
    HexAbilityLibrary::readProperties(entries, handlers);
    // Needs the finished values of both effects and the full tile list, so it runs after reading
    // and before the values are registered.
    library.addThrowTiming(projectileEffectId, preAttackEffectId, tiles);

    // Passed by position: attack, pre-attack and projectile effect, then the damage roll. All four
    // ids share one type, so a wrong order would still compile.
    registerKind<ThrowDamageOverTimeBeamAbility>(library, common, attackEffectId, preAttackEffectId, projectileEffectId,
                                                 damageRollId, range, tiles, dot.type, dot.tickInterval, dot.duration,
                                                 dot.decayType, dot.decayValue, dot.statusIcon, dot.statusDescription,
                                                 dot.causesBlood, dot.effect);
}
