// The loader shared by the kinds whose only key of their own is EFFECT, a
// visual effect name (the step and linked teleports, vanishing): it reads the
// common keys over the kind's start values and registers a factory that
// builds the kind with the six base arguments and the effect id.
#pragma once

#include "HexFileLoader.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/HexAbilityLibrary.h"

#include <cstdint>
#include <memory>

template <typename Kind>
void loadEffectKindDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries,
                              CommonAbilityProperties common) {
    uint64_t effectId = 0;
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<Kind>(world, typeId, common.targetType, common.delayGroup, common.icon,
                                              instanceId, effectId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
