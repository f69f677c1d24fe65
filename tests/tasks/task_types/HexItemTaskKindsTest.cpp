/*
 * Checks the task kinds that work with an item: which of them reserve it, where they take place,
 * and what happens when the item vanishes or is carried off. A reservation is made when a task is
 * created for a city, and it passes to a multi task that takes the task in. Some kinds also watch
 * their item and, twenty ticks after losing it, send an abort request, on which the task manager
 * removes the task. Tasks that should live in the manager are handed to `addTask`; the others are
 * plain local objects whose own behaviour is enough for the check.
 */
#include "TaskKindFixture.h"

#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "tasks/task_types/HexUseItemTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace task_kinds;

// Builds one of the item kinds around the item, for the city.
using MakeTask = std::function<std::unique_ptr<HexTask>(HexWorld*, uint64_t cityId, uint64_t itemId)>;

struct ItemKind {
    // Shown in the failure trace, since the same checks run for all kinds.
    std::string name;
    MakeTask make;
};

const HexCoord TARGET{7, 7, 1};

// The kinds that reserve their item. The fetch by ability is left out because it names no item
// when it is created. The amount 1 and ability type 3 merely fill the constructors.
std::vector<ItemKind> claimingKinds() {
    return {
        {"pick", [](HexWorld* w, uint64_t c, uint64_t i) { return std::make_unique<HexPickItemTask>(0, c, i, 1, w); }},
        {"drop",
         [](HexWorld* w, uint64_t c, uint64_t i) { return std::make_unique<HexDropItemsTask>(0, c, i, 1, TARGET, w); }},
        {"use", [](HexWorld* w, uint64_t c, uint64_t i) { return std::make_unique<HexUseItemTask>(0, c, i, w); }},
        {"use on terrain",
         [](HexWorld* w, uint64_t c, uint64_t i) { return std::make_unique<HexUseItemOnTerrainTask>(0, c, i, TARGET, w); }},
        {"ability on item",
         [](HexWorld* w, uint64_t c, uint64_t i) { return std::make_unique<HexUseAbilityTypeOnItemTask>(0, c, 3, i, w); }},
    };
}

using HexItemTaskKindsTest = TaskKindTest;

TEST_F(HexItemTaskKindsTest, ClaimingKindsReserveTheirItemAndHandItToTheirMultiTask) {
    for (const ItemKind& kind : claimingKinds()) {
        SCOPED_TRACE(kind.name);
        // A new apple per kind, so that a reservation left by the previous kind cannot affect this
        // one.
        const uint64_t item = makeOn("apple", ground)->getId();
        const uint64_t first = tasks->addTask(kind.make(&world, CITY, item));
        // The reservation is held under the id that the manager gives out, not under the 0 the
        // task was made with.
        EXPECT_EQ(claims->getItemClaim(item, CITY), first);

        // A second task on the held item is built all the same, unreserved.
        const uint64_t second = tasks->addTask(kind.make(&world, CITY, item));
        EXPECT_TRUE(tasks->hasTask(second));
        EXPECT_EQ(claims->getItemClaim(item, CITY), first);

        auto multi = std::make_unique<HexMultiTask>(0, CITY, &world, false);
        // Taken before the move, because the manager owns the multi task from then on. The raw
        // pointer stays usable as long as the manager holds it.
        HexMultiTask* rawMulti = multi.get();
        const uint64_t multiId = tasks->addTask(std::move(multi));
        // Joining changes the holder: the reservation is now listed under the multi task, and the
        // part remembers that id as its claim id.
        rawMulti->addTask(first);
        EXPECT_EQ(claims->getItemClaim(item, CITY), multiId);
        EXPECT_EQ(tasks->getTask(first)->getClaimId(), multiId);
        // Taken over again by the same multi task, the reservation stays put.
        rawMulti->overrideClaims(multiId);
        EXPECT_EQ(claims->getItemClaim(item, CITY), multiId);

        // A task of no city reserves nothing.
        const uint64_t free = makeOn("apple", ground)->getId();
        // City 0 stands for no city here, so the task is accepted but leaves the item free for
        // others.
        tasks->addTask(kind.make(&world, 0, free));
        EXPECT_EQ(claims->getItemClaim(free, 0), 0u);
    }
}

TEST_F(HexItemTaskKindsTest, AToolFetchClaimsNothingAndHasNoPlace) {
    const size_t citiesBefore = claims->getAllClaims().size();
    auto task = std::make_unique<HexPickItemWithAbilityTask>(0, CITY, 3, &world);
    // The new claim id is remembered, although there is no reservation that could move to it.
    task->overrideClaims(77);
    EXPECT_EQ(task->getClaimId(), 77u);
    EXPECT_EQ(claims->getAllClaims().size(), citiesBefore);
    EXPECT_FALSE(task->getTaskPos().has_value());
}

TEST_F(HexItemTaskKindsTest, PickDefaultsAndUseOnTerrainReadsTheItemAtCreation) {
    const uint64_t apple = makeOn("apple", ground)->getId();
    // The amount of 4 goes into `amount` alone; the wanted count and type keep their defaults and
    // have to be set separately.
    HexPickItemTask pick(0, CITY, apple, 4, &world);
    EXPECT_EQ(pick.amount, 4);
    EXPECT_EQ(pick.targetContainerId, 0u);
    EXPECT_EQ(pick.targetSlot, -1);
    EXPECT_EQ(pick.wantedCount, 0);
    EXPECT_EQ(pick.wantedItemTypeId, 0u);

    const uint64_t chest = makeOn("wooden_chest", ground)->getId();
    struct Case {
        uint64_t item;
        bool anyOfType;
    };
    // An apple may be replaced by another of its type, a chest may not, and neither may an id
    // without an item.
    for (const Case& c : {Case{apple, true}, Case{chest, false}, Case{987654, false}}) {
        HexUseItemOnTerrainTask use(0, CITY, c.item, TARGET, &world);
        EXPECT_EQ(use.useAnyOfType, c.anyOfType) << c.item;
        // Works for the missing id as well: the world then hands back an item object whose type
        // can still be read, and the task must have stored the same value.
        EXPECT_EQ(use.itemTypeId, static_cast<uint64_t>(world.getItem(c.item)->getProperty(HexItem::TYPE)));
        // The place is the tile to be worked on, not the tile where the item lies.
        EXPECT_EQ(use.getTaskPos(), TARGET);
    }
}

TEST_F(HexItemTaskKindsTest, APickFollowsItsItemOutwardAndLosesItsPlaceInAnInventory) {
    const uint64_t chestId = makeOn("wooden_chest", ground)->getId();
    // The apple's direct holder is the chest, which lies on the ground, so finding the place means
    // following the containers outward to the terrain.
    const uint64_t inChest = makeIn("apple", world.getItem(chestId)->getContainerId(), 0)->getId();
    addCreature(601, HexCoord(3, 3, 1));
    const uint64_t carried = makeIn("apple", inventoryOf(601), 0)->getId();

    // The tasks in this test are temporaries that live for a single check.
    EXPECT_EQ(HexPickItemTask(0, CITY, inChest, 1, &world).getTaskPos(), ground);
    EXPECT_EQ(HexUseAbilityTypeOnItemTask(0, CITY, 3, inChest, &world).getTaskPos(), ground);
    // Following the containers ends at a creature instead of a tile, so there is no fixed place to
    // go to.
    EXPECT_FALSE(HexPickItemTask(0, CITY, carried, 1, &world).getTaskPos().has_value());
    EXPECT_FALSE(HexPickItemTask(0, CITY, 987654, 1, &world).getTaskPos().has_value());
    // Using an item gives no place even where a pick would have one, while dropping takes the
    // target tile although the item is carried.
    EXPECT_FALSE(HexUseItemTask(0, CITY, inChest, &world).getTaskPos().has_value());
    EXPECT_EQ(HexDropItemsTask(0, CITY, carried, 1, TARGET, &world).getTaskPos(), TARGET);
}

TEST_F(HexItemTaskKindsTest, ADestroyedItemAbortsItsWatchingTasksTwentyTicksLater) {
    const uint64_t item = makeOn("apple", ground)->getId();
    HexPickItemTask pick(0, CITY, item, 1, &world);
    HexUseItemOnTerrainTask plant(0, CITY, item, TARGET, &world);
    HexUseAbilityTypeOnItemTask chop(0, CITY, 3, item, &world);
    HexDropItemsTask drop(0, CITY, item, 1, TARGET, &world);
    HexUseItemTask use(0, CITY, item, &world);

    // Puts a tick between the creation of the tasks and the loss of the item, so the delay is
    // clearly counted from the loss.
    runTick(now() + 1);
    const uint32_t gone = now();
    world.eraseItem(item);
    drain();
    // One tick short of the delay, to show that no request comes early.
    runUntil(gone + 19);
    EXPECT_TRUE(takeAborts().empty());
    runTick(gone + 20);
    // Drop and use do not watch; a missing item is their executors' matter.
    const std::vector<std::pair<uint64_t, uint32_t>> expected = {
        {pick.getId(), gone + 20}, {plant.getId(), gone + 20}, {chop.getId(), gone + 20}};
    auto found = takeAborts();
    std::sort(found.begin(), found.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
    // The requests are sent once; forty more ticks bring no repetition.
    runUntil(gone + 60);
    EXPECT_TRUE(takeAborts().empty());
}

TEST_F(HexItemTaskKindsTest, AnItemPickedUpByAnotherCreatureAbortsOnlyTheAbilityUseOnIt) {
    const uint64_t item = makeOn("apple", ground)->getId();
    HexPickItemTask pick(0, CITY, item, 1, &world);
    HexUseAbilityTypeOnItemTask chop(0, CITY, 3, item, &world);
    addCreature(602, HexCoord(3, 3, 1));
    const uint64_t inventory = inventoryOf(602);

    // Moved from tile to tile, it still lies on terrain: the work goes on.
    mover->moveItem(item, stackOf(world.getItem(item)), HexCoord(6, 6, 1), 0);
    // Thirty ticks are more than the delay, so a request wrongly set off by the move between tiles
    // would have been sent by now.
    drain();
    runUntil(now() + 30);
    EXPECT_TRUE(takeAborts().empty());

    const uint32_t taken = now();
    ASSERT_TRUE(mover->moveItem(item, stackOf(world.getItem(item)), inventory, 0));
    drain();
    runUntil(taken + 30);
    // The pick is missing from the list: it aborts when its item is destroyed, but not when
    // someone else carries it off.
    const std::vector<std::pair<uint64_t, uint32_t>> expected = {{chop.getId(), taken + 20}};
    EXPECT_EQ(takeAborts(), expected);
}

TEST_F(HexItemTaskKindsTest, ATaskDestroyedWithinTheDelaySendsNoAbortRequest) {
    const uint64_t item = makeOn("apple", ground)->getId();
    auto pick = std::make_unique<HexPickItemTask>(0, CITY, item, 1, &world);
    const uint32_t gone = now();
    world.eraseItem(item);
    drain();
    runUntil(gone + 10);
    // Ten ticks into the delay the task goes away, and its pending request has to go with it;
    // otherwise it would name a task that no longer exists.
    pick.reset();
    runUntil(gone + 30);
    EXPECT_TRUE(takeAborts().empty());
}

// Follows the abort to its end: here the task belongs to the manager, which has to answer the
// request by erasing it.
TEST_F(HexItemTaskKindsTest, TheTaskManagerRemovesAPickWhoseItemWasDestroyed) {
    const uint64_t item = makeOn("apple", ground)->getId();
    const uint64_t pick = tasks->addTask(std::make_unique<HexPickItemTask>(0, CITY, item, 1, &world));
    flat_world::EventRecorder erased({HexEvent::TASK_ERASED_EVENT});
    const uint32_t gone = now();
    world.eraseItem(item);
    drain();
    runUntil(gone + 20);
    const std::vector<flat_world::Recorded> found = erased.take();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].event->getValue<uint64_t>(HexEvent::TASK_ID), pick);
    // The removal falls in the same tick as the request, so the manager adds no delay of its own
    // to the twenty ticks.
    EXPECT_EQ(found[0].tick, gone + 20);
}

} // namespace
