// Chooses one item near the creature and publishes it as a named item target
// (brain keyword setItemTarget: target name, item list), for the behaviours of
// the same brain that walk to, grab, equip, use or stock it. Candidates are
// the listed items the proximity detector reports within the detection
// radius; the choice is the closest candidate lying on the terrain (columns
// plus levels apart, ties to the lowest id) and stays while it remains a
// candidate, even when a closer one arrives. An item the go-to-item behaviour
// finds no path to is set aside; with no candidate left it is retried after
// 200 to 1000 ticks.
//
// A one-shot setter: a new choice raises the score to 1; started, it writes
// the named target (0 included) and reports -1; while it runs, a new choice
// is written at once. The equip, grab and diet setters narrow the choice
// through custom_target_constraint and getItemListId.
//
// Main thread only (event, tick and proximity callbacks, brain calls).
#pragma once

#include "behavior/behaviors/BehaviorItemTargetSetter.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class HexEvent;

class BehaviorSetItemTarget : public BehaviorItemTargetSetter {
public:
    static constexpr int32_t DEFAULT_DETECTION_RADIUS = 15; // columns
    static constexpr int32_t RETRY_MIN_DELAY = 200;         // ticks before an unreachable item is tried again
    static constexpr int32_t RETRY_MAX_DELAY = 1000;

    BehaviorSetItemTarget(HexWorld* world, unsigned long long itemListId, unsigned long long targetNameId,
                          int32_t detectionRadius);
    ~BehaviorSetItemTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorSetItemTarget"; }

    // The item list whose types qualify; read on every proximity report.
    virtual unsigned long long getItemListId() const { return itemListId; }

    void processItemProximityEvent(HexEvent* event);
    void processPathNotFoundEvent(HexEvent* event);
    // Re-evaluates the choice; reports (or, while running, publishes) a change.
    void updateScore();
    // The closest of the items lying on the terrain; 0 when none does.
    uint64_t getClosestItem(const std::set<uint64_t>& items) const;

    int32_t getDetectionRadius() const { return detectionRadius; }
    const std::set<uint64_t>& getUnreachableItems() const { return unreachableItems; }

protected:
    // The creature's inventory container id (effective INVENTORY_ID).
    uint64_t getInventoryId() const;

    std::vector<std::unique_ptr<EventSubscription>> ownSubscriptions; // proximity, path failures, inventory

private:
    void addItemToTargets(uint64_t itemId);
    void removeItemFromTargets(uint64_t itemId);
    void scheduleRetry();

    unsigned long long itemListId;      // 0 for the diet setter, which reads the creature's diet
    int32_t detectionRadius;            // columns, 2D
    // The candidates are the listed items in range.
    std::set<uint64_t> unreachableItems; // items without a path, set aside
    std::unique_ptr<EventSubscription> retrySubscription; // at most one pending retry
};
