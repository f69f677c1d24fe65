#include "abilities/HexAbilityLibrary.h"

HexAbilityLibrary* HexAbilityLibrary::getInstance() {
    static HexAbilityLibrary instance;
    return &instance;
}

uint64_t HexAbilityLibrary::getAbilityId(const std::string& name) const {
    auto found = abilityIds.find(name);
    return found == abilityIds.end() ? 0 : found->second;
}
