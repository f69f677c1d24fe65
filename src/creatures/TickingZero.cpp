#include "creatures/TickingZero.h"

#include <algorithm>
#include <limits>

namespace ticking_zero {

uint32_t zeroTick(int32_t value, int32_t rate, uint32_t now) {
    if (rate >= 0) {
        return 0;
    }
    // value >= 0 and rate < 0: the quotient is 0 or negative.
    const int64_t quotient = static_cast<int64_t>(value) * 65536 / rate;
    const int64_t tick = static_cast<int64_t>(now) + 1 - quotient;
    return static_cast<uint32_t>(std::min<int64_t>(tick, std::numeric_limits<uint32_t>::max()));
}

} // namespace ticking_zero
