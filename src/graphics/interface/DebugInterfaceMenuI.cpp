/*
 * Both setBorders forms end in the four-integer one, which stores the edges and derives centre and
 * size from them. The focus test and the occupied areas read only those derived values, so an edge
 * written without setBorders would leave them stale.
 */
#include "graphics/interface/DebugInterfaceMenuI.h"

#include "HexIdMaker.h"

#include <cmath>

DebugInterfaceMenuI::DebugInterfaceMenuI(HexWorld* world, bool occupiesArea)
    : world(world), id(HexIdMaker::getInstance()->getUniqueId()), occupiesArea(occupiesArea) {}

void DebugInterfaceMenuI::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    minX = newMinX;
    maxX = newMaxX;
    minY = newMinY;
    maxY = newMaxY;
    // Sums wrap as 32-bit integers would; the halves are single precision.
    const auto sumX = static_cast<int32_t>(static_cast<uint32_t>(minX) + static_cast<uint32_t>(maxX));
    const auto sumY = static_cast<int32_t>(static_cast<uint32_t>(minY) + static_cast<uint32_t>(maxY));
    // Edges 0 and 201 give centre 100.5 and size 201; the half pixel is kept.
    center = {static_cast<double>(static_cast<float>(sumX) * 0.5f), static_cast<double>(static_cast<float>(sumY) * 0.5f)};
    size = {static_cast<double>(static_cast<float>(maxX - minX)), static_cast<double>(static_cast<float>(maxY - minY))};
}

void DebugInterfaceMenuI::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    // This call is virtual, so a derived override of the four-integer form runs here too.
    setBorders(static_cast<int32_t>(newCenter.x - newSize.x / 2), static_cast<int32_t>(newCenter.x + newSize.x / 2),
               static_cast<int32_t>(newCenter.y - newSize.y / 2), static_cast<int32_t>(newCenter.y + newSize.y / 2));
}

std::vector<DebugInterfaceMenuI::Area> DebugInterfaceMenuI::getOccupiedAreas() { return {{center, size}}; }

bool DebugInterfaceMenuI::checkFocus(HexDraw::vec2d point) {
    // The edge itself is outside: for 0 to 200, x = 200 gives 100 < 100, which fails.
    focused = std::abs(point.x - center.x) < size.x / 2 && std::abs(point.y - center.y) < size.y / 2;
    return focused;
}
