#include "control/HexMinimapMarkerManager.h"

HexMinimapMarkerManager::HexMinimapMarkerManager() { markers.max_load_factor(1.0f); }

uint64_t HexMinimapMarkerManager::getMarker(const HexCoord& cell) const {
    const auto it = markers.find(cell);
    return it != markers.end() ? it->second : 0;
}
