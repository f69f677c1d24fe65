#include "items/HexItemListLibrary.h"

HexItemListLibrary* HexItemListLibrary::getInstance() {
    static HexItemListLibrary instance;
    return &instance;
}

uint64_t HexItemListLibrary::getItemListId(const std::string& name) const {
    auto found = listIds.find(name);
    return found == listIds.end() ? 0 : found->second;
}
