#include "abilities/HexAbilityLibrary.h"

#include "abilities/HexAbility.h"

#include <iostream>

HexAbilityLibrary* HexAbilityLibrary::getInstance() {
    static HexAbilityLibrary instance;
    return &instance;
}

uint64_t HexAbilityLibrary::getAbilityId(const std::string& name) const {
    auto found = abilityIds.find(name);
    return found == abilityIds.end() ? 0 : found->second;
}

std::string HexAbilityLibrary::getAbilityName(uint64_t typeId) const {
    for (const auto& [name, id] : abilityIds) {
        if (id == typeId) return name;
    }
    return "invalid";
}

uint64_t HexAbilityLibrary::createImplicitPassiveStatAbility(HexCreature::Property property,
                                                             HexCreature::StatEffectType effectType, int32_t value) {
    const uint64_t typeId = nextId++;
    abilityIds[std::string(IMPLICIT_ABILITY_PREFIX) + std::to_string(typeId)] = typeId;
    implicitAbilities[typeId] = ImplicitPassiveStat{property, effectType, value};
    return typeId;
}

std::unique_ptr<HexAbility> HexAbilityLibrary::makeAbility(HexWorld* world, uint64_t typeId, uint64_t instanceId) const {
    // No ability definitions are held yet, so every type is undefined here.
    std::cout << "Error. Invalid ability_type_id = " << typeId << '\n' << std::flush;
    return std::make_unique<HexAbility>(world, 0, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, instanceId);
}
