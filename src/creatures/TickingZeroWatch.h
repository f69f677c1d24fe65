// Watches a falling ticking value of every creature (health, nutrition) for
// the manager that acts when it runs out. Nobody recomputes such a value tick
// by tick, so the watch works out the tick at which it reaches 0
// (ticking_zero::zeroTick) and runs the manager's check there; it also runs
// the check at once for a creature that is created, or whose watched
// properties are updated (base or effective). A destroyed creature's pending
// check is cancelled before the manager's own destruction step runs.
//
// Used by HexCreatureHealthManager and HexCreatureNutritionManager. Main
// thread only.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class TickingZeroWatch {
public:
    // The manager's check of a known creature (never the placeholder).
    using CreatureStep = std::function<void(HexCreature* creature)>;
    // The manager's part of a destruction, after the pending check is gone.
    using DestroyedStep = std::function<void(uint64_t creatureId)>;

    // Subscribes to CREATURE_CREATED_EVENT, CREATURE_DESTROYED_EVENT and the
    // updates of each watched property, in this order. value and rate name
    // the ticking value and its rate per 65536 ticks.
    TickingZeroWatch(HexWorld* world, HexCreature::Property value, HexCreature::Property rate,
                     std::initializer_list<HexCreature::Property> watched, CreatureStep check,
                     DestroyedStep destroyed);
    ~TickingZeroWatch();
    TickingZeroWatch(const TickingZeroWatch&) = delete;
    TickingZeroWatch& operator=(const TickingZeroWatch&) = delete;

    // Schedules the check at the tick a falling value reaches 0, replacing an
    // earlier one; cancels it when the value does not fall.
    void schedule(HexCreature* creature);
    // The tick of the creature's pending check; 0 when none is pending.
    uint32_t getZeroTick(uint64_t creatureId) const;

    // Created or updated: schedules, then checks at once.
    void processCreatureEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);
    void processZeroTick(uint64_t creatureId);

private:
    HexWorld* world; // the owning world (not owned)
    HexCreature::Property value;
    HexCreature::Property rate;
    CreatureStep check;
    DestroyedStep destroyed;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Creature id -> its pending check; releasing the handle cancels it.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> zeroTickSubscriptions;
    std::map<uint64_t, uint32_t> zeroTicks; // creature id -> tick of that check
};
