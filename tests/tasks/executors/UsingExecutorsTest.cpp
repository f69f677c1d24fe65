// The using executors: the request each sends when within reach, the report
// that follows, their failures, the craft executor's mana check, the kill
// executor's distances and the ability look-ups.
#include "ExecutorWorldFixture.h"

#include "abilities/HexAbilityLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "items/HexItemReachabilityCalculator.h"
#include "items/ShippedLootAndCrafting.h"
#include "kinds/ManaColor.h"
#include "tasks/executors/CraftExecutor.h"
#include "tasks/executors/KillCreaturesExecutor.h"
#include "tasks/executors/TaskExecutorMaker.h"
#include "tasks/executors/PickItemWithAbilityExecutor.h"
#include "tasks/executors/UseAbilityTypeOnItemExecutor.h"
#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "tasks/task_types/HexUseItemTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using E = HexEvent;
using R = TaskExecutor;

class UsingExecutorsTest : public ExecutorWorldTest {
protected:
    void SetUp() override {
        // Loaded before the base fixture sets up, so that the tests can find recipes and abilities
        // by name.
        shipped::loadLootAndCrafting();
        ExecutorWorldTest::SetUp();
    }
    // Ability tasks take a numeric type id; this looks it up by the name that the test can read.
    static uint64_t abilityType(const std::string& name) {
        return HexAbilityLibrary::getInstance()->getAbilityId(name);
    }
    // One column from the worker at column 5, so an executor aimed here acts in its first update
    // without walking.
    const HexCoord next{6, 5, 1};
};

TEST_F(UsingExecutorsTest, UseTileAndUseItemActWithinReachAndReportTenTicksLater) {
    const uint64_t tile = add(std::make_unique<HexUseTileTask>(0, CITY, next, &world));
    run(tile);
    // No server tick has passed since the start, so this is the tick of the action, and the report
    // is due exactly ten later.
    const uint32_t acted = now();
    collectRequests();
    ASSERT_EQ(sent(E::TILE_USE_REQUEST_EVENT).size(), 1u);
    EXPECT_EQ(sent(E::TILE_USE_REQUEST_EVENT)[0].event->getValue<HexCoord>(E::POS), next);
    // Sending the request is not yet completion; the report needs the next update.
    EXPECT_TRUE(reports.empty());
    serverTicks(10);
    EXPECT_EQ(reports, (std::vector<Report>{{tile, R::TASK_COMPLETED, acted + 10}}));

    reports.clear();
    // Laid on the adjacent tile, so the second half also runs without a walk.
    HexItem* bread = makeOn("bread", next);
    drain();
    run(add(std::make_unique<HexUseItemTask>(0, CITY, bread->getId(), &world)));
    collectRequests();
    ASSERT_EQ(sent(E::ITEM_USE_REQUEST_EVENT).size(), 1u);
    serverTicks(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

// Covers three items in turn: a carried seed, a seed lying elsewhere and a carried loaf. Only the
// first leads to a request.
TEST_F(UsingExecutorsTest, UseItemOnTerrainUsesTheGroundAbilityOfACarriedItemOnly) {
    HexItem* seed = makeIn("wheat_seed", inventory, 3, 3);
    HexItem* loose = makeOn("wheat_seed", HexCoord(9, 9, 1));
    HexItem* bread = makeIn("bread", inventory, 4, 1);
    drain();
    run(add(std::make_unique<HexUseItemOnTerrainTask>(0, CITY, seed->getId(), next, &world)));
    collectRequests();
    const auto uses = sent(E::ABILITY_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].event->getValue<HexCoord>(E::TARGET_POS), next);

    // Not carried: fails at once.
    reports.clear();
    const uint64_t notCarried = add(std::make_unique<HexUseItemOnTerrainTask>(0, CITY, loose->getId(), next, &world));
    // Must be cleared before the run. The worker still carries a seed of the same type, which
    // could otherwise stand in for the loose one and hide the failure.
    static_cast<HexUseItemOnTerrainTask*>(tasks->getTask(notCarried))->useAnyOfType = false;
    run(notCarried);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);

    // Bread carries no ground ability: nothing is sent, and the task completes.
    reports.clear();
    // Unlike the item that is not carried, an item without a fitting ability is no failure: the
    // executor goes through its usual ten ticks and completes.
    run(add(std::make_unique<HexUseItemOnTerrainTask>(0, CITY, bread->getId(), next, &world)));
    collectRequests();
    EXPECT_TRUE(sent(E::ABILITY_USE_REQUEST_EVENT).empty());
    serverTicks(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

TEST_F(UsingExecutorsTest, AbilityTaskKindsFailOnTheFirstUpdateWithoutAnAbilityOfTheType) {
    HexItem* bread = makeOn("bread", next);
    // The targets exist and are close by, so the failures below can be put down to the ability
    // that is not there.
    addCreature(5300, HexCoord(7, 5, 1));
    drain();
    const uint64_t onItem =
        add(std::make_unique<HexUseAbilityTypeOnItemTask>(0, CITY, abilityType("jump"), bread->getId(), &world));
    run(onItem);
    // The report is there straight after `run`, before a server tick: the look-up fails in the
    // first update.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);

    reports.clear();
    run(add(std::make_unique<HexUseAbilityTypeOnCreatureTask>(0, CITY, abilityType("jump"), 5300, &world)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
}

TEST_F(UsingExecutorsTest, AnAbilityCarriedOnAnItemIsFoundAndUsedOnTheTargetItem) {
    // The ability comes from the carried bread and the target is an apple, so the two items cannot
    // be mixed up in the request.
    makeIn("bread", inventory, 3, 2);
    HexItem* target = makeOn("apple", next);
    drain();
    const uint64_t task =
        add(std::make_unique<HexUseAbilityTypeOnItemTask>(0, CITY, abilityType("eat_bread"), target->getId(), &world));
    run(task);
    collectRequests();
    const auto uses = sent(E::ABILITY_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].event->getValue<uint64_t>(E::TARGET_ID), target->getId());
    // The task names only a type of ability. The request has to carry the ability that the
    // executor picked for it, so it is compared with the executor's own choice.
    EXPECT_EQ(uses[0].event->getValue<uint64_t>(E::ABILITY_ID),
              static_cast<UseAbilityTypeOnItemExecutor*>(executor.get())->getTargetAbilityId());
    serverTicks(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

TEST_F(UsingExecutorsTest, PickWithAbilityCompletesAtOnceForACreatureThatHasTheAbility) {
    // Bread in the inventory already provides the ability, so no item has to be fetched and the
    // report comes within the first update.
    makeIn("bread", inventory, 3, 2);
    drain();
    run(add(std::make_unique<HexPickItemWithAbilityTask>(0, CITY, abilityType("eat_bread"), &world)));
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    EXPECT_TRUE(sent(E::ITEM_PICK_REQUEST_EVENT).empty());

    // Nothing of the kind in stock: fails.
    reports.clear();
    run(add(std::make_unique<HexPickItemWithAbilityTask>(0, CITY, abilityType("eat_apple"), &world)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
}

// Here the worker has nothing suitable and has to walk to the city's stock and pick the item up.
TEST_F(UsingExecutorsTest, PickWithAbilityFetchesAnUnclaimedItemFromStock) {
    const HexCoord stockTile(8, 5, 1);
    // The apple has to lie on a registered stock tile to count as stock. At column 8 it is three
    // columns from the worker.
    city->getStockManager()->addStockTile(item_world::itemType("apple"), stockTile, true);
    HexItem* apple = makeOn("apple", stockTile, 3);
    drain();
    // Taken after the queue is drained, so that it describes a settled world. The comparison at
    // the end shows that the pick moved apples without making or losing one.
    const auto before = totals();
    run(add(std::make_unique<HexPickItemWithAbilityTask>(0, CITY, abilityType("eat_apple"), &world)));
    // The choice is already made in the first update, before the walk to the stock is over.
    EXPECT_EQ(static_cast<PickItemWithAbilityExecutor*>(executor.get())->getTargetItemId(), apple->getId());
    untilReport();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    // The look-up gives an item id, with 0 for none. It is done by type and not by the apple's own
    // id, which leaves open whether the picked stack keeps its id.
    EXPECT_NE(HexItemReachabilityCalculator::getItemOfTypeOnContainer(&world, inventory, item_world::itemType("apple")),
              0u);
    EXPECT_EQ(totals(), before);
}

TEST_F(UsingExecutorsTest, TheCraftManaStateWaitsForRegeneratingManaAndFailsForManaThatNeverComes) {
    const uint64_t recipe = HexCraftingLibrary::getInstance()->getCraftingId("copper_sword_tempering");
    ASSERT_NE(recipe, 0u);
    const HexCreature::TickingProperties& red = HexCreature::getManaTickingProperties(RED);
    // Built but not started, so the state can be asked for repeatedly without the executor acting
    // on it.
    auto* craft =
        static_cast<CraftExecutor*>(build(add(std::make_unique<HexCraftTask>(0, CITY, 0, 0, recipe, &world))));
    struct Case {
        int32_t current, max, blocked, regen;
        CraftExecutor::ManaState state;
    };
    // With 10 the mana suffices, with 2 it does not. Regeneration of 5 makes that a wait, but with
    // 15 of 20 blocked just 5 can be reached, and without regeneration nothing more comes. The
    // order matters: the last row's values stay on the worker, and the failing start after the
    // loop relies on them.
    for (const Case& each :
         {Case{10, 20, 0, 0, CraftExecutor::MANA_READY}, Case{2, 20, 0, 5, CraftExecutor::MANA_WAIT},
          Case{2, 20, 15, 5, CraftExecutor::MANA_NEVER}, Case{2, 20, 0, 0, CraftExecutor::MANA_NEVER}}) {
        // Packs the row into one number for the message: 2 current, 15 blocked and 5 regeneration
        // give 2000 + 150 + 5 = 2155.
        SCOPED_TRACE(each.current * 1000 + each.blocked * 10 + each.regen);
        // Base and effective values are set alike, so the result does not depend on which of them
        // the check reads.
        for (const auto type : {HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}) {
            worker->setProperty(red.max, each.max, type);
            worker->setProperty(red.blocked, each.blocked, type);
            worker->setProperty(red.regen, each.regen, type);
            worker->setTickingProperty(red.current, each.current, type);
        }
        EXPECT_EQ(craft->getManaState(worker, recipe), each.state);
    }
    // Never: the first update fails the task at once.
    craft->start();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
}

TEST_F(UsingExecutorsTest, KillWalksFromAfarAndAsksForTheTargetWithinSixUntilItDies) {
    HexCreature* target = addCreature(5300, HexCoord(12, 5, 1));
    const uint64_t task = add(std::make_unique<HexKillCreaturesTask>(0, CITY, 5300, &world));
    run(task);
    collectRequests();
    // Seven columns away: a walk, no target request yet.
    EXPECT_TRUE(sent(E::TARGET_REQUEST_EVENT).empty());
    // Collecting after each tick stops the loop at the first request, so the distance measured
    // below is the one at which the executor asked.
    for (int i = 0; i < 2000 && sent(E::TARGET_REQUEST_EVENT).empty(); ++i) {
        serverTick();
        collectRequests();
    }
    ASSERT_FALSE(sent(E::TARGET_REQUEST_EVENT).empty());
    EXPECT_LE(worker->getPos().getDistance2d(target->getPos()), 6);
    EXPECT_TRUE(reports.empty());
    // The target is marked dead directly, without a fight; the executor has to notice it by itself
    // within its ten-tick step.
    setEffective(target, HexCreature::ALIVE, 0);
    serverTicks(10);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

TEST_F(UsingExecutorsTest, KillAbortsOnceTheCreatureIsBelowHalfHealth) {
    // Three columns away, inside the distance of six, so no walk comes before the health check.
    addCreature(5300, HexCoord(8, 5, 1));
    // The test needs 4 to be less than half of the worker's maximum health. It is written to both
    // property sets so that they agree.
    worker->setTickingProperty(HexCreature::CURRENT_HEALTH, 4, HexCreature::BASE_PROPERTIES);
    worker->setTickingProperty(HexCreature::CURRENT_HEALTH, 4, HexCreature::EFFECTIVE_PROPERTIES);
    drain();
    run(add(std::make_unique<HexKillCreaturesTask>(0, CITY, 5300, &world)));
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    // Giving up also asks for the task's removal, besides the failed report.
    EXPECT_EQ(sent(E::TASK_ABORT_REQUEST_EVENT).size(), 1u);
}

TEST_F(UsingExecutorsTest, AWoundedCreatureTakesNoKillNorAHuntThatBeginsWithOne) {
    addCreature(5300, HexCoord(8, 5, 1));
    const uint64_t kill = add(std::make_unique<HexKillCreaturesTask>(0, CITY, 5300, &world));
    auto hunt = std::make_unique<HexMultiTask>(0, CITY, &world, true);
    // The hunt gets a kill task of its own, so the two answers below come from separate tasks.
    hunt->addTask(add(std::make_unique<HexKillCreaturesTask>(0, CITY, 5300, &world)));
    const uint64_t huntId = add(std::move(hunt));
    const int32_t most = worker->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES);
    // From 4 upwards the tested values stay distinct: 4, 2, 1 and 0. A maximum of 3 would give 3,
    // 1, 0 and 0.
    ASSERT_GE(most, 4);
    // Health against half the maximum: the executor gives up below it.
    for (const auto& [health, fit] : std::vector<std::pair<int32_t, bool>>{
             {most, true}, {most / 2, true}, {most / 2 - 1, false}, {0, false}}) {
        worker->setTickingProperty(HexCreature::CURRENT_HEALTH, health, HexCreature::BASE_PROPERTIES);
        worker->setTickingProperty(HexCreature::CURRENT_HEALTH, health, HexCreature::EFFECTIVE_PROPERTIES);
        // Asked without building an executor, and expected to agree with the point at which a
        // running kill executor gives up.
        EXPECT_EQ(TaskExecutorMaker::canBegin(kill, worker->getId(), &world), fit) << "health " << health;
        EXPECT_EQ(TaskExecutorMaker::canBegin(huntId, worker->getId(), &world), fit) << "health " << health;
    }
}

} // namespace
