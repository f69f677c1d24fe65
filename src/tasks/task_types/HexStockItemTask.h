// Put an item, or so many of its stack, into its city's stock: on one of the
// stock tiles of its type, into the deposit container standing there when
// there is one. The task chooses the tile and keeps, re-chooses or discards it
// as the stock executor meets obstacles on the way; it moves nothing itself.
// It reserves its item for its city and watches it: a deletion asks for the
// task's abort 20 ticks later, unless any carried item of the type may take
// the item's place. Built by the stock-list, chest, hunting and nesting
// creators, by the free-inventory executor and by the loadout behaviour.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>
#include <memory>
#include <set>

class EventSubscription;
class HexEvent;

class HexStockItemTask : public HexTask {
public:
    HexStockItemTask(uint64_t taskClass, uint64_t cityId, uint64_t itemId, int32_t amount, HexWorld* world);
    ~HexStockItemTask() override;

    void overrideClaims(uint64_t newClaimId) override;
    // The tile on which the item lies, following containers outward; empty
    // while a creature carries it.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    uint64_t getItemId() const { return itemId; }
    uint64_t getItemTypeId() const { return itemTypeId; }
    int32_t getAmount() const { return amount; }
    HexCoord getTargetPos() const { return targetPos; }
    uint64_t getTargetContainerId() const { return targetContainerId; }
    bool hasTargetTile() const { return hasTarget; }

    // From now on any carried item of the type may stand in for the item; a
    // deletion of the item then schedules no abort. There is no way back.
    void setStockCarriedOfType() { stockCarriedOfType = true; }
    bool isStockingCarriedOfType() const { return stockCarriedOfType; }
    // Fixes the target tile for good: it is never re-chosen nor discarded.
    void setFixedTarget(const HexCoord& pos);

    // With a tile: refreshes only the deposit container there (the tile stays
    // even when it has filled up). Without: chooses one outside the discarded
    // tiles. False when none could be chosen.
    bool updateTarget(HexWorld* world);
    // The creature failed to reach the tile: discards it for good and chooses
    // another. False (the discarded tile stays the target) when none is left;
    // always false for a fixed tile.
    bool discardStockTile(HexWorld* world);
    // The creature got stuck on the way: chooses a tile other than the current
    // one for this one choice. False when none is left; true for a fixed tile.
    bool chooseAnotherStockTile(HexWorld* world);
    // Switches the task, its claim and its deletion watch to another item of
    // the type; the amount and the target stay.
    void retargetItem(uint64_t newItemId);

    void processItemDeletedEvent(HexEvent* event);

private:
    // The stock tile choice: a random stock tile of the type outside the
    // excluded ones, preferring those with room; sets the target when found.
    bool chooseStockTile(HexWorld* world, const std::set<HexCoord>& excluded);
    void watchItem();

    uint64_t itemId;                        // the item to stock
    uint64_t itemTypeId;                    // its type at construction; chooses the stock tiles
    int32_t amount;                         // how many of its stack go into stock
    bool stockCarriedOfType = false;        // any carried item of itemTypeId may take itemId's place
    bool hasTarget = false;                 // a stock tile is chosen or fixed
    bool fixedTarget = false;               // the tile came from setFixedTarget
    HexCoord targetPos;                     // the chosen stock tile
    uint64_t targetContainerId = 0;         // the deposit container on targetPos; 0: drop on the tile
    std::set<HexCoord> discardedStockTiles; // tiles never chosen again; only grows
    std::unique_ptr<EventSubscription> itemDeletedSubscription; // the deletion watch on itemId
    HexTaskTargetWatcher::Subscriptions abortSubscriptions;     // pending abort requests
};
