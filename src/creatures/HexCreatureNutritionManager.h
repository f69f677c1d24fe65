// Makes creatures hungry. CURRENT_NUTRITION is a ticking value that usually
// falls; this manager schedules the tick at which it reaches 0 and, whenever
// a creature's nutrition is 0 or less, puts hunger effects on it: deltas that
// cancel the natural regeneration of health, stamina and the manas, and an
// icon with the text "You are hungry", announced by CREATURE_HUNGER_EVENT.
// Once the nutrition is above 0 again the effects go and the end of hunger is
// announced. The statistics manager turns the effects into effective rates.
// Built only on the server. The watching is TickingZeroWatch's.
//
// Main thread only.
#pragma once

#include "creatures/HexCreature.h"
#include "creatures/TickingZeroWatch.h"

#include <cstdint>
#include <map>
#include <vector>

class HexWorld;

class HexCreatureNutritionManager {
public:
    // Subscribes to creation, destruction and the updates of nutrition and of
    // the nine regeneration rates it watches.
    explicit HexCreatureNutritionManager(HexWorld* world);
    virtual ~HexCreatureNutritionManager();
    HexCreatureNutritionManager(const HexCreatureNutritionManager&) = delete;
    HexCreatureNutritionManager& operator=(const HexCreatureNutritionManager&) = delete;

    void calculateCreatureZeroTick(HexCreature* creature) { watch.schedule(creature); }
    // Hungry or fed, from the current nutrition.
    void processCreatureEffects(HexCreature* creature);
    // Files the effect unless the creature's record already holds an equal
    // one for the property; returns the source id it stands under.
    uint64_t addCreatureEffect(HexCreature* creature, const HexCreature::StatEffect& effect);
    // Ends the creature's hunger: its effects go and HUNGRY false is announced.
    void removeAllEffects(HexCreature* creature);
    // After the watch has cancelled the pending check: the creature's hunger
    // ends, or its record goes with an unknown creature.
    void processCreatureDestroyed(uint64_t creatureId);

    // The tick of the creature's pending check; 0 when none is pending.
    uint32_t getZeroTick(uint64_t creatureId) const { return watch.getZeroTick(creatureId); }
    // The source ids of the creature's hunger effects, in the order added.
    std::vector<uint64_t> getHungerEffects(uint64_t creatureId) const;

private:
    HexWorld* world; // the owning world (not owned)
    TickingZeroWatch watch;
    std::map<uint64_t, std::vector<uint64_t>> hungerRecords; // creature id -> effect source ids while hungry
};
