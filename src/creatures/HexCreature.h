// A creature of the world: its id, its 88 integer properties in a base and an
// effective set, its place and step, its target, its innate abilities and its
// stat effects. The world owns every creature and registers it by id; all
// other code refers to it by id and looks it up through the world.
//
// Threads: changed on the main thread only; worker threads reach creatures
// through HexWorld::getCreatureThreadSafe and only read them.
#pragma once

#include "geometry/HexCoord.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexWorld;

class HexCreature {
public:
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
        HEALTH_REGEN = 17,
        MAX_STAMINA = 19,
        CURRENT_STAMINA = 20,
        BLOCKED_STAMINA = 21,
        STAMINA_REGEN = 22,
        MAX_BLUE_MANA = 24,
        CURRENT_BLUE_MANA = 25,
        BLOCKED_BLUE_MANA = 26,
        BLUE_MANA_REGEN = 27,
        MAX_RED_MANA = 29,
        CURRENT_RED_MANA = 30,
        BLOCKED_RED_MANA = 31,
        RED_MANA_REGEN = 32,
        MAX_BROWN_MANA = 34,
        CURRENT_BROWN_MANA = 35,
        BLOCKED_BROWN_MANA = 36,
        BROWN_MANA_REGEN = 37,
        MAX_WHITE_MANA = 39,
        CURRENT_WHITE_MANA = 40,
        BLOCKED_WHITE_MANA = 41,
        WHITE_MANA_REGEN = 42,
        MAX_BLACK_MANA = 44,
        CURRENT_BLACK_MANA = 45,
        BLOCKED_BLACK_MANA = 46,
        BLACK_MANA_REGEN = 47,
        MAX_NUTRITION = 49,
        CURRENT_NUTRITION = 50,
        BLOCKED_NUTRITION = 51,
        NUTRITION_REGEN = 52,
        FULL_HEALTH_REGEN_TIME = 54,
        FULL_STAMINA_REGEN_TIME = 55,
        FULL_BLUE_MANA_REGEN_TIME = 56,
        FULL_RED_MANA_REGEN_TIME = 57,
        FULL_BROWN_MANA_REGEN_TIME = 58,
        FULL_WHITE_MANA_REGEN_TIME = 59,
        FULL_BLACK_MANA_REGEN_TIME = 60,
        LEVEL = 62,
        EXPERIENCE = 63,
        REWARD_EXPERIENCE = 64,
        MEELE_DICE_LEVEL = 65,
        RANGED_DICE_LEVEL = 66,
        SPELL_DICE_LEVEL = 67,
        INVENTORY_ID = 68,
        DIET = 70,
        ATTACK_ID = 72, // id of the creature's attack dice roll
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

    // Kinds of stat effect; value 4 exists but has no written keyword.
    enum StatEffectType : uint32_t {
        STAT_DELTA = 0,
        STAT_OVERRIDE = 1,
        STAT_PERCENT = 2,
        STAT_INVERSE_PERCENT = 3,
        STAT_DICE_BONUS = 5, // the effect's value is a dice-bonus id
    };

    using Properties = std::array<int32_t, NUM_PROPERTIES>;

    // One status effect on the creature, keyed in the effects by its source id.
    struct StatEffect {
        StatEffectType type = STAT_DELTA;
        Property property = VALID; // the property it changes
        int32_t value = 0;         // for STAT_DICE_BONUS: a dice-bonus id
        uint64_t iconId = 0;       // sprite id of the status icon; 0 none
        uint32_t startTick = 0;    // game tick the effect began; 0 with endTick 0: until removed
        uint32_t endTick = 0;      // game tick the effect ends
    };

    // A valid, living creature with every other property 0.
    explicit HexCreature(uint64_t id);
    virtual ~HexCreature();
    HexCreature(const HexCreature&) = delete;
    HexCreature& operator=(const HexCreature&) = delete;

    // The one shared creature that stands for every id the world does not
    // hold: id 0, VALID 0. Never change it.
    static HexCreature* getInvalidCreature();

    uint64_t getId() const { return id; }
    int32_t getProperty(Property property, PropertyType type) const;
    void setProperty(Property property, int32_t value, PropertyType type);
    const Properties& getAllProperties(PropertyType type) const;
    void setAllProperties(const Properties& values, PropertyType type);

    HexCoord getPos() const { return pos; }
    HexCoord getTargetPos() const { return targetPos; }
    // Moves the creature at once; posts CREATURE_UPDATE_POS_EVENT (new, old cell).
    void setPos(const HexCoord& cell);
    // Starts a step from start to target between the two game ticks.
    void setMove(const HexCoord& start, const HexCoord& target, uint32_t startTick, uint32_t endTick);
    void setTarget(uint64_t creatureId) { target = creatureId; }
    uint64_t getTarget() const { return target; }

    const std::vector<uint64_t>& getBaseAbilities() const { return baseAbilities; }
    void addBaseAbility(uint64_t abilityId) { baseAbilities.push_back(abilityId); }

    const std::multimap<uint64_t, StatEffect>& getEffects() const { return effects; }
    void addEffect(uint64_t sourceId, const StatEffect& effect) { effects.emplace(sourceId, effect); }
    // One effect per source: replaces the source's effects; announces
    // STAT_EFFECT_UPDATE_EVENT (creature, source id).
    void addStatEffect(uint64_t sourceId, const StatEffect& effect);
    // Erases the source's effects, if any; announces STAT_EFFECT_UPDATE_EVENT
    // in every case.
    void removeStatEffect(uint64_t sourceId);

    void setHexWorld(HexWorld* value) { world = value; }
    HexWorld* getHexWorld() const { return world; }

    // Not alive any more, without a death: ALIVE 0 (announced), no step, no
    // target, and the creature's own subscriptions cancelled.
    void setDeadState();

private:
    struct InvalidTag {};
    explicit HexCreature(InvalidTag);

    uint64_t id;
    HexWorld* world = nullptr;           // the world that registered it
    std::array<Properties, 2> properties{}; // indexed by PropertyType
    HexCoord pos;
    HexCoord targetPos;                  // end cell of the current step
    uint32_t moveStartTick = 0;          // game tick the current step began
    uint32_t moveEndTick = 0;            // game tick the current step completes
    uint64_t target = 0;                 // creature id of the current target, 0 none
    std::vector<uint64_t> baseAbilities; // ids of its innate abilities, in order
    std::multimap<uint64_t, StatEffect> effects; // source id -> effect
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // the creature's own
};
