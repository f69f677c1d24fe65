// The dice, attack and source kinds of combat. HexCombatHandler keeps them
// under their old names (HexCombatHandler::DiceType,
// HexCombatHandler::NO_DICE); they travel in many events and definitions, so
// they live here, in a header of their own that every layer may include. The
// numbers travel in events and saved games; never renumber them.
#pragma once

#include <cstdint>

struct CombatKinds {
    // "MEELE" is the spelling of the data files and saved games.
    enum DiceType : uint32_t {
        NO_DICE = 0, // the dice type of every defence roll
        MEELE_DICE = 1,
        RANGED_DICE = 2,
        SPELL_DICE = 3,
    };

    // How an attack reaches: melee needs distance only and has a fixed flight
    // time; every other type also needs a clear line and flies per tile.
    enum AttackType : uint32_t {
        NO_ATTACK_TYPE = 0,
        MEELE_ATTACK_TYPE = 1,
        RANGED_ATTACK_TYPE = 2,
        BOOMERANG_ATTACK_TYPE = 3, // also shows a return flight
        TERRAIN_ABILITY_ATTACK_TYPE = 4,
    };

    // Where an attack comes from.
    enum AttackSource : uint32_t {
        ABILITY_ATTACK_SOURCE = 0, // abilities, damage over time and every other non-weapon source
        WEAPON_ATTACK_SOURCE = 1,  // the creature's own weapon attack
    };
};
