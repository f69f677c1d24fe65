#include "items/HexItemLibrary.h"

HexItemLibrary* HexItemLibrary::getInstance() {
    static HexItemLibrary instance;
    return &instance;
}

uint64_t HexItemLibrary::getItemId(const std::string& name) const {
    auto found = itemIds.find(name);
    return found == itemIds.end() ? 0 : found->second;
}

std::string HexItemLibrary::getItemName(uint64_t typeId) const {
    for (const auto& [name, id] : itemIds) {
        if (id == typeId) {
            return name;
        }
    }
    return "invalid";
}
