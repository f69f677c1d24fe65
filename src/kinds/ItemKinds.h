// The property slots of an item and the slots an item can be worn or carried
// in. HexItem keeps them under their old names (HexItem::Property,
// HexItem::VALID); they live here, in a header of their own, so that events and
// the data file reader can name them without knowing items. The numbers travel
// in events and saved games; never renumber them.
#pragma once

#include <cstdint>

struct ItemKinds {
    // The 25 integer property slots of an item; the numbers travel in events
    // and saved games. Slot 14 carries no meaning.
    enum Property : uint32_t {
        VALID = 0,                    // 1 for a live item, 0 for the invalid and erased items
        TYPE = 1,                     // item type id
        ORIENTATION = 2,              // facing 0 to 5 of an item on terrain
        GRAPHICS = 3,                 // sprite id
        WEIGHT = 4,                   // weight of the whole stack (and of a carrier's contents)
        MAX_STACK_SIZE = 5,           // largest stack; 1 or less: does not stack
        CURRENT_STACK_SIZE = 6,       // units in this stack
        SLOT_TYPE = 7,                // a SlotType
        CONTAINER_SIZE = 8,           // definition: slot count; live item: id of its own container, 0 none
        TILE_ID = 9,                  // tile type the item stands for while on terrain, 0 none
        ATTACK_TYPE = 10,             // HexCombatHandler::AttackType of a weapon
        DICE_TYPE = 11,               // HexCombatHandler::DiceType of a weapon
        ATTACK_RANGE = 12,            // weapon range in cells
        ATTACK_PROJECTILE_DELAY = 13, // projectile flight delay in ticks
        BLOCKED_HEALTH = 15,          // blocked while directly in a creature's inventory
        BLOCKED_STAMINA = 16,
        BLOCKED_BLUE_MANA = 17,
        BLOCKED_RED_MANA = 18,
        BLOCKED_BROWN_MANA = 19,
        BLOCKED_WHITE_MANA = 20,
        BLOCKED_BLACK_MANA = 21,
        EFFECT = 22,         // visual-effect id
        HIT_EFFECT = 23,     // visual-effect id
        DEFENSE_EFFECT = 24, // visual-effect id
        // The run-time meaning of CONTAINER_SIZE, under the name older code uses.
        CONTAINER_ID = CONTAINER_SIZE,
    };

    static constexpr uint32_t NUM_PROPERTIES = 25;

    // Where an item can be worn or carried. The slot words carry other numbers
    // than in HexContainer's slot types (ACCESSORY_SLOT is 7 here).
    enum SlotType : uint32_t {
        NO_SLOT = 0,
        FEET_SLOT = 1,
        LEGS_SLOT = 2,
        TORSO_SLOT = 3,
        HEAD_SLOT = 4,
        HAND_SLOT = 5,
        TWO_HANDS_SLOT = 6,
        ACCESSORY_SLOT = 7,
        INVENTORY_SLOT = 8,
        UNMOVABLE = 9, // furniture: fits no slot, creatures may not drag it
    };
};
