// Writes and reads "minimap_markers.txt", one of the player-local files of a
// world: the markers this process's player has put on the minimap, one pair
// per marker in the section "markers" (the cell, the marker's sprite id). The
// save-file handler makes one on the stack with the world for each save and
// load. Main thread only.
#pragma once

#include <string>

class HexWorld;

class HexMinimapLoader {
public:
    explicit HexMinimapLoader(HexWorld* world);
    virtual ~HexMinimapLoader() = default;

    // No section at all when there is no marker. The pairs follow the marker
    // table's own order. False after an "Error. " line.
    bool saveMarkersToDisk(const std::string& path);
    // Adds every marker of every "markers" section, a later pair for the same
    // cell replacing an earlier one; markers at cells the file does not name
    // stay. Throws the reader's error, the coordinate errors of SaveSerializer
    // and "stoull" for a type that is no number; every pair is read before
    // the first marker is added, so a damaged file adds none.
    void loadMarkersFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
