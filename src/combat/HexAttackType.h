// How an attack travels. The combat handler exposes this as
// HexCombatHandler::AttackType.
#pragma once

#include <cstdint>

enum class HexAttackType : int32_t {
    NO_ATTACK_TYPE = 0,
    MEELE_ATTACK_TYPE = 1,
    RANGED_ATTACK_TYPE = 2,
    BOOMERANG_ATTACK_TYPE = 3,
    TERRAIN_ABILITY_ATTACK_TYPE = 4,
};
