// Carries out a stock task: walks the creature with the item to the task's
// stock tile and deposits it into the container standing there, or drops it
// on the tile or one of the two levels above. A blocked tile is cleared
// first; after 10 tries the item is dropped next to the creature (the next
// update then aborts), and past 20 the creature also steps aside. A walk that
// gets stuck tries another stock tile for once; one that fails otherwise
// discards the tile for good and aborts when none is left. In carried-of-type
// mode any carried item of the type stands in for a missing one. Built by the
// executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

#include "geometry/HexCoord.h"

#include <optional>

class HexCreature;
class HexItem;
class HexStockItemTask;

class StockItemsExecutor : public OnLocationExecutor {
public:
    static constexpr int32_t DROP_NEAR_ATTEMPTS = 9;
    static constexpr int32_t STEP_ASIDE_ATTEMPTS = 20;
    // Levels from the stock tile upward that an item may be dropped on.
    static constexpr int32_t DROP_LEVELS = 3;

    // Lets the task choose its stock tile at once.
    StockItemsExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                       ResultCallback resultCallback);

    void updateState() override;
    void abortTask() override { sendAbort(); }
    void endPath(bool reached) override;

    // The first of the three levels from pos upward where the item may lie:
    // walkable, and free of creatures for an item that stands for a tile.
    std::optional<HexCoord> getDropPos(const HexCoord& pos, const HexItem* item) const;
    // Carried-of-type mode: a carried item of the type replaces a task item
    // that is gone or no longer carried.
    void retargetToCarriedItem(HexStockItemTask* task);

    int32_t getAttempts() const { return attempts; }

private:
    // Drops the item next to the creature or clears the tile, as attempts say.
    void clearTheWay(const HexStockItemTask* task, const HexCreature* creature, const HexItem* item);
    // A move request in a random direction the creature may take, if any.
    void stepAside();

    int32_t attempts = 0; // tries to clear the tile so far
};
