#include "geometry/GrowingCellSet.h"

#include <algorithm>

const HexCoord& GrowingCellSet::cellAt(std::size_t index) {
    if (!added.empty()) {
        // Each added cell went into the set fresh, so the two runs share no
        // cell and the merge keeps the set's own order.
        std::sort(added.begin(), added.end());
        const std::size_t kept = inOrder.size();
        inOrder.insert(inOrder.end(), added.begin(), added.end());
        std::inplace_merge(inOrder.begin(), inOrder.begin() + static_cast<std::ptrdiff_t>(kept), inOrder.end());
        added.clear();
    }
    return inOrder.at(index);
}
