// When a falling ticking value (health, nutrition) reaches 0: the tick the
// health and nutrition managers schedule their one-shot check for.
#pragma once

#include <cstdint>

namespace ticking_zero {

// now + 1 - trunc(value * 65536 / rate) for a negative rate, formed in 64
// bits so that values of 32768 and more do not overflow; a tick past the
// last one a 32-bit clock holds becomes that last tick. A rate of 0 or more
// never reaches 0: the answer is 0 then, and nothing is divided.
uint32_t zeroTick(int32_t value, int32_t rate, uint32_t now);

} // namespace ticking_zero
