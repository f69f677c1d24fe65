#include "behavior/HexBrainLibrary.h"

HexBrainLibrary* HexBrainLibrary::getInstance() {
    static HexBrainLibrary instance;
    return &instance;
}

uint64_t HexBrainLibrary::getBrainId(const std::string& name) const {
    auto found = brainIds.find(name);
    return found == brainIds.end() ? 0 : found->second;
}
