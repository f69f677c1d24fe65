// Runs damage over time: poison, burning, bleeding. An instance sits on one
// creature and every fixed number of ticks asks the combat handler for a
// direct amount of damage to it, optionally plays a visual effect on it, and
// lets the amount shrink linearly or by a percentage after each application.
// It ends after its end tick, when the rounded amount reaches 0, when the
// creature dies or leaves the world, or when an instance of the same type
// with at least its amount replaces it. While it runs it may show a status
// icon (a STAT_ICON stat effect under the instance id) with a status text.
//
// The damage-over-time ability kinds start instances with applyEffect; the
// saved-game code reads them with getAllEffects and recreates them with
// restoreEffect. Only a server world builds this manager; a client sees an
// instance only through its stat effect and text.
//
// Main thread only: event handlers and one-shot tick subscriptions.
#pragma once

#include "combat/HexCombatHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
class HexWorld;

class HexDamageOverTimeManager {
public:
    // How the amount changes after each application.
    enum DecayType : uint32_t {
        NONE = 0,    // the amount stays
        LINEAR = 1,  // the decay value is subtracted
        PERCENT = 2, // the amount loses the decay value in percent
    };

    // One running instance. Every field but status_icon_id and subscription
    // is what a saved game must hold to restore it.
    struct DamageOverTimeInstance {
        uint64_t creature_id = 0;   // the creature that takes the damage
        uint64_t source_id = 0;     // the creature credited with the damage
        HexCombatHandler::DiceType dice_type = HexCombatHandler::NO_DICE;
        double damage_per_tick = 0; // amount of the next application, after the decays so far
        DecayType decay_type = NONE;
        double decay_value = 0;     // points (LINEAR) or percent (PERCENT) per application
        uint32_t tick_interval = 0; // ticks between applications; 0: a timed status only
        uint32_t next_tick = 0;     // game tick of the next application
        uint32_t start_tick = 0;    // game tick the instance was applied
        uint32_t end_tick = 0;      // last game tick an application may take place
        std::string status_icon_name;  // sprite file name; empty: no icon and no text
        uint64_t status_icon_id = 0;   // its sprite id, looked up at the start; not saved
        std::string status_description; // player-facing text; empty: none
        std::string type;           // at most one running instance per creature and non-empty type
        bool causes_blood = false;  // passed on with every damage request
        uint64_t visual_effect = 0; // played on the creature at each application, 0 none
        std::unique_ptr<EventSubscription> subscription; // the pending step; dropping it cancels the step
    };

    // Subscribes to CREATURE_DESTROYED_EVENT.
    explicit HexDamageOverTimeManager(HexWorld* world);
    virtual ~HexDamageOverTimeManager();
    HexDamageOverTimeManager(const HexDamageOverTimeManager&) = delete;
    HexDamageOverTimeManager& operator=(const HexDamageOverTimeManager&) = delete;

    // Starts an instance on the creature and returns its fresh id; 0 when the
    // creature is not valid and alive. The id is returned also when a running
    // instance of the same type with a greater amount keeps its place, and
    // when a duration of 0 ends the instance before it starts.
    uint64_t applyEffect(uint64_t creature, uint64_t source, HexCombatHandler::DiceType dice, double damage,
                         uint32_t tickInterval, uint32_t duration, DecayType decayType, double decayValue,
                         const std::string& statusIcon, const std::string& statusDescription,
                         const std::string& type, bool causesBlood, uint64_t visualEffect);
    // Recreates a saved instance under its saved id with its saved timing and
    // its current (already decayed) amount; a start tick of 0 becomes now.
    // Dropped when the creature is not valid and alive, so creatures must be
    // restored first.
    void restoreEffect(uint64_t id, uint64_t creature, uint64_t source, HexCombatHandler::DiceType dice,
                       double damage, uint32_t tickInterval, uint32_t nextTick, uint32_t startTick, uint32_t endTick,
                       DecayType decayType, double decayValue, const std::string& statusIcon,
                       const std::string& statusDescription, const std::string& type, bool causesBlood,
                       uint64_t visualEffect);
    // Whether the creature runs an instance of that type.
    bool hasEffect(uint64_t creature, const std::string& type) const;
    // Every running instance by id, for the saved-game writer.
    const std::map<uint64_t, DamageOverTimeInstance>& getAllEffects() const { return effects; }

    // The amount an application deals: rounded to the nearest integer,
    // halves away from zero, and held within the 32-bit range.
    static int32_t roundDamage(double amount);
    // The amount after one application's decay; never below 0.
    static double applyDecay(DecayType decayType, double decayValue, double amount);
    // The end tick shown with the instance's status icon: the tick after which
    // no application will deal damage.
    static uint32_t getExpectedEndTick(const DamageOverTimeInstance& instance);

    void processCreatureDestroyedEvent(HexEvent* event);

private:
    void startEffect(uint64_t id, DamageOverTimeInstance instance);
    void scheduleNext(uint64_t id);
    void processTick(uint64_t id);
    // Ends the instance; touchCreature false leaves the creature's stat
    // effects alone (a creature that is leaving the world).
    void endEffect(uint64_t id, bool touchCreature = true);
    // The creature if the world holds it valid and alive, else null.
    HexCreature* livingCreature(uint64_t creatureId) const;

    HexWorld* world; // the owning world (not owned)
    std::map<uint64_t, DamageOverTimeInstance> effects;          // instance id -> instance
    std::map<uint64_t, std::vector<uint64_t>> creature_effects;   // creature id -> instance ids, in start order
    std::map<std::pair<uint64_t, std::string>, uint64_t> named_effects; // (creature, type) -> instance id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
