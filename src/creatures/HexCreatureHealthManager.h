// Kills creatures whose health runs out. Health is a ticking value that
// nobody recomputes tick by tick, so a health falling on its own (through a
// negative HEALTH_REGEN) would reach 0 unnoticed: this manager computes the
// tick at which it does, schedules a one-shot check there, and kills the
// creature then if its health is at or below 0. It also kills at once a
// creature created, or whose health or rate is updated, with no health left.
// Built only on the server. The watching is TickingZeroWatch's.
//
// Main thread only.
#pragma once

#include "creatures/TickingZeroWatch.h"

#include <cstdint>

class HexCreature;
class HexWorld;

class HexCreatureHealthManager {
public:
    // Subscribes to CREATURE_CREATED_EVENT, CREATURE_DESTROYED_EVENT and the
    // updates of CURRENT_HEALTH and HEALTH_REGEN, in this order.
    explicit HexCreatureHealthManager(HexWorld* world);
    virtual ~HexCreatureHealthManager();
    HexCreatureHealthManager(const HexCreatureHealthManager&) = delete;
    HexCreatureHealthManager& operator=(const HexCreatureHealthManager&) = delete;

    // Schedules the check at the tick a falling health reaches 0, replacing an
    // earlier one; cancels it when the health does not fall.
    void calculateCreatureZeroTick(HexCreature* creature) { watch.schedule(creature); }
    // Kills the creature when its health is 0 or less.
    void processCreatureHealth(HexCreature* creature);

    // The tick of the creature's pending check; 0 when none is pending.
    uint32_t getZeroTick(uint64_t creatureId) const { return watch.getZeroTick(creatureId); }

private:
    TickingZeroWatch watch;
};
