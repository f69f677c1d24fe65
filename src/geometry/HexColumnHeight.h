// The height of every terrain column: 64 levels, 0 at the bottom to 63 at the
// top. The terrain, its saved images, the generators, the network's column
// form and the tables indexed by level all size themselves from this one value.
#pragma once

#include <cstdint>

inline constexpr int32_t HEX_COLUMN_HEIGHT = 64;
