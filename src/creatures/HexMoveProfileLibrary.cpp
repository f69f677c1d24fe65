#include "creatures/HexMoveProfileLibrary.h"

HexMoveProfileLibrary* HexMoveProfileLibrary::getInstance() {
    static HexMoveProfileLibrary instance;
    return &instance;
}

uint64_t HexMoveProfileLibrary::getMoveProfileId(const std::string& name) const {
    auto found = profileIds.find(name);
    return found == profileIds.end() ? 0 : found->second;
}
