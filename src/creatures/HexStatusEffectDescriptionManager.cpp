#include "creatures/HexStatusEffectDescriptionManager.h"

void HexStatusEffectDescriptionManager::addDescription(uint64_t effectId, const std::string& text) {
    descriptions[effectId] = text;
}

void HexStatusEffectDescriptionManager::removeDescription(uint64_t effectId) {
    descriptions.erase(effectId);
}

std::string HexStatusEffectDescriptionManager::getDescription(uint64_t effectId) const {
    auto found = descriptions.find(effectId);
    return found == descriptions.end() ? std::string() : found->second;
}
