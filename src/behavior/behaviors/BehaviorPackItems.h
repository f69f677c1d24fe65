// Brain keyword "packItems(item_list, item_count)": keeps a creature supplied
// with units of the listed item types. When it carries none, it queues self
// pick tasks, one unit at a time, for the nearest listed item lying on the
// ground within 15 columns, or else for one from its city's stock, until the
// creature carries the wanted count; then it rests until the carried units
// have fallen to none again. At most one of its pick tasks is pending; the
// next is queued after the previous one is erased, whatever its result.
//
// It never runs as the brain's behaviour (score -1); it works through its
// event handlers, a periodic re-check at random gaps of 1 to 6000 ticks, and
// the self-task behaviour that runs the tasks it queues.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class HexEvent;

class BehaviorPackItems : public HexBehavior {
public:
    // Columns around the creature in which items are watched.
    static constexpr int32_t ITEM_RADIUS = 15;

    BehaviorPackItems(HexWorld* world, unsigned long long itemListId, int wantedCount);
    ~BehaviorPackItems() override;

    void initialize(unsigned long long creatureId, ScoreCallback callback) override;
    int getScore() override { return -1; }
    std::string getName() const override { return "BehaviorPackItems"; }

    // Counts the listed units carried, bags included.
    void initializeCount();
    // The nearest target item lying on the terrain; 0 when none.
    uint64_t getClosestTargetItem() const;
    // The packing decision.
    void updateState();
    void addItemToTargets(uint64_t itemId);
    void removeItemFromTargets(uint64_t itemId);

    void processItemProximityEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processTaskErasedEvent(HexEvent* event);
    void processTickUpdateEvent(HexEvent* event);

    int getCarriedCount() const { return carriedCount; }
    bool isPacking() const { return packing; }
    uint64_t getPendingPickTask() const { return pendingPickTask; }
    const std::set<uint64_t>& getTargetItems() const { return targetItems; }

private:
    uint64_t getInventoryId() const;
    bool isListed(uint64_t itemTypeId) const;
    // An item of the list from the city's stock, lowest type id first; 0 when none.
    uint64_t getItemFromStock() const;
    void armPeriodicCheck();

    uint64_t itemListId;            // the listed item types
    int wantedCount;                // units to carry when packing ends
    uint64_t cityId = 0;            // from CITY_ASSIGNED_EVENT; 0 for none
    int carriedCount = 0;           // listed units carried, bags included
    bool packing = false;           // fetching until wantedCount is reached
    std::set<uint64_t> targetItems; // listed items in range, not queued for picking
    uint64_t pendingPickTask = 0;   // 0 when none
    std::unique_ptr<EventSubscription> tickSubscription;  // the periodic re-check
    std::unique_ptr<EventSubscription> eraseSubscription; // TASK_ERASED_EVENT of the pending pick
};
