// The cells of beam patterns and the throw timing of thrown beams. A beam
// cell is a column offset from the anchor, written for a user facing
// direction 2, with the delay in ticks after which the cell acts. The throw
// timing of a thrown beam type lets the player's aiming predict when the
// landing cell is hit.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>

struct BeamTileDef {
    HexCoord2d offset; // from the anchor, for facing direction 2
    int32_t delay = 0; // ticks after the anchor time
};

struct ThrowTiming {
    uint64_t projectile_effect = 0; // visual effect of the throw, 0 none
    uint64_t pre_attack_effect = 0; // played on a cell before it is hit, 0 none
    int32_t landing_delay = 0;      // delay of the pattern's (0, 0) cell
};
