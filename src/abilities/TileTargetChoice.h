// How the tile kinds (LOOT_TILES, TRANSFORM_TILES) choose the cell they act
// on: the aimed cell when it qualifies, else the cell above it, so that
// aiming at the ground under a plant reaches the plant. A test of one cell
// answers 0 (out of reach), 1 (in reach, not a cell the kind acts on) or 2
// (in reach and fit).
#pragma once

#include "abilities/HexAbility.h"
#include "geometry/HexCoord.h"

class TileTargetChoice {
public:
    TileTargetChoice() = delete;

    // CAN_EXECUTE with chosen set to the first fit cell; CANNOT_REACH when
    // neither cell is in reach, else INVALID_TARGET_TILE.
    template <typename CellTest>
    static HexAbility::ExecuteCheckResult choose(const HexCoord& aim, CellTest test, HexCoord& chosen) {
        const int aimed = test(aim);
        if (aimed == 2) {
            chosen = aim;
            return HexAbility::CAN_EXECUTE;
        }
        const HexCoord above = aim + HexCoord(0, 0, 1);
        const int upper = test(above);
        if (upper == 2) {
            chosen = above;
            return HexAbility::CAN_EXECUTE;
        }
        return aimed == 0 && upper == 0 ? HexAbility::CANNOT_REACH : HexAbility::INVALID_TARGET_TILE;
    }
};
