// The markers that this process's player has put on the minimap: at most one
// per cell, each a marker type that is the sprite id of the picture drawn
// there. Every world, server or client, owns one. The action and minimap
// windows add, remove, list and draw markers; the player-state loader writes
// them to the player's local "minimap_markers.txt" and reads them back.
//
// It also knows the marker types the player may choose from (the sprites
// named by the string list "minimap_markers") and the rotating markers: a
// group of six pictures of one marker (a string list named in the list
// "rotating_minimap_markers_groups"), of which the one drawn turns with the
// camera in steps of 60 degrees, so that an arrow keeps pointing the same way
// in the world.
//
// Threads: main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class HexStringListLibrary;

class HexMinimapMarkerManager {
public:
    using Markers = std::unordered_map<HexCoord, uint64_t>; // cell -> marker type (sprite id)
    // A sprite file name -> its sprite id (0 for a name that names no sprite).
    using SpriteLookup = std::function<uint64_t(const std::string&)>;

    static constexpr const char* MARKERS_LIST = "minimap_markers";
    static constexpr const char* ROTATING_GROUPS_LIST = "rotating_minimap_markers_groups";
    static constexpr size_t ROTATING_GROUP_SIZE = 6;

    // Loads the rotating groups from the process-wide string lists and
    // sprites. Throws (a runtime error "<group name> must have 6 entries.")
    // for a group that does not name exactly six sprites.
    HexMinimapMarkerManager();
    virtual ~HexMinimapMarkerManager() = default;

    // The most markers a player keeps: one placed at a time by hand, never
    // near this many. The saved markers file holds no more.
    static constexpr size_t MAX_MARKERS = 10000;

    // Sets the cell's marker, replacing one already there. Any number is
    // taken as the type. A new cell past MAX_MARKERS markers gets none.
    void addMarker(const HexCoord& cell, uint64_t markerType);
    // Removes the cell's marker, if it has one.
    void removeMarker(const HexCoord& cell) { markers.erase(cell); }
    // The cell's marker type, 0 when it has none.
    uint64_t getMarker(const HexCoord& cell) const;
    // Every marker, in no particular order.
    const Markers& getAllMarkers() const { return markers; }

    // The selectable marker types, in the order of "minimap_markers"; built
    // on the first call, once per process, and the same list afterwards.
    static const std::vector<uint64_t>& getAllMarkerIds();
    // Whether a marker may be of this type: a picture, that is a sprite the
    // sprite registry names, one of getAllMarkerIds or a picture of a
    // rotating group. Any other number would be drawn as nothing.
    bool isMarkerType(uint64_t markerType) const;

    // Whether the sprite belongs to a rotating group.
    bool isRotatingMarker(uint64_t spriteId) const { return rotatingMarkers.count(spriteId) != 0; }
    // The sprite to draw for the marker at the camera angle (degrees): the
    // member of its group (angle / 60 + its own place) mod 6 places on; a
    // sprite of no group is drawn as it is.
    uint64_t getRotatedMarker(uint64_t spriteId, int32_t angle) const;

    // Fills the groups from the process-wide lists and sprites.
    void loadRotatingMarkers();
    // Fills the groups from the given lists, naming sprites through lookup;
    // groups loaded before are dropped first. Throws as the constructor.
    void loadRotatingMarkers(const HexStringListLibrary& lists, const SpriteLookup& lookup);

private:
    Markers markers;
    std::unordered_map<uint64_t, std::vector<uint64_t>> rotatingGroups; // group (list) id -> its six sprite ids
    std::unordered_map<uint64_t, uint64_t> rotatingMarkers;            // sprite id -> group id
};
