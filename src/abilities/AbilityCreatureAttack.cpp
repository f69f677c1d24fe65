/*
 * Checks whether a creature may be attacked, then launches the attack and plays its effects as
 * events come back. launch builds callbacks around the settings, hands them to the tracker for a
 * track id, and posts the attack request carrying that id. The start event schedules the
 * pre-attack effect, while defence and damage events play the attack effect. The callbacks capture
 * this object, which the tracker member keeps from being copied or moved.
 */
#include "abilities/AbilityCreatureAttack.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <string>
#include <utility>

// The settings are copied, so later changes to the caller's struct have no effect here, but the
// ability is held by reference and must outlive this object.
AbilityCreatureAttack::AbilityCreatureAttack(const HexAbility& ability, const Settings& settings)
    : ability(ability), settings(settings) {}

void AbilityCreatureAttack::addSettingHandlers(HexAbilityLibrary& library,
                                               HexAbilityLibrary::PropertyHandlers& handlers, Settings& settings) {
    library.addDamageRollHandler(handlers, "ATTACK_DAMAGE", settings.rollId);
    HexAbilityLibrary::addAttackTypeHandler(handlers, settings.attackType);
    HexAbilityLibrary::addMaxRangeHandler(handlers, settings.range);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", settings.attackEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_ATTACK_EFFECT", settings.preAttackEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", settings.projectileEffect);
}

// The handler stores a reference to targetList, so that string must still exist when the handler
// runs.
void AbilityCreatureAttack::addTargetListHandler(HexAbilityLibrary::PropertyHandlers& handlers,
                                                 std::string& targetList) {
    handlers["TARGET_LIST"] = [&targetList](const std::string& value) { targetList = HexFileLoader::trim(value); };
}

HexAbility::ExecuteCheckResult AbilityCreatureAttack::checkTarget(uint64_t executorId, uint64_t targetId,
                                                                 uint64_t targetListId) const {
    const HexWorld* world = ability.getWorld();
    const HexCreature* executor = world->getCreature(executorId);
    const HexCreature* target = world->getCreature(targetId);
    bool listed = true;
    // List id 0 means no restriction, so listed stays true.
    if (targetListId != 0) {
        // The step through uint32_t prevents sign extension: a type of -1 becomes 4294967295
        // rather than 18446744073709551615.
        const auto type = static_cast<uint64_t>(
            static_cast<uint32_t>(target->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)));
        listed = HexCreatureListLibrary::getInstance()->getCreatureList(targetListId).count(type) != 0;
    }
    if (!HexCombatHandler::isAttackReachable(world, executor, target, settings.range, settings.attackType)) {
        return HexAbility::CANNOT_REACH;
    }
    return listed ? HexAbility::CAN_EXECUTE : HexAbility::INVALID_TARGET_CREATURE;
}

// The order matters: the track is followed before the request is posted, so its events find their
// subscriptions in place. endWhenRemoved comes after follow because it ignores an id that is not
// yet followed. No onUnreachable is set, so that outcome ends the track without an effect or a
// call to onHit.
uint64_t AbilityCreatureAttack::launch(uint64_t executorId, uint64_t targetId, HitCallback onHit) {
    AbilityAttackTracker::Callbacks callbacks;
    // Without a pre-attack effect onStart stays empty, and the tracker then subscribes to no start
    // event.
    if (settings.preAttackEffect != 0) {
        callbacks.onStart = [this, targetId](HexEvent* event) {
            const uint64_t trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
            const uint32_t endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
            // Played where the victim is when the projectile arrives.
            tracker.attach(trackId, EventHandler::subscribeToTickEvent(
                                        endTick,
                                        [this, targetId](HexEvent*) {
                                            const HexCreature* target = ability.getWorld()->getCreature(targetId);
                                            ability.triggerEffect(target->getPos(), targetId,
                                                                  settings.preAttackEffect);
                                        },
                                        subscriptionLabel()));
        };
    }
    callbacks.onDefense = [this](HexEvent* event) { playAttackEffect(event); };
    callbacks.onDamage = [this, onHit = std::move(onHit)](HexEvent* event) {
        playAttackEffect(event);
        if (onHit) onHit(event);
    };
    const uint64_t trackId = tracker.follow(std::move(callbacks), subscriptionLabel());
    tracker.endWhenRemoved(trackId, targetId, subscriptionLabel());

    // A roll that bonuses push below zero counts as no damage: -3 becomes 0, while 7 stays 7.
    const int32_t damage = std::max(0, ability.rollWithBonuses(executorId, settings.rollId));
    EventHandler::addEvent(HexEvent::makeCustomAttackRequestEvent(
        executorId, targetId, executorId, damage, settings.range, ability.getProjectileDuration(settings.projectileEffect),
        settings.attackType, ability.getDiceType(), HexCombatHandler::ABILITY_ATTACK_SOURCE, 0,
        settings.projectileEffect, trackId, static_cast<uint32_t>(ability.getEffectDuration(settings.preAttackEffect))));
    return trackId;
}

// The target comes from the event's TARGET_ID, so one method serves both the defence and the
// damage callback.
void AbilityCreatureAttack::playAttackEffect(HexEvent* event) const {
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    ability.triggerEffect(ability.getWorld()->getCreature(targetId)->getPos(), targetId, settings.attackEffect);
}
