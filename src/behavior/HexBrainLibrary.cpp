#include "behavior/HexBrainLibrary.h"

#include "behavior/HexCreatureBrain.h"

#include <cinttypes>
#include <cstdio>

HexBrainLibrary* HexBrainLibrary::getInstance() {
    static HexBrainLibrary instance;
    return &instance;
}

uint64_t HexBrainLibrary::getBrainId(const std::string& name) const {
    auto found = brainIds.find(name);
    return found == brainIds.end() ? 0 : found->second;
}

std::unique_ptr<HexCreatureBrain> HexBrainLibrary::makeBrain(HexWorld* world, uint64_t creatureId, uint64_t brainTypeId,
                                                            bool) const {
    // No brain definitions are held yet, so every type is unknown here.
    std::printf("Error. Invalid brain type %" PRIu64 " for creature %" PRIu64 ".\n", brainTypeId, creatureId);
    std::fflush(stdout);
    return std::make_unique<HexCreatureBrain>(world);
}
