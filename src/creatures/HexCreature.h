// A creature of the world: its id, its 88 integer properties in a base and an
// effective set, its abilities, stat effects and cooldowns, its place and the
// step it is taking, its target with the automatic attacks on it, and its
// death. The world owns every creature and registers it by id; all other code
// refers to it by id and looks it up through the world. Every change others
// must learn of is announced on the event bus.
//
// Health, stamina, the five manas and nutrition regenerate without per-tick
// work: each stores an anchor value, an anchor tick and a rate in 1/65536
// units per tick, and every read computes the amount from them.
//
// Threads: changed on the main thread only, inside event handlers; worker
// threads reach creatures through HexWorld::getCreatureThreadSafe and only
// read them.
#pragma once

#include "abilities/HexAbility.h"
#include "geometry/HexCoord.h"
#include "kinds/CreatureKinds.h"
#include "kinds/ManaColor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreature : public CreatureKinds {
public:
    // The property slots, the two property arrays and the stat effect kinds come from CreatureKinds
    // (kinds/CreatureKinds.h), which events and data files include without this class; they are reached
    // under this class's name as before (HexCreature::...).

    using Properties = std::array<int32_t, NUM_PROPERTIES>;

    // The queued follow-up action of a step.
    enum MoveType : uint32_t {
        MOVE_NONE = 0,
        MOVE_STEP = 1,
        MOVE_ROTATE = 2,
    };

    // One status effect on the creature, one per source id (an ability, an
    // item, a manager).
    struct StatEffect {
        StatEffectType type = STAT_DELTA;
        Property property = VALID; // the property it changes
        int32_t value = 0;         // for STAT_DICE_BONUS: a dice-bonus id
        uint64_t iconId = 0;       // sprite id of the status icon, 0 none
        uint32_t startTick = 0;    // game tick the effect began
        uint32_t endTick = 0;      // game tick it ends, 0 without end
    };

    // The slots of one regenerating resource.
    struct TickingProperties {
        Property current;
        Property max;
        Property blocked;
        Property regen;    // rate in 1/65536 units per tick
        Property tick;     // anchor tick of current
        Property fullTime; // ticks to regenerate from 0 to max
    };
    static const TickingProperties health_properties;
    static const TickingProperties stamina_properties;
    static const TickingProperties mana_properties; // blue mana
    static const TickingProperties red_mana_properties;
    static const TickingProperties brown_mana_properties;
    static const TickingProperties white_mana_properties;
    static const TickingProperties black_mana_properties;
    static const TickingProperties nutrition_properties;

    // Id of the shared invalid creature.
    static constexpr uint64_t INVALID_CREATURE_ID = 201;

    // A creature with a fresh id from the global id counter; both property
    // arrays are 0 and are the caller's to fill.
    HexCreature();
    // A creature with this id; both property arrays become the given values.
    HexCreature(uint64_t id, const Properties& values);
    // A creature with this id whose VALID and ALIVE are 1 and every other
    // property 0 (tests and simple set-ups).
    explicit HexCreature(uint64_t id);
    virtual ~HexCreature();
    HexCreature(const HexCreature&) = delete;
    HexCreature& operator=(const HexCreature&) = delete;

    // The one shared creature that stands for every id the world does not
    // hold: id 201, VALID and ALIVE 0. It reacts to no event; never change it.
    static HexCreature* getInvalidCreature();

    void setHexWorld(HexWorld* value) { world = value; }
    HexWorld* getHexWorld() const { return world; }
    uint64_t getId() const { return id; }
    HexCoord getPos() const { return pos; }
    // The cell for worker threads, which read it while the main thread moves
    // the creature: a whole cell, the one before or after a move, never a mix.
    HexCoord getPosThreadSafe() const;
    // Whether the creature is alive (effective ALIVE not 0), for worker
    // threads, which ask it while the main thread may kill the creature or
    // replace its properties.
    bool isAliveThreadSafe() const { return sharedAlive.load(std::memory_order_acquire) != 0; }

    // ---- Properties. A ticking slot (a CURRENT slot) reads its computed amount.
    int32_t getProperty(Property property, PropertyType type) const;
    // Stores the value (re-anchoring and re-deriving the rate of a resource as
    // needed) and announces one CREATURE_UPDATE_PROPERTY_EVENT.
    void setProperty(Property property, int32_t value, PropertyType type);
    // The effective NAME as text; empty for a string id the string library
    // does not hold (a client then asks its server for the text).
    std::string getNameText() const;
    const Properties& getAllProperties(PropertyType type) const { return propertiesOf(type); }
    // Replaces the whole array; announces nothing and re-anchors nothing.
    void setAllProperties(const Properties& values, PropertyType type);

    static bool isTickingProperty(Property property);
    static bool isRegenProperty(Property property);      // MAX and full time of health, stamina, manas
    static bool isRegenValueProperty(Property property); // the eight REGEN slots
    // The group of a CURRENT, MAX, REGEN or full-time slot; throws
    // "Invalid ticking property." for any other slot.
    static const TickingProperties& getTickingProperties(Property property);
    // Throws "Invalid mana color." outside 0 to 4.
    static const TickingProperties& getManaTickingProperties(ManaColor color);
    // The rate that regenerates max in fullTime ticks, at least 1; 0 when
    // fullTime <= 0.
    static int32_t calculateRegen(int32_t max, int32_t fullTime);

    // The current amount of a resource: anchor + elapsed * rate, within 0 and
    // MAX - BLOCKED.
    int32_t getTickingProperty(Property property, PropertyType type) const;
    // Stores min(value, MAX - BLOCKED) anchored at the current tick; a value
    // below 0 is stored as 0 and announced as CREATURE_PROPERTY_CONSTRAINT_EVENT.
    void setTickingProperty(Property property, int32_t value, PropertyType type);
    int32_t calculateRegenProperty(Property property, PropertyType type) const;

    // ---- Abilities (instance ids; duplicates possible).
    const std::vector<uint64_t>& getAbilities() const { return abilities; }
    const std::vector<uint64_t>& getBaseAbilities() const { return baseAbilities; }
    bool isAbility(uint64_t abilityId) const;
    void addAbility(uint64_t abilityId);
    void addBaseAbility(uint64_t abilityId);
    void removeAbility(uint64_t abilityId);
    void setAllAbilities(const std::vector<uint64_t>& abilityIds);

    // ---- Cooldowns per delay group: (start tick, duration).
    std::pair<uint32_t, uint32_t> getAbilityGroupCooldownTicks(HexAbility::DelayGroup group) const;
    bool isAbilityGroupOnCooldown(HexAbility::DelayGroup group) const;
    void processAbilityUseEvent(HexEvent* event);

    // ---- Stat effects, one per source id.
    void addStatEffect(uint64_t sourceId, const StatEffect& effect);
    void addEffect(uint64_t sourceId, const StatEffect& effect) { addStatEffect(sourceId, effect); }
    void removeStatEffect(uint64_t sourceId);
    const std::map<uint64_t, StatEffect>& getEffects() const { return effects; }

    // ---- Steps.
    // Moves the creature at once; announces CREATURE_UPDATE_POS_EVENT.
    void setPos(const HexCoord& cell);
    // Starts a step from the current cell lasting MOVE_DELAY * 100 / speed
    // ticks; the position switches halfway. Speed must be above 0.
    void startMove(const HexCoord& target, int32_t speed);
    // Starts a step with given ticks (a client mirroring the server's step).
    void setMove(const HexCoord& start, const HexCoord& target, uint32_t startTick, uint32_t endTick);
    void processTickEvent(HexEvent* event);
    // Ends a running step where the creature stands, without an end event.
    void cancelMove();
    // Queues one follow-up action for the end of the running step, replacing
    // an earlier one; nothing once the queue is disabled.
    void setNextMove(MoveType type, HexCoord2d::HexDirection direction);
    void disableMoveQueue() { moveQueueEnabled = false; }
    MoveType getNextMoveType() const { return nextMoveType; }
    HexCoord getStartPos() const { return startPos; }
    HexCoord getTargetPos() const { return targetPos; }
    uint32_t getMoveStartTick() const { return moveStartTick; }
    uint32_t getMoveHalfwayTick() const { return moveHalfwayTick; }
    uint32_t getMoveEndTick() const { return moveEndTick; }

    // ---- Target and attacks.
    // Chooses a target (0 clears it); the first attack check comes half an
    // attack delay later.
    void setTarget(uint64_t creatureId);
    uint64_t getTarget() const { return target; }
    uint32_t getAttackTick() const { return attackTick; }
    bool isTargetReachable() const;
    void attackTarget();
    void processAttackTickEvent(HexEvent* event);
    void processSelfMoveEvent(HexEvent* event);
    void processTargetMoveEvent(HexEvent* event);
    void processTargetDestroyedEvent(HexEvent* event);

    // ---- Damage and death.
    // Lowers health (a negative amount heals); a lethal blow kills first.
    void applyDamage(int32_t amount);
    // Dies: ALIVE 0, no step callbacks, no target, DEATH_EVENT.
    void kill();
    // Leaves play without dying: kill without the ALIVE test and DEATH_EVENT.
    void setDeadState();
    // Drops the five single subscriptions; the own-id ones stay.
    void cancelAllSubscriptions();

    // Starts fetching the line of getId, getPos, getTarget and the first
    // effective slots, for a caller about to read them of many creatures.
    void prefetchNeighbourView() const { __builtin_prefetch(&id); }

private:
    struct InvalidTag {};
    explicit HexCreature(InvalidTag);

    const Properties& propertiesOf(PropertyType type) const {
        return type == BASE_PROPERTIES ? baseProperties : effectiveProperties;
    }
    Properties& propertiesOf(PropertyType type) {
        return type == BASE_PROPERTIES ? baseProperties : effectiveProperties;
    }
    int32_t stored(Property property, PropertyType type) const { return propertiesOf(type)[property]; }
    int32_t& stored(Property property, PropertyType type) { return propertiesOf(type)[property]; }
    void subscribeToEvents();
    void endMove();
    // Copies pos to the cell that worker threads read; main thread only.
    void publishPos();
    // Copies the effective ALIVE slot to the copy that worker threads read;
    // main thread only, after every change of that slot.
    void publishAlive() { sharedAlive.store(effectiveProperties[ALIVE], std::memory_order_release); }
    void scheduleAttackCheck();
    void combatMovementCheck();

    Properties baseProperties{}; // BASE_PROPERTIES
    // What a creature's neighbours read of it most (its id, cell and target,
    // then VALID, TYPE and ALIVE, the first effective slots) starts a cache
    // line and fits in it: in a crowd each line of another creature read is a
    // cache miss.
    alignas(64) uint64_t id;
    HexCoord pos;                           // current cell
    uint64_t target = 0;                    // target creature id, 0 none
    Properties effectiveProperties{};       // EFFECTIVE_PROPERTIES
    std::vector<uint64_t> abilities;        // ability instance ids it has now
    std::vector<uint64_t> baseAbilities;    // the innate ones, given by its type
    std::map<uint64_t, StatEffect> effects; // source id -> effect
    // The cell as worker threads read it, written by the main thread with
    // every change of pos (publishPos). An odd version marks a write under way.
    std::atomic<uint32_t> sharedPosVersion{0};
    std::atomic<int32_t> sharedPosQ{0};
    std::atomic<int32_t> sharedPosR{0};
    std::atomic<int32_t> sharedPosZ{0};
    std::atomic<int32_t> sharedAlive{0}; // the effective ALIVE slot as worker threads read it (publishAlive)
    HexCoord startPos;                   // cell where the running or last step began
    HexCoord targetPos;                  // cell where the running or last step ends
    uint32_t moveStartTick = 0;          // game ticks of the running or last step
    uint32_t moveHalfwayTick = 0;
    uint32_t moveEndTick = 0;
    MoveType nextMoveType = MOVE_NONE; // queued follow-up action
    HexCoord2d::HexDirection nextMoveDirection = HexCoord2d::HexDirection(0);
    bool moveQueueEnabled = true;
    uint32_t attackTick = 0;                                                   // tick of the next attack check, 0 none
    std::map<HexAbility::DelayGroup, std::pair<uint32_t, uint32_t>> cooldowns; // (start tick, duration)
    HexWorld* world = nullptr;                                                 // the owning world, not owned
    std::unique_ptr<EventSubscription> targetRemovedSubscription;
    std::unique_ptr<EventSubscription> targetMoveSubscription;
    std::unique_ptr<EventSubscription> halfwayTickSubscription;
    std::unique_ptr<EventSubscription> endTickSubscription;
    std::unique_ptr<EventSubscription> attackTickSubscription;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // the two own-id ones of construction
};
