// The cells of a beam or raise pattern and how they land in the world.
// Patterns are written for a user facing direction 2: (0, 1) is the cell in
// front, (0, 0) the anchor itself. A use turns each offset by 2 - facing
// sixth-turns about the anchor (the user, or the landing cell of a throw).
// The beam and raise kinds read them from their TILE_AND_DELAY lines with the
// readers below; ThrowTiming is what a throwing beam type records so that
// the player's targeting can lead a moving creature.
#pragma once

#include "abilities/AbilityPropertyHandlers.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>
#include <vector>

// One cell of a beam; always at the anchor's height.
struct BeamTileDef {
    HexCoord2d offset; // column offset from the anchor, for facing direction 2
    int32_t delay = 0; // ticks from the use (or the landing) to the warning effect
    bool operator==(const BeamTileDef&) const = default;
};

// One cell of a raise; z is a height offset that turning leaves alone.
struct RaiseTileDef {
    HexCoord offset;   // (q, r) turned like a beam offset, z added as it stands
    int32_t delay = 0; // ticks
    bool operator==(const RaiseTileDef&) const = default;
};

// When a thrown beam's anchor cell is struck, relative to the throw.
struct ThrowTiming {
    uint64_t projectile_effect = 0; // visual effect of the projectile; 0 none
    uint64_t pre_attack_effect = 0; // warning effect before the strike; 0 none
    int32_t landing_delay = 0;      // delay of the first (0, 0) cell, ticks
};

// Where a pattern cell lands for an anchor and a facing (0 to 5).
inline HexCoord placeBeamTile(const HexCoord& anchor, int32_t facing, const HexCoord2d& offset) {
    const HexCoord2d turned = offset.getRotation(2 - facing);
    return anchor + HexCoord(turned.q, turned.r, 0);
}

inline HexCoord placeRaiseTile(const HexCoord& anchor, int32_t facing, const HexCoord& offset) {
    return anchor + offset.getRotation(2 - facing);
}

// A TILE_AND_DELAY value "(q,r),delay" of a beam, "(q,r,z),delay" of a raise;
// a value of another shape throws "Error. Wrong number of parameters for
// TILE_AND_DELAY.", parts that are no numbers throw the conversion's error.
BeamTileDef readBeamTileDef(const std::string& value);
RaiseTileDef readRaiseTileDef(const std::string& value);

// TILE_AND_DELAY, repeatable: each line appends one cell.
void addBeamTileHandler(AbilityPropertyHandlers& handlers, std::vector<BeamTileDef>& tiles);
void addRaiseTileHandler(AbilityPropertyHandlers& handlers, std::vector<RaiseTileDef>& tiles);
