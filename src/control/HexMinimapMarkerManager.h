// The markers that this process's player has put on the minimap: at most one
// per cell, each a marker type that is the sprite id of the picture drawn
// there. Every world, server or client, owns one. The action and minimap
// windows add and remove markers; the player-state loader writes them to the
// player's local "minimap_markers.txt" and reads them back.
//
// Threads: main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <unordered_map>

class HexMinimapMarkerManager {
public:
    using Markers = std::unordered_map<HexCoord, uint64_t>; // cell -> marker type (sprite id)

    HexMinimapMarkerManager();
    virtual ~HexMinimapMarkerManager() = default;

    // Sets the cell's marker, replacing one already there. Any number is
    // taken as the type.
    void addMarker(const HexCoord& cell, uint64_t markerType) { markers[cell] = markerType; }
    // Removes the cell's marker, if it has one.
    void removeMarker(const HexCoord& cell) { markers.erase(cell); }
    // The cell's marker type, 0 when it has none.
    uint64_t getMarker(const HexCoord& cell) const;
    // Every marker, in no particular order.
    const Markers& getAllMarkers() const { return markers; }

private:
    Markers markers;
};
