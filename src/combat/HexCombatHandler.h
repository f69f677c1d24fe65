// The server's combat handler. For now this header holds only the combat
// enumerations that travel in attack, defence and damage events.
#pragma once

#include <cstdint>

class HexCombatHandler {
public:
    // "MEELE" is the spelling of the data files and saved games.
    enum DiceType : uint32_t {
        NO_DICE = 0,
        MEELE_DICE = 1,
        RANGED_DICE = 2,
        SPELL_DICE = 3,
    };

    enum AttackType : uint32_t {
        NO_ATTACK_TYPE = 0,
        MEELE_ATTACK_TYPE = 1,
        RANGED_ATTACK_TYPE = 2,
        BOOMERANG_ATTACK_TYPE = 3,
        TERRAIN_ABILITY_ATTACK_TYPE = 4,
    };

    // Where an attack comes from.
    enum AttackSource : uint32_t {
        ABILITY_ATTACK_SOURCE = 0, // abilities, damage over time and every other non-weapon source
        WEAPON_ATTACK_SOURCE = 1,  // the creature's own weapon attack
    };

    // The dice a weapon attack of that type rolls: melee dice for melee,
    // ranged dice for ranged and boomerang attacks, none otherwise.
    static DiceType getWeaponDiceType(AttackType type) {
        switch (type) {
        case MEELE_ATTACK_TYPE: return MEELE_DICE;
        case RANGED_ATTACK_TYPE:
        case BOOMERANG_ATTACK_TYPE: return RANGED_DICE;
        default: return NO_DICE;
        }
    }
};
