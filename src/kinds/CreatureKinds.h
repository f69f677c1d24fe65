// The property slots of a creature, which of its two property arrays a value
// belongs to, and the kinds of stat effect. HexCreature keeps them under their
// old names (HexCreature::Property, HexCreature::VALID); they live here, in a
// header of their own, so that events and the data file reader can name them
// without knowing creatures. The numbers travel in events and saved games;
// never renumber them.
#pragma once

#include <cstdint>

struct CreatureKinds {
    // The 88 integer property slots of a creature, 0 to 87. Values 18, 23, 28,
    // 33, 38, 43, 48, 53, 61, 69 and 71 are slots without a written keyword.
    enum Property : uint32_t {
        VALID = 0,
        TYPE = 1,
        NAME = 2,
        BRAIN = 3,
        CORPSE = 4,
        BLOOD = 5,
        LOOT = 6,
        ALIVE = 7,
        ORIENTATION = 8,
        MOVE_STATE = 9,
        MOVE_DELAY = 10,
        STEP_HEIGHT = 11,
        CLEARANCE_HEIGHT = 12,
        NAME_HEIGHT = 13,
        MAX_HEALTH = 14,
        CURRENT_HEALTH = 15,
        BLOCKED_HEALTH = 16,
        HEALTH_REGEN = 17, // health regained per tick, in 1/65536 units
        HEALTH_TICK = 18,  // anchor tick of CURRENT_HEALTH
        MAX_STAMINA = 19,
        CURRENT_STAMINA = 20,
        BLOCKED_STAMINA = 21,
        STAMINA_REGEN = 22,
        STAMINA_TICK = 23,
        MAX_BLUE_MANA = 24,
        CURRENT_BLUE_MANA = 25,
        BLOCKED_BLUE_MANA = 26,
        BLUE_MANA_REGEN = 27,
        BLUE_MANA_TICK = 28,
        MAX_RED_MANA = 29,
        CURRENT_RED_MANA = 30,
        BLOCKED_RED_MANA = 31,
        RED_MANA_REGEN = 32,
        RED_MANA_TICK = 33,
        MAX_BROWN_MANA = 34,
        CURRENT_BROWN_MANA = 35,
        BLOCKED_BROWN_MANA = 36,
        BROWN_MANA_REGEN = 37,
        BROWN_MANA_TICK = 38,
        MAX_WHITE_MANA = 39,
        CURRENT_WHITE_MANA = 40,
        BLOCKED_WHITE_MANA = 41,
        WHITE_MANA_REGEN = 42,
        WHITE_MANA_TICK = 43,
        MAX_BLACK_MANA = 44,
        CURRENT_BLACK_MANA = 45,
        BLOCKED_BLACK_MANA = 46,
        BLACK_MANA_REGEN = 47,
        BLACK_MANA_TICK = 48,
        MAX_NUTRITION = 49,
        CURRENT_NUTRITION = 50,
        BLOCKED_NUTRITION = 51,
        NUTRITION_REGEN = 52,
        NUTRITION_TICK = 53,
        FULL_HEALTH_REGEN_TIME = 54,
        FULL_STAMINA_REGEN_TIME = 55,
        FULL_BLUE_MANA_REGEN_TIME = 56,
        FULL_RED_MANA_REGEN_TIME = 57,
        FULL_BROWN_MANA_REGEN_TIME = 58,
        FULL_WHITE_MANA_REGEN_TIME = 59,
        FULL_BLACK_MANA_REGEN_TIME = 60,
        FULL_NUTRITION_REGEN_TIME = 61, // never used to derive a rate
        LEVEL = 62,
        EXPERIENCE = 63,
        REWARD_EXPERIENCE = 64,
        MEELE_DICE_LEVEL = 65,
        RANGED_DICE_LEVEL = 66,
        SPELL_DICE_LEVEL = 67,
        INVENTORY_ID = 68,
        STOMACH_ID = 69,
        DIET = 70, // item list id of what the creature eats
        DIET_ID = 70,
        ACTIVE_WEAPON_SLOT = 71, // inventory slot of the active weapon, -1 none
        ATTACK_ID = 72,          // id of the creature's attack dice roll
        ATTACK_TYPE = 73,
        ATTACK_DICE_TYPE = 74,
        ATTACK_RANGE = 75,
        ATTACK_DELAY = 76,
        ATTACK_PROJECTILE_DELAY = 77,
        DEFENSE_ID = 78,
        GRAPHICS_ID = 79,
        EXTRA_GRAPHICS_ID = 80,
        ATTACK_EFFECT_ID = 81,
        ATTACK_HIT_EFFECT_ID = 82,
        DEFENSE_EFFECT_ID = 83,
        MOVE_PROFILE_ID = 84,
        MOVE_PROFILE = 84,
        OPENS_DOORS = 85,
        MOVES_ITEMS = 86,
        USES_LADDERS = 87,
    };

    static constexpr uint32_t NUM_PROPERTIES = 88;

    // Which of a creature's two property arrays a value belongs to.
    enum PropertyType : uint32_t {
        BASE_PROPERTIES = 0,      // the creature's own values
        EFFECTIVE_PROPERTIES = 1, // base plus equipment and stat effects
    };

    // Kinds of stat effect.
    enum StatEffectType : uint32_t {
        STAT_DELTA = 0,
        STAT_OVERRIDE = 1,
        STAT_PERCENT = 2,
        STAT_INVERSE_PERCENT = 3,
        STAT_ICON = 4,       // shows an icon and a text only; no keyword in definition files
        STAT_DICE_BONUS = 5, // the effect's value is a dice-bonus id
    };
};
