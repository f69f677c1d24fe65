// Brain keyword "manageLoadout": keeps a creature's equipment and inventory in
// line with the loadout of its job. It counts, per loadout entry, the units
// the creature carries (items in the inventory's own slots count for EQUIP and
// INVENTORY entries, items in bags for INVENTORY entries only); picks up a
// listed item that comes within 15 columns while its entry is empty; and runs
// the loadout check when its own task, or a multitask of the creature inside
// its city, has finished. The check queues at most one self task (equip from
// the city's stock, stock a surplus or unlisted item, drop an item that keeps
// failing to be stocked) and may move an item into a bag at once.
//
// Items whose stocking or picking failed (judged by where the item lies when
// its task finishes) are blacklisted for 4000 ticks, doubling with each
// further failure; an item that failed more than six times is dropped. An
// item that a task of the city holds (by its task item claim: the seed a
// farmer carries to sow) is neither stocked nor dropped while the task lasts.
//
// Besides the task finishes, a periodic check runs every 100 to 6000 ticks,
// so that a creature whose city has no work for it yet still fetches its
// tools and hands over what it should not keep (the seed a cook brings).
//
// It never runs as the brain's behaviour (score -1). It is busy while its own
// task runs; that task's TASK_FINISHED_EVENT frees it, and so does the task's
// erasure when no finish follows within two ticks (a queued task removed
// before anybody took it), so that it never waits for ever.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class HexContainer;
class HexEvent;
class HexTask;

class BehaviorManageLoadout : public HexBehavior {
public:
    // Columns around the creature in which items are watched.
    static constexpr int32_t ITEM_RADIUS = 15;
    // A blacklist count above this drops the item instead of stocking it.
    static constexpr int32_t DROP_AFTER_FAILURES = 6;
    // Ticks between two periodic checks, drawn anew after each.
    static constexpr int32_t PERIODIC_CHECK_MIN_DELAY = 100;
    static constexpr int32_t PERIODIC_CHECK_MAX_DELAY = 6000;
    // The first periodic check comes PERIODIC_CHECK_MIN_DELAY ticks after
    // the brain starts, plus the creature id modulo this (no random draw).
    static constexpr uint32_t FIRST_CHECK_SPREAD = 1000;

    // Verdicts of verifyItemToStock.
    enum StockVerdict : uint32_t {
        KEEP = 0,
        STOCK = 1,
        MOVE_TO_BAG = 2,
        MOVE_TO_BAG_AND_STOCK = 3,
        DROP = 4,
    };

    struct BlacklistEntry {
        int32_t count = 0;           // failures so far
        uint32_t expirationTick = 0; // blacklisted while the tick is below this
    };

    explicit BehaviorManageLoadout(HexWorld* world);
    ~BehaviorManageLoadout() override;

    void initialize(unsigned long long creatureId, ScoreCallback callback) override;
    int getScore() override { return -1; }
    std::string getName() const override { return "BehaviorManageLoadout"; }
    std::string getDebugDetail() const override;

    // Indices, ascending, of the entries whose list holds the type; EQUIP
    // entries only with includeEquip.
    std::vector<int> isItemOnLoadout(uint64_t itemTypeId, bool includeEquip) const;
    // Adds the container's content to the entry counts (top: the inventory itself).
    void countItemsOnContainer(uint64_t containerId, bool top);
    void increaseBlacklistCount(uint64_t itemId);
    bool isBlacklisted(uint64_t itemId) const;
    // Runs one loadout check.
    void updateState(const std::string& trigger);
    // The periodic check: one check now, the next one 100 to 6000 ticks later.
    void scheduleRandomDelay();

    void processTaskFinishedEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processItemProximityEvent(HexEvent* event);
    void processCityAssignedEvent(HexEvent* event);
    void processJobAssignedEvent(HexEvent* event);

    // ---- The loadout check.
    void verifyItemsOnContainer(uint64_t containerId);
    void verifyItemsToEquipFromStock(const HexContainer& container, int32_t slot, bool log);
    int getCountToEquipItemTypeFromStock(uint64_t itemTypeId, uint64_t typeOnSlot, const HexContainer& container,
                                         int32_t slot, std::string& reason);
    // Whether type a is preferred to type b (b 0: an empty slot).
    bool hasItemTypeHigherPriorityToEquip(uint64_t a, uint64_t b) const;
    bool checkItemHandConstraints(uint64_t itemTypeId, uint64_t typeOnSlot, const HexContainer& container,
                                  int32_t slot);
    bool isOtherHandItemReplaceable(uint64_t itemTypeId, uint64_t otherTypeId) const;
    int getItemNeedCount(uint64_t itemTypeId, const HexContainer& container, int32_t slot) const;
    uint64_t getTargetEquipItemFromStock(uint64_t itemTypeId);
    void createEquipFromStockTask(uint64_t itemId, int need, uint64_t itemOnSlot, const HexContainer& container,
                                  int32_t slot);
    void verifyItemsToStock(uint64_t containerId, bool top);
    StockVerdict verifyItemToStock(uint64_t itemId, const std::vector<int>& entries, const HexContainer& container,
                                   bool top);
    bool hasLowerPriorityOnContainer(uint64_t itemId, const HexContainer& container);
    void createStockItemTask(uint64_t itemId, const std::vector<int>& entries);
    void createDropItemTask(uint64_t itemId, const std::vector<int>& entries);
    bool transferToInnerContainer(uint64_t itemId);
    bool transferToContainer(uint64_t itemId, uint64_t containerId);

    // ---- State, for the debug pages and tests.
    uint64_t getCityId() const { return cityId; }
    uint64_t getJobId() const { return jobId; }
    uint64_t getLoadoutId() const { return loadoutId; }
    const std::vector<int>& getEntryCounts() const { return entryCounts; }
    std::pair<uint64_t, int32_t> getFreeBagSlot() const { return {freeBagContainer, freeBagSlot}; }
    const std::map<uint64_t, BlacklistEntry>& getBlacklist() const { return blacklist; }
    uint64_t getOwnTaskId() const { return ownTaskId; }
    std::pair<uint64_t, uint64_t> getStockSlot() const { return {stockTaskId, stockItemId}; }
    std::pair<uint64_t, uint64_t> getPickSlot() const { return {pickTaskId, pickItemId}; }
    const std::string& getCheckLog() const { return checkLog; }

    // The blacklist period after the given number of failures, (2 << count) *
    // 1000 ticks, held at the largest tick rather than wrapping.
    static uint32_t blacklistExpiration(uint32_t now, int32_t count);

private:
    uint64_t getInventoryId() const;
    void setJob(uint64_t job);
    // Files a task made here with the task manager and the creature's queue,
    // and makes it the own task.
    uint64_t queueOwnTask(std::unique_ptr<HexTask> task);
    void processOwnTaskErasedEvent(uint64_t taskId);
    // Whether the item lies in a container of the creature's inventory tree.
    bool isCarried(uint64_t itemId) const;
    // Whether a task of the creature's city holds the item (its task item
    // claim), other than this behaviour's latest own task and the task whose
    // finish runs the current check: their claims end with them.
    bool isHeldByTask(uint64_t itemId) const;
    // updateState for the finish of a task: its claims do not hold items back.
    void checkAfterTask(uint64_t taskId, const std::string& trigger);
    bool isItemTypeOnContainer(const HexContainer& container, uint64_t itemTypeId) const;
    bool isRepeatItem(uint64_t itemTypeId, const HexContainer& container, int32_t slot) const;
    bool hasCapacityForItem(uint64_t itemId) const;
    // The surplus amount to stock or drop.
    int32_t getAmountToStock(uint64_t itemId, const std::vector<int>& entries) const;
    void countItemsOnContainer(uint64_t containerId, bool top, int depth);
    void verifyItemsToStock(uint64_t containerId, bool top, int depth);
    bool transferToContainer(uint64_t itemId, uint64_t containerId, int depth);

    uint64_t cityId = 0;                 // from CITY_ASSIGNED_EVENT
    uint64_t jobId = 0;                  // the creature's job
    uint64_t loadoutId = 0;              // the job's loadout; 0 for none
    std::vector<int> entryCounts;        // units carried per loadout entry
    uint64_t freeBagContainer = 0;       // first empty bag slot of the last count; 0 for none
    int32_t freeBagSlot = 0;
    std::map<uint64_t, BlacklistEntry> blacklist; // item id -> failures
    uint64_t ownTaskId = 0;              // the task waited for; 0: idle
    uint64_t stockTaskId = 0;            // the latest stock or drop task and its item
    uint64_t stockItemId = 0;
    uint64_t pickTaskId = 0;             // the latest pick task and its item
    uint64_t pickItemId = 0;
    uint64_t lastOwnTaskId = 0;          // the latest own task, finished or not
    uint64_t finishedTaskId = 0;         // the task whose finish runs the current check; 0 otherwise
    uint32_t lastCheckTick = 0;
    std::string checkLog;                // what the last check decided
    uint32_t lastTaskEventTick = 0;
    std::string taskEventNote;           // what the last task finish decided
    std::unique_ptr<EventSubscription> ownTaskEraseSubscription; // TASK_ERASED_EVENT of the own task
    std::unique_ptr<EventSubscription> ownTaskReleaseSubscription; // the release after a finishless erase
    std::unique_ptr<EventSubscription> periodicCheckSubscription;  // the next periodic check
};
