/*
 * Plays an effect on the cell of the creature that uses the ability and then takes that creature
 * out of the world, all within one call of execute_custom. loadDefinition prepares the shared
 * settings and leaves reading and registration to the generic effect loader.
 */
#include "abilities/VanishAbility.h"

#include "HexWorld.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/EffectKindLoader.h"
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
    // The effect takes its cell from the creature, so it is queued before the removal below.
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(user->getPos(), 0, effectId));
    user->setDeadState();
    getWorld()->removeCreature(executorId);
}

void VanishAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    // Set before the loader gets the settings, as an addition to what activeKind fills in.
    common.usableFromInventory = true;
    loadEffectKindDefinition<VanishAbility>(library, entries, common);
}
