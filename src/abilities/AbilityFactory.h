// How a kind's loader turns its definition into instances: every kind's
// constructor starts with (world, type id, target type, delay group, icon,
// instance id), and every new instance then gets the common properties of
// its definition (costs, cooldown, dice settings). makeKind does both for one
// instance; registerKind registers, for the definition being read, a factory
// that makes each instance from copies of the given values. Kinds that work
// something out per instance call makeKind from a factory of their own.
//
// Main thread only, like the library.
#pragma once

#include "abilities/CommonAbilityProperties.h"
#include "abilities/HexAbilityLibrary.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

class HexWorld;

template <typename Kind, typename... Args>
std::unique_ptr<HexAbility> makeKind(const CommonAbilityProperties& common, HexWorld* world, uint64_t typeId,
                                     uint64_t instanceId, Args&&... args) {
    auto ability = std::make_unique<Kind>(world, typeId, common.targetType, common.delayGroup, common.icon,
                                          instanceId, std::forward<Args>(args)...);
    HexAbilityLibrary::applyCommonProperties(*ability, common);
    return ability;
}

template <typename Kind, typename... Args>
void registerKind(HexAbilityLibrary& library, const CommonAbilityProperties& common, const Args&... args) {
    library.registerFactory(
        [common, values = std::make_tuple(args...)](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
            return std::apply(
                [&](const auto&... value) { return makeKind<Kind>(common, world, typeId, instanceId, value...); },
                values);
        });
}
