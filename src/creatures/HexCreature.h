// A creature of the world: its id, its 88 integer properties in a base and an
// effective set, its place and step, its target, its innate abilities and its
// stat effects. The world owns every creature and registers it by id; all
// other code refers to it by id and looks it up through the world.
//
// Threads: changed on the main thread only; worker threads reach creatures
// through HexWorld::getCreatureThreadSafe and only read them.
#pragma once

#include "creatures/HexCreatureProperty.h"
#include "creatures/HexStatEffectType.h"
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
    using Property = HexCreatureProperty;
    using enum HexCreatureProperty;
    using StatEffectType = HexStatEffectType;
    using enum HexStatEffectType;

    // Which of the two property arrays a value belongs to.
    enum PropertyType : int32_t {
        BASE_PROPERTIES = 0,      // the creature's own values
        EFFECTIVE_PROPERTIES = 1, // after equipment and status effects
    };

    static constexpr std::size_t NUM_PROPERTIES = 88;
    using Properties = std::array<int32_t, NUM_PROPERTIES>;

    // One status effect on the creature, keyed in the effects by its source id.
    struct StatEffect {
        StatEffectType type = StatEffectType::STAT_DELTA;
        Property property = Property::VALID; // the property it changes
        int32_t value = 0;                   // for STAT_DICE_BONUS: a dice-bonus id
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
