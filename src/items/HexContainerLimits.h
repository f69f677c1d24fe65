// The most slots a container may have: far above any bag, chest or body the
// definitions make (the item and creature libraries refuse larger ones), and
// the most a saved container may claim, so that a damaged save cannot make
// the load spend memory without bound. Apart from HexContainer, which nearly
// every source includes, so that the limit can change without rebuilding them.
#pragma once

#include <cstdint>

inline constexpr int32_t MAX_CONTAINER_SLOTS = 4096;
