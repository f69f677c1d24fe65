// The shared working of the property conditions: whether one property of the
// creature lies within bounds that a subclass works out. The condition
// re-evaluates whenever a property its value or bounds depend on is set. A
// ticking property (current health, stamina, the manas, nutrition) changes
// every tick without any event, so after each evaluation of one the condition
// subscribes a single re-check at the tick where the value will cross its
// next bound; nothing polls.
#pragma once

#include "behavior/HexBehavior.h"
#include "creatures/HexCreature.h"

#include <memory>
#include <utility>

class HexEvent;

class ConditionPropertyCheck : public HexBehavior {
public:
    ConditionPropertyCheck(HexWorld* world, HexCreature::Property property);
    ~ConditionPropertyCheck() override;

    // Watches the property (and the REGEN, MAX and BLOCKED members of a
    // ticking one) and evaluates once; true at once is reported from here.
    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }

    void updateScore();
    void processUpdatePropertyEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);

    // The tick of the last re-check scheduled; 0 when none ever was.
    uint32_t getRecheckTick() const { return recheckTick; }

protected:
    // (low, high), both inclusive, for the creature as it stands.
    virtual std::pair<int32_t, int32_t> getBounds(const HexCreature& creature) const = 0;

    HexCreature::Property property;                     // the watched property
    const HexCreature::TickingProperties* tickingGroup; // its group when it ticks; null otherwise

private:
    void scheduleRecheck(const HexCreature& creature, int32_t value, int32_t low, int32_t high);

    int score = -1;
    uint32_t recheckTick = 0;
    std::unique_ptr<EventSubscription> pendingRecheck; // at most one re-check waits
};
