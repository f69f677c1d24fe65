#include "items/HexItem.h"

HexItem::HexItem(uint64_t id) : id(id) { properties[VALID] = 1; }

HexItem::HexItem(InvalidTag) : id(0) {}

HexItem::~HexItem() = default;

HexItem* HexItem::getInvalidItem() {
    static HexItem invalid{InvalidTag{}};
    return &invalid;
}
