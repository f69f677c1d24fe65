// The key binding library. For now this header holds only the input action
// type carried by INPUT_ACTION_EVENT; the actions themselves are named by the
// key binding table that comes with the library.
#pragma once

#include <cstdint>

class HexInputLibrary {
public:
    enum Action : int32_t {};
};
