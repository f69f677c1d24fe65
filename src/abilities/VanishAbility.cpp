#include "abilities/VanishAbility.h"

#include "HexWorld.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

VanishAbility::VanishAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                             uint64_t iconId, uint64_t instanceId, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId) {}

void VanishAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexCreature* user = getWorld()->getCreature(executorId);
    if (user == HexCreature::getInvalidCreature()) {
        return; // no user (an item firing on its own); the shared placeholder is never changed
    }
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(user->getPos(), 0, effectId));
    user->setDeadState();
    getWorld()->removeCreature(executorId);
}

void VanishAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    common.usableFromInventory = true;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<VanishAbility>(world, typeId, common.targetType, common.delayGroup,
                                                       common.icon, instanceId, effectId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
