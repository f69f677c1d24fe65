#include "geometry/HexGeometry.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <queue>
#include <vector>

namespace {

HexCoord sameHeightNeighbour(const HexCoord& tile, HexCoord2d::HexDirection direction) {
    HexCoord2d unit = HexCoord2d::HexCoord2dFromDirection(direction);
    return {tile.q + unit.q, tile.r + unit.r, tile.z};
}

int32_t countSameHeightNeighbours(const std::set<HexCoord>& area, const HexCoord& tile) {
    int32_t count = 0;
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS)
        if (area.contains(sameHeightNeighbour(tile, d))) ++count;
    return count;
}

// Linear merges: the inputs are sorted, so results are built in order with an
// end hint instead of one tree search per element.
template <typename T>
std::set<T> difference(const std::set<T>& a, const std::set<T>& b) {
    std::set<T> result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

// Sorts a list made of sorted runs of runLength items each (the last may be
// shorter) by merging neighbouring runs pairwise, and drops the repeats.
template <typename T>
void mergeRunsUnique(std::vector<T>& items, std::size_t runLength) {
    if (runLength == 0) {
        items.clear();
        return;
    }
    for (std::size_t width = runLength; width < items.size(); width *= 2) {
        for (std::size_t first = 0; first + width < items.size(); first += 2 * width) {
            const std::size_t last = std::min(first + 2 * width, items.size());
            std::inplace_merge(items.begin() + static_cast<std::ptrdiff_t>(first),
                               items.begin() + static_cast<std::ptrdiff_t>(first + width),
                               items.begin() + static_cast<std::ptrdiff_t>(last));
        }
    }
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

} // namespace

std::set<HexCoord> HexGeometry::getUnion(const std::set<HexCoord>& a, const std::set<HexCoord>& b) {
    std::set<HexCoord> result;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

std::set<HexCoord> HexGeometry::getIntersection(const std::set<HexCoord>& a, const std::set<HexCoord>& b) {
    const std::set<HexCoord>& smaller = a.size() <= b.size() ? a : b;
    const std::set<HexCoord>& larger = a.size() <= b.size() ? b : a;
    std::set<HexCoord> result;
    for (const HexCoord& tile : smaller)
        if (larger.contains(tile)) result.insert(result.end(), tile);
    return result;
}

std::set<HexCoord> HexGeometry::subtractArea(const std::set<HexCoord>& a, const std::set<HexCoord>& b) {
    return difference(a, b);
}

std::set<HexCoord2d> HexGeometry::subtractArea(const std::set<HexCoord2d>& a, const std::set<HexCoord2d>& b) {
    return difference(a, b);
}

std::set<HexCoord> HexGeometry::getAreaBorder(const std::set<HexCoord>& area) {
    std::set<HexCoord> result;
    for (const HexCoord& tile : area)
        if (countSameHeightNeighbours(area, tile) < 6) result.insert(result.end(), tile);
    return result;
}

std::set<HexCoord> HexGeometry::expandAreaBorder(const std::set<HexCoord>& area) {
    std::set<HexCoord> result;
    for (const HexCoord& cell : expandedAreaCells(area)) result.insert(result.end(), cell);
    return result;
}

std::vector<HexCoord> HexGeometry::expandedAreaCells(const std::set<HexCoord>& area) {
    // The area in order, then the area moved one step in each direction:
    // moving every cell by the same step keeps their order, so the list is
    // seven sorted runs, merged instead of sorted.
    const std::size_t count = area.size();
    std::vector<HexCoord> cells;
    cells.reserve(count * 7);
    cells.assign(area.begin(), area.end());
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS)
        for (std::size_t i = 0; i < count; ++i) cells.push_back(sameHeightNeighbour(cells[i], d));
    mergeRunsUnique(cells, count);
    return cells;
}

std::set<HexCoord2d> HexGeometry::expandAreaBorder(const std::set<HexCoord2d>& area) {
    const std::size_t count = area.size();
    std::vector<HexCoord2d> columns;
    columns.reserve(count * 7);
    columns.assign(area.begin(), area.end());
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS)
        for (std::size_t i = 0; i < count; ++i) columns.push_back(columns[i] + HexCoord2d::HexCoord2dFromDirection(d));
    mergeRunsUnique(columns, count);
    std::set<HexCoord2d> result;
    for (const HexCoord2d& column : columns) result.insert(result.end(), column);
    return result;
}

std::set<HexCoord> HexGeometry::removeAreaOutliers(const std::set<HexCoord>& area) {
    std::set<HexCoord> result;
    for (const HexCoord& tile : area)
        if (countSameHeightNeighbours(area, tile) > 1) result.insert(result.end(), tile);
    return result;
}

std::set<HexCoord> HexGeometry::getAreaCentroid(const std::set<HexCoord>& area) {
    std::set<HexCoord> current = area;
    while (!current.empty()) {
        std::set<HexCoord> inner = subtractArea(current, getAreaBorder(current));
        if (inner.empty()) break;
        current = std::move(inner);
    }
    return current;
}

std::set<HexCoord> HexGeometry::erodeFromPoint(const std::set<HexCoord>& area, const HexCoord& start) {
    std::set<HexCoord> remaining = area;
    // The queue may hold a tile more than once; only tiles still present are
    // removed and expanded, so each tile is processed once.
    std::queue<HexCoord> pending;
    pending.push(start);
    while (!pending.empty()) {
        HexCoord tile = pending.front();
        pending.pop();
        if (remaining.erase(tile) == 0) continue;
        for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) pending.push(sameHeightNeighbour(tile, d));
        pending.push({tile.q, tile.r, tile.z - 1});
        pending.push({tile.q, tile.r, tile.z + 1});
    }
    return remaining;
}

std::set<HexCoord> HexGeometry::erodeFromPointWithLimit(const std::set<HexCoord>& area, const HexCoord& start,
                                                        int32_t limit) {
    std::set<HexCoord> remaining = area;
    std::queue<HexCoord> pending;
    pending.push(start);
    while (!pending.empty()) {
        HexCoord tile = pending.front();
        pending.pop();
        int64_t reach = static_cast<int64_t>(start.getDistance2d(tile)) +
                        std::abs(static_cast<int64_t>(start.z) - static_cast<int64_t>(tile.z));
        if (reach > limit) continue;
        if (remaining.erase(tile) == 0) continue;
        // Side neighbours only: the fill stays on the start's level.
        for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) pending.push(sameHeightNeighbour(tile, d));
    }
    return remaining;
}

std::set<HexCoord2d> HexGeometry::flattenArea(const std::set<HexCoord>& area) {
    std::set<HexCoord2d> result;
    // Tiles of one column are adjacent in the order and columns come in order.
    for (const HexCoord& tile : area) result.insert(result.end(), HexCoord2d(tile));
    return result;
}

int32_t HexGeometry::getAreaMinHeight(const std::set<HexCoord>& area) {
    int32_t lowest = std::numeric_limits<int32_t>::max();
    for (const HexCoord& tile : area) lowest = std::min(lowest, tile.z);
    return lowest;
}

int32_t HexGeometry::getAreaMaxHeight(const std::set<HexCoord>& area) {
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (const HexCoord& tile : area) highest = std::max(highest, tile.z);
    return highest;
}

std::set<HexCoord> HexGeometry::getMinHeightArea(const std::set<HexCoord>& area) {
    std::set<HexCoord> result;
    // The order walks each column upwards, so its first tile is its lowest.
    bool first = true;
    HexCoord2d lastColumn;
    for (const HexCoord& tile : area) {
        HexCoord2d column(tile);
        if (first || column != lastColumn) result.insert(result.end(), tile);
        first = false;
        lastColumn = column;
    }
    return result;
}
