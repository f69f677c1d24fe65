/*
 * Turns one attack on a creature into a lasting effect. The target check and the launch are left
 * to the shared attack helper; when a hit is reported, its damage becomes the amount per step
 * handed to the world's damage-over-time manager. Control therefore runs from can_execute_custom
 * to execute_custom and later, through a callback, to processDamageEvent.
 */
#include "abilities/DamageOverTimeAttackAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "events/HexEvent.h"

#include <memory>
#include <string>

// Inside the initialisers the name attack means the constructor parameter, which hides the member
// being built from it.
DamageOverTimeAttackAbility::DamageOverTimeAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                         const AbilityCreatureAttack::Settings& attack,
                                                         uint64_t targetListId,
                                                         const DamageOverTimeProperties& damageOverTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attack(*this, attack),
      targetListId(targetListId), damageOverTime(damageOverTime) {}

HexAbility::ExecuteCheckResult DamageOverTimeAttackAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                               HexFace::Face, uint64_t targetId) {
    return attack.checkTarget(executorId, targetId, targetListId);
}

void DamageOverTimeAttackAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // Both ids are captured by value because the outcome can arrive after this call has returned.
    // The callback also holds a plain this pointer, so it must not run once the ability is gone.
    attack.launch(executorId, targetId,
                  [this, executorId, targetId](HexEvent* event) { processDamageEvent(event, executorId, targetId); });
}

void DamageOverTimeAttackAbility::processDamageEvent(HexEvent* event, uint64_t executorId, uint64_t targetId) {
    const auto damage = static_cast<double>(event->getValue<int32_t>(HexEvent::DAMAGE_VALUE));
    HexDamageOverTimeManager* manager = getWorld()->getDamageOverTimeManager();
    if (manager == nullptr) {
        return; // only a server runs damage over time
    }
    const DamageOverTimeProperties& d = damageOverTime;
    // Victim first, attacker second: both are 64-bit ids, so swapping them would still compile.
    manager->applyEffect(targetId, executorId, getDiceType(), damage, d.tickInterval, d.duration, d.decayType,
                         d.decayValue, d.statusIcon, d.statusDescription, d.type, d.causesBlood, d.effect);
}

void DamageOverTimeAttackAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    AbilityCreatureAttack::Settings attack;
    std::string targetList;
    DamageOverTimeProperties damageOverTime;

    // The handlers write into the locals above while readProperties runs, so they must all be
    // added before it, and the factory must be registered after it to copy finished values.
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    AbilityCreatureAttack::addSettingHandlers(library, handlers, attack);
    AbilityCreatureAttack::addTargetListHandler(handlers, targetList);
    damageOverTime.addHandlers(handlers);
    HexAbilityLibrary::readProperties(entries, handlers);

    // The capture is by value because the locals end with this function while the factory is
    // called later; capturing by reference would dangle.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Creature lists load after the abilities: the name is looked up per instance.
        const uint64_t listId = HexCreatureListLibrary::getInstance()->getCreatureListId(targetList);
        return makeKind<DamageOverTimeAttackAbility>(common, world, typeId, instanceId, attack, listId, damageOverTime);
    });
}
