#include "items/HexLootLibrary.h"

HexLootLibrary* HexLootLibrary::getInstance() {
    static HexLootLibrary instance;
    return &instance;
}

uint64_t HexLootLibrary::getLootId(const std::string& name) const {
    auto found = lootIds.find(name);
    return found == lootIds.end() ? 0 : found->second;
}
