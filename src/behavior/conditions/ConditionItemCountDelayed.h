// The delayed item-count conditions: true against a single threshold, with
// the change to true announced only some ticks later and the change to false
// at once. The score turns 1 as soon as the count calls for it; the owner
// learns of it from the delayed report, which a change back to false cancels.
#pragma once

#include "behavior/conditions/ConditionItemCount.h"
#include "events/EventSubscription.h"

#include <memory>

class ConditionItemCountDelayed : public ConditionItemCount {
public:
    ConditionItemCountDelayed(HexWorld* world, std::set<uint64_t> itemTypes, int threshold, uint32_t delayTicks)
        : ConditionItemCount(world, std::move(itemTypes)), threshold(threshold), delayTicks(delayTicks) {}
    ~ConditionItemCountDelayed() override;

    // Reports the stored score (the delayed report of true).
    void sendScore();
    bool isReportPending() const { return pendingReport != nullptr; }

protected:
    // Whether the count makes the condition true.
    virtual bool isTrue() const = 0;
    int getNextScore() const override { return isTrue() ? 1 : -1; }
    void updateScore() override;

    int32_t threshold;
    uint32_t delayTicks;

private:
    std::unique_ptr<EventSubscription> pendingReport; // the report of true still to come
};
