#include "graphics/HexVisualEffectLibrary.h"

HexVisualEffectLibrary* HexVisualEffectLibrary::getInstance() {
    static HexVisualEffectLibrary instance;
    return &instance;
}

uint64_t HexVisualEffectLibrary::getVisualEffectId(const std::string& name) const {
    auto found = effectIds.find(name);
    return found == effectIds.end() ? 0 : found->second;
}
