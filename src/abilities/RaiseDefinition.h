// The keys that every raise kind reads the same way: the visual effects shown
// before and at each raise, the tile type that rises with how long it stands,
// and the pattern of cells. The raise kinds add their own keys beside these.
#pragma once

#include "abilities/AbilityPropertyHandlers.h"
#include "abilities/BeamTileDef.h"

#include <cstdint>
#include <vector>

struct RaiseDefinition {
    uint64_t raiseEffect = 0;    // visual effect at the raise; 0 none
    uint64_t preRaiseEffect = 0; // warning effect before the raise; 0 none
    int32_t tileType = 0;        // 0 when no tile type bears the name
    uint32_t tileDuration = 3000;
    std::vector<RaiseTileDef> tiles;

    // RAISE_EFFECT, PRE_RAISE_EFFECT, TILE_TYPE, TILE_DURATION and the
    // repeatable TILE_AND_DELAY.
    void addHandlers(AbilityPropertyHandlers& handlers);

    // RAISE_EFFECT and PRE_RAISE_EFFECT (visual-effect names) alone, for a
    // kind whose raised tiles come from keys of its own.
    static void addEffectHandlers(AbilityPropertyHandlers& handlers, uint64_t& raiseEffect, uint64_t& preRaiseEffect);
};
