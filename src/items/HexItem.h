// The item record. For now this header holds only the property slot
// enumeration that travels in events; the record comes with the item subsystem,
// which also names the remaining slots.
#pragma once

#include <cstdint>

class HexItem {
public:
    // The 25 integer property slots of an item, 0 to 24.
    enum Property : uint32_t {
        VALID = 0,
        TYPE = 1, // the item type id
    };
    static constexpr uint32_t NUM_PROPERTIES = 25;
};
