/*
 * Counts what a creature carries against the loadout of its job and queues pick tasks for missing
 * items, one own task at a time. Inventory updates rebuild entryCounts and the free bag slot;
 * proximity events read those counts and queue a pick through queueOwnTask; the task's finish
 * judges the item by where it lies, updates the blacklist and runs a check through updateState.
 * Checks also come from a tick subscription that renews itself and from an own task erased without
 * a finish. The indices of entryCounts are those of the loadout's entries, so both have to change
 * together.
 */
#include "behavior/behaviors/BehaviorManageLoadout.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/jobs/HexJobManager.h"
#include "behavior/jobs/HexLoadoutLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/ItemGrabber.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <algorithm>
#include <limits>

namespace {

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

// Ticks after an own task's erasure by which its finish must have come.
constexpr uint32_t FINISH_GRACE_TICKS = 2;

} // namespace

BehaviorManageLoadout::BehaviorManageLoadout(HexWorld* world) : HexBehavior(world) {}

BehaviorManageLoadout::~BehaviorManageLoadout() {
    // The handlers capture this and use its members. The base class would destroy its
    // subscriptions list only after those members are gone, so everything is released here first.
    periodicCheckSubscription.reset();
    ownTaskReleaseSubscription.reset();
    ownTaskEraseSubscription.reset();
    subscriptions.clear();
}

void BehaviorManageLoadout::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::TASK_FINISHED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTaskFinishedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::INVENTORY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processInventoryUpdateEvent(event); }, subscriptionLabel()));
    // Without a proximity detector the checks still run, but no item is picked up on sight.
    if (HexProximityDetector* proximity = world->getProximityDetector()) {
        subscriptions.push_back(proximity->subscribeToItemProximityEvent(
            creatureId, ITEM_RADIUS, [this](HexEvent* event) { processItemProximityEvent(event); }));
    }
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CITY_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCityAssignedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::JOB_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processJobAssignedEvent(event); }, subscriptionLabel()));
    // Read here because JOB_ASSIGNED_EVENT tells only of assignments made after the subscription.
    // Without a job manager the creature is treated as having job 0.
    const HexJobManager* jobs = world->getJobManager();
    setJob(jobs != nullptr ? jobs->getCreatureJob(creatureId) : 0);
    // Without the periodic check, a creature whose first check waits for a
    // task to finish may never get one: a farmer without seed in stock, a cook
    // holding the seed that would put it there. Brains start while a world
    // is generated, whose random draws must not change: the first delay is
    // spread by the creature id instead of drawn.
    const uint32_t firstCheck = currentTick() + static_cast<uint32_t>(PERIODIC_CHECK_MIN_DELAY) +
                                static_cast<uint32_t>(creatureId % FIRST_CHECK_SPREAD);
    // Creature 2345 started at tick 500 gets its first check at 500 + 100 + 345 = 945. From then
    // on scheduleRandomDelay books each following check, so this call starts the whole chain.
    periodicCheckSubscription = EventHandler::subscribeToTickEvent(
        firstCheck, [this](HexEvent*) { scheduleRandomDelay(); }, subscriptionLabel());
}

// Runs the check first and then books its own next call. The assignment replaces the subscription
// that just fired, so one periodic check is pending at a time.
void BehaviorManageLoadout::scheduleRandomDelay() {
    updateState("periodic");
    const auto delay =
        static_cast<uint32_t>(HexRandom::getUniformInt(PERIODIC_CHECK_MIN_DELAY, PERIODIC_CHECK_MAX_DELAY));
    periodicCheckSubscription = EventHandler::subscribeToTickEvent(
        currentTick() + delay, [this](HexEvent*) { scheduleRandomDelay(); }, subscriptionLabel());
}

void BehaviorManageLoadout::setJob(uint64_t job) {
    jobId = job;
    loadoutId = HexLoadoutLibrary::getInstance()->getJobLoadoutId(job);
    // Sized anew with each loadout, as an index into the old entries would mean something else in
    // the new one. The zeros stand until the carried items are counted again.
    entryCounts.assign(HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries.size(), 0);
}

void BehaviorManageLoadout::processCityAssignedEvent(HexEvent* event) {
    // Only noted, without a check: the new city counts from the next check, pick or task finish
    // on.
    cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
}

void BehaviorManageLoadout::processJobAssignedEvent(HexEvent* event) {
    setJob(event->getValue<uint64_t>(HexEvent::JOB_ID));
}

uint64_t BehaviorManageLoadout::getInventoryId() const {
    // The step through uint32_t keeps a negative property value from being sign-extended into a
    // 64-bit id: -1 becomes 4294967295.
    return static_cast<uint64_t>(static_cast<uint32_t>(
        world->getCreature(creature)->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
}

// ---------------------------------------------------------------- counting

std::vector<int> BehaviorManageLoadout::isItemOnLoadout(uint64_t itemTypeId, bool includeEquip) const {
    // A type can stand in the lists of several entries, and all of them are returned. If EQUIP
    // entry 0 and INVENTORY entry 2 both list it, the result is {0, 2} with includeEquip and {2}
    // without.
    std::vector<int> found;
    const auto& entries = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    const HexItemListLibrary* lists = HexItemListLibrary::getInstance();
    for (size_t index = 0; index < entries.size(); ++index) {
        const HexLoadoutLibrary::LoadoutEntry& entry = entries[index];
        if (entry.type == HexLoadoutLibrary::EQUIP && !includeEquip) {
            continue;
        }
        if (lists->getItemList(entry.itemListId).contains(itemTypeId)) {
            found.push_back(static_cast<int>(index));
        }
    }
    return found;
}

void BehaviorManageLoadout::countItemsOnContainer(uint64_t containerId, bool top) {
    countItemsOnContainer(containerId, top, 0);
}

// Only adds to entryCounts, so the caller has to zero them first. A stack of 5 listed by an EQUIP
// and an INVENTORY entry adds 5 to both when it lies in the inventory's own slots, but only to the
// INVENTORY entry when it lies in a bag.
void BehaviorManageLoadout::countItemsOnContainer(uint64_t containerId, bool top, int depth) {
    // Containers nest only a few deep; a circle of containers must not recurse for ever.
    if (depth > 16) {
        // The inventory itself has depth 0, so content down to depth 16 is counted.
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const auto slots = static_cast<uint32_t>(container->getNumSlots());
    // The walk visits each slot once, from a random start: 4 slots and start 3 give 3, 0, 1, 2.
    // The start does not change the counts, only which empty bag slot is met first. With no slots
    // the upper bound wraps, but the loop does not run and start goes unused.
    const uint32_t start = HexRandom::getUniformUint(0, slots - 1);
    for (uint32_t step = 0; step < slots; ++step) {
        const auto slot = static_cast<int32_t>((start + step) % slots);
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) {
            // Empty slots of the inventory itself do not qualify. The first bag slot met is kept
            // for the whole walk, nested bags included, which is why freeBagContainer has to be 0
            // when a count begins.
            if (!top && freeBagContainer == 0) {
                freeBagContainer = containerId;
                freeBagSlot = slot;
            }
            continue;
        }
        const HexItem* item = world->getItem(itemId);
        const int32_t stack = item->getProperty(HexItem::CURRENT_STACK_SIZE);
        for (int index : isItemOnLoadout(static_cast<uint64_t>(item->getProperty(HexItem::TYPE)), top)) {
            if (static_cast<size_t>(index) < entryCounts.size()) {
                entryCounts[static_cast<size_t>(index)] += stack;
            }
        }
        // The bag was counted above as an item of its own; its content follows with top false,
        // which leaves EQUIP entries out.
        if (const uint64_t inner = item->getContainerId()) {
            countItemsOnContainer(inner, false, depth + 1);
        }
    }
}

void BehaviorManageLoadout::processInventoryUpdateEvent(HexEvent* event) {
    // Everything the count adds to or fills only once is reset before it starts; otherwise each
    // update would pile the same items on top of the last count.
    entryCounts.assign(HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries.size(), 0);
    freeBagContainer = 0;
    freeBagSlot = 0;
    // The failures of the item named as the old one are forgotten. An id that is not on the
    // blacklist changes nothing.
    blacklist.erase(event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID));
    countItemsOnContainer(getInventoryId(), true);
}

// ---------------------------------------------------------------- blacklist

uint32_t BehaviorManageLoadout::blacklistExpiration(uint32_t now, int32_t count) {
    // (2 << count) * 1000 overflows 32 bits from a count of 22 on, and the sum
    // wraps for late ticks; either would end the blacklisting at once.
    constexpr uint64_t LAST_TICK = std::numeric_limits<uint32_t>::max();
    // 2 << count is written as 1 << (count + 1): count 1 gives 4000 ticks, count 2 gives 8000,
    // count 6 gives 128000. The bound of 40 keeps the product within 64 bits, and it already
    // exceeds the last tick by far.
    const int32_t shift = std::clamp(count + 1, 0, 40);
    const uint64_t period = (uint64_t{1} << shift) * 1000;
    // At tick 4294960000 a period of 8000 would end at 4294968000, beyond 32 bits, so the result
    // is held at 4294967295.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{now} + period, LAST_TICK));
}

void BehaviorManageLoadout::increaseBlacklistCount(uint64_t itemId) {
    // The first failure creates the entry with count 0, so the increment makes it 1. The count
    // outlives the expiration: a third failure long after the second still gives 16000 ticks.
    BlacklistEntry& entry = blacklist[itemId];
    ++entry.count;
    entry.expirationTick = blacklistExpiration(currentTick(), entry.count);
}

bool BehaviorManageLoadout::isBlacklisted(uint64_t itemId) const {
    auto found = blacklist.find(itemId);
    // An expired entry stays in the map for its count. At the expiration tick itself the item is
    // free again.
    return found != blacklist.end() && currentTick() < found->second.expirationTick;
}

bool BehaviorManageLoadout::isCarried(uint64_t itemId) const {
    const HexItem* item = world->getItem(itemId);
    if (item->getLocationType() != HexItem::ON_CONTAINER) {
        return false;
    }
    const HexInventoryTracker* inventories = world->getInventoryTracker();
    // Without an inventory tracker an item counts as not carried, which the finish handler reads
    // as a stocked item or as a failed pick.
    return inventories != nullptr && inventories->getContainerOwner(item->getPosContainerId()) == creature;
}

bool BehaviorManageLoadout::isHeldByTask(uint64_t itemId) const {
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    // Claims are looked up by city, so for a creature without one no item counts as held.
    if (claims == nullptr || cityId == 0) {
        return false;
    }
    const uint64_t claim = claims->getItemClaim(itemId, cityId);
    return claim != 0 && claim != finishedTaskId && claim != lastOwnTaskId;
}

// ---------------------------------------------------------------- tasks

void BehaviorManageLoadout::processTaskFinishedEvent(HexEvent* event) {
    // Settles the stock and pick records first, then decides whether to check, so that the check
    // already sees the new blacklist. A finished pick task normally matches twice: as pickTaskId
    // here and as ownTaskId further down, where the check is started.
    const auto taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    bool matched = false;
    if (taskId != 0 && taskId == stockTaskId) {
        // A stocked item has left the creature; one still carried failed.
        if (isCarried(stockItemId)) {
            increaseBlacklistCount(stockItemId);
        } else {
            blacklist.erase(stockItemId);
        }
        stockTaskId = 0;
        stockItemId = 0;
        matched = true;
    }
    if (taskId != 0 && taskId == pickTaskId) {
        // The opposite test to stocking: a picked item should now be with the creature, so one
        // that is not carried counts as a failure.
        if (!isCarried(pickItemId)) {
            increaseBlacklistCount(pickItemId);
        } else {
            blacklist.erase(pickItemId);
        }
        pickTaskId = 0;
        pickItemId = 0;
        matched = true;
    }
    if (taskId != 0 && taskId == ownTaskId) {
        // Freed before the check, because the check may queue the next own task. Clearing
        // afterwards would wipe that task's id and its erase subscription.
        ownTaskId = 0;
        ownTaskEraseSubscription.reset();
        ownTaskReleaseSubscription.reset();
        lastTaskEventTick = currentTick();
        taskEventNote = "own task " + std::to_string(taskId) + " finished, checked";
        checkAfterTask(taskId, "own task " + std::to_string(taskId) + " finished");
        return;
    }
    // Reached when the stock or pick record matched but the task is no longer the own one, as when
    // processOwnTaskErasedEvent has released it. That release already ran a check, so only the
    // blacklist is updated.
    if (matched) {
        return;
    }
    lastTaskEventTick = currentTick();
    // A creature without a city counts as inside, so its multitasks lead to a check too.
    bool inside = true;
    if (cityId != 0) {
        inside = world->getCityManager()->getCity(cityId)->isTileInCity(world->getCreature(creature)->getPos());
    }
    if (!inside) {
        taskEventNote = "task " + std::to_string(taskId) + " finished outside the city, not checked";
        return;
    }
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks != nullptr && tasks->getTask(taskId)->getTaskType() == HexTask::MULTI_TASK) {
        taskEventNote = "multitask " + std::to_string(taskId) + " finished, checked";
        checkAfterTask(taskId, "multitask " + std::to_string(taskId) + " finished");
        return;
    }
    taskEventNote = "task " + std::to_string(taskId) + " finished, not a multitask, not checked";
}

void BehaviorManageLoadout::checkAfterTask(uint64_t taskId, const std::string& trigger) {
    // The finished task is erased only after its finish is announced, so its
    // claims still hold what it carried: left to count, the leftovers of a
    // finished job would wait for the next check.
    finishedTaskId = taskId;
    updateState(trigger);
    // The exemption in isHeldByTask is meant for this one check; left set, it would go on ignoring
    // the claims of that task.
    finishedTaskId = 0;
}

uint64_t BehaviorManageLoadout::queueOwnTask(std::unique_ptr<HexTask> task) {
    const uint64_t taskId = world->getTaskManager()->addTask(std::move(task));
    ownTaskId = taskId;
    // Unlike ownTaskId this is kept after the finish, so that isHeldByTask can still tell the
    // task's leftover claims from those of others.
    lastOwnTaskId = taskId;
    ownTaskReleaseSubscription.reset();
    // Subscribed before the task enters the creature's queue, so that an erasure from then on is
    // not missed.
    ownTaskEraseSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this, taskId](HexEvent*) { processOwnTaskErasedEvent(taskId); }, subscriptionLabel());
    world->getCreatureTaskDirector()->getCreatureTaskManager(creature)->addTask(taskId);
    return taskId;
}

// Does not free the behaviour at once but leaves time for a finish. For a task erased at tick 700
// the release is due at 702; a finish before that resets the subscription and runs the check
// itself.
void BehaviorManageLoadout::processOwnTaskErasedEvent(uint64_t taskId) {
    // A task being executed is erased just after its finish, or finishes one
    // tick after an abort erased it; a task erased before anybody took it
    // never finishes, and would keep the behaviour busy for good.
    ownTaskReleaseSubscription = EventHandler::subscribeToTickEvent(
        currentTick() + FINISH_GRACE_TICKS,
        [this, taskId](HexEvent*) {
            // The finish has come or another own task was queued meanwhile; releasing now would
            // free the behaviour while that task still runs.
            if (ownTaskId != taskId) {
                return;
            }
            // Only the own task is released. The stock and pick records stay, so a finish that
            // comes even later can still judge the item.
            ownTaskId = 0;
            ownTaskEraseSubscription.reset();
            lastTaskEventTick = currentTick();
            taskEventNote = "own task " + std::to_string(taskId) + " erased without a finish, checked";
            updateState("own task " + std::to_string(taskId) + " erased");
        },
        subscriptionLabel());
}

void BehaviorManageLoadout::updateState(const std::string& trigger) {
    lastCheckTick = currentTick();
    // Started afresh for each check, so the debug text shows the decisions of the last one only.
    checkLog = "  trigger: " + trigger + "\n";
    verifyItemsOnContainer(getInventoryId());
}

void BehaviorManageLoadout::processItemProximityEvent(HexEvent* event) {
    // An item that comes near while an own task runs is passed over and not remembered for later.
    if (event->getType() != HexEvent::ITEM_ENTER_PROXIMITY_EVENT || ownTaskId != 0) {
        return;
    }
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexItem* item = world->getItem(itemId);
    const uint64_t inventory = getInventoryId();
    // The container and slot that would receive the item; a container of 0 means there is no place
    // for it and rules out every entry below.
    const ItemGrabber::ContainerSlot grabTarget = ItemGrabber::getGrabTargetContainer(
        inventory, static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE)), world);
    const auto itemType = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    const auto& entries = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId).entries;
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    // Entries are tried in loadout order, and the first that fits queues the single pick task.
    for (size_t index = 0; index < entries.size() && index < entryCounts.size(); ++index) {
        const HexLoadoutLibrary::LoadoutEntry& entry = entries[index];
        // Only an entry with nothing carried is served; one that is partly filled is not topped up
        // here. Any claim rules the item out, without the exemptions that isHeldByTask makes for
        // own and finished tasks.
        if (entryCounts[index] != 0 || isBlacklisted(itemId) ||
            (claims != nullptr && claims->getItemClaim(itemId, cityId) != 0) || grabTarget.first == 0) {
            continue;
        }
        // An EQUIP entry takes only an item that fits the inventory itself, not a bag.
        if (entry.type == HexLoadoutLibrary::EQUIP && grabTarget.first != inventory) {
            continue;
        }
        if (!HexItemListLibrary::getInstance()->getItemList(entry.itemListId).contains(itemType)) {
            continue;
        }
        // The count is 0 at this point, so a stackable item is asked for in the entry's full
        // amount: an entry of 10 gives 10 - 0 = 10. An item that does not stack is picked singly.
        const int32_t amount = item->getProperty(HexItem::MAX_STACK_SIZE) > 1 ? entry.count - entryCounts[index] : 1;
        const uint64_t taskId = queueOwnTask(std::make_unique<HexPickItemTask>(0, cityId, itemId, amount, world));
        // Recorded beside ownTaskId so that processTaskFinishedEvent knows which item to look for
        // when the task ends.
        pickTaskId = taskId;
        pickItemId = itemId;
        return;
    }
}

// ---------------------------------------------------------------- debug

std::string BehaviorManageLoadout::getDebugDetail() const {
    const HexLoadoutLibrary::LoadoutDef& def = HexLoadoutLibrary::getInstance()->getLoadoutDef(loadoutId);
    std::string text = "loadout: " + def.name + "\n";
    // Bounded by both sizes, so a difference between the counts and the entries cannot lead to a
    // read past either.
    for (size_t index = 0; index < def.entries.size() && index < entryCounts.size(); ++index) {
        const HexLoadoutLibrary::LoadoutEntry& entry = def.entries[index];
        text += std::string("  ") + (entry.type == HexLoadoutLibrary::EQUIP ? "EQUIP" : "INVENTORY") + " " +
                HexItemListLibrary::getInstance()->getItemListName(entry.itemListId) + ": " +
                std::to_string(entryCounts[index]) + " / " + std::to_string(entry.count) + " (pick at " +
                std::to_string(entry.pickAt) + ", stock above " + std::to_string(entry.stockAbove) + ")\n";
    }
    text += "free slot: container " + std::to_string(freeBagContainer) + " slot " + std::to_string(freeBagSlot) + "\n";
    text += "current task: " + std::to_string(ownTaskId) + " pick: " + std::to_string(pickTaskId) + " (item " +
            std::to_string(pickItemId) + ")" + " stock: " + std::to_string(stockTaskId) + " (item " +
            std::to_string(stockItemId) + ")\n";
    text += "last task event at " + std::to_string(lastTaskEventTick) + ": " + taskEventNote + "\n";
    text += "last check at " + std::to_string(lastCheckTick) + ":\n" + checkLog;
    text += "blacklisted:\n";
    // Expired entries are listed too, since they leave the map only on a success or through an
    // inventory update.
    for (const auto& [itemId, entry] : blacklist) {
        // The debug pages read from their own thread: a look-up that posts nothing.
        const auto itemType = static_cast<uint64_t>(world->getItemThreadSafe(itemId)->getProperty(HexItem::TYPE));
        text += HexItemLibrary::getInstance()->getItemName(itemType) + " (" + std::to_string(itemId) + ")\n";
        text += "blacklist count = " + std::to_string(entry.count) + "\n";
        text += "expiration tick = " + std::to_string(entry.expirationTick) + "\n";
    }
    return text;
}
