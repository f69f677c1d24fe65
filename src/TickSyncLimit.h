// How far a clock may lag the server's tick for TickHandler::syncToTick to
// announce every tick it skips. Further behind, the clock jumps, and the
// one-shot tick subscriptions on the way never run: a client's copy of the
// world then catches up the steps a jump skipped.
#pragma once

#include <cstdint>

inline constexpr uint32_t MAX_ANNOUNCED_TICK_SKIP = 1000;
