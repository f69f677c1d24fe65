#include "behavior/conditions/ConditionPropertyRatioRange.h"

#include <cmath>
#include <limits>

namespace {

// Truncated toward zero and held within 32 bits (a ratio such as 1e300 or a
// NaN read from a brain file must not become undefined behaviour).
int32_t toBound(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::pair<int32_t, int32_t> ConditionPropertyRatioRange::getBounds(const HexCreature& creature) const {
    const double reference = tickingGroup != nullptr
                                 ? creature.getProperty(tickingGroup->max, HexCreature::EFFECTIVE_PROPERTIES)
                                 : creature.getProperty(property, HexCreature::BASE_PROPERTIES);
    return {toBound(minRatio * reference), toBound(reference * maxRatio)};
}
