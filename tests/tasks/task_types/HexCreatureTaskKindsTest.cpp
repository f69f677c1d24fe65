/*
 * Checks how tasks aimed at a creature, a tile, a crafting station or the inventory find their
 * place, and when they ask to be aborted. Creature tasks listen for their target's removal from
 * the terrain and send an abort request twenty ticks later, provided the task still exists then.
 * Their place is read from the target each time it is asked for, so it moves with the creature.
 * The remaining kinds reserve no items and take their place from a tile or a station, or have
 * none. Events are queued, so the tests drain the queue after a change before they look at its
 * effect.
 */
#include "TaskKindFixture.h"

#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

using namespace task_kinds;

constexpr uint64_t TARGET = 701;

using HexCreatureTaskKindsTest = TaskKindTest;

TEST_F(HexCreatureTaskKindsTest, ATargetTakenOffTheTerrainAbortsBothCreatureKindsTwentyTicksLater) {
    addTypedCreature(TARGET, "alpaca", HexCoord(4, 4, 1));
    HexKillCreaturesTask kill(0, CITY, TARGET, &world);
    HexUseAbilityTypeOnCreatureTask heal(0, CITY, 3, TARGET, &world);
    // Watches another id, which is not removed here. Its absence from the expected list shows that
    // the removal is matched by creature.
    HexKillCreaturesTask other(0, CITY, TARGET + 1, &world);

    const uint32_t gone = now();
    world.removeCreatureFromTerrain(TARGET);
    drain();
    // The last tick before the request is due; the run then goes on to +40 so that a late or
    // repeated one would also be caught.
    runUntil(gone + 19);
    EXPECT_TRUE(takeAborts().empty());
    runUntil(gone + 40);
    auto found = takeAborts();
    // Both requests fall in the same tick and their order is not part of the rule, so both lists
    // are sorted before comparing.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<uint64_t, uint32_t>> expected = {{kill.getId(), gone + 20}, {heal.getId(), gone + 20}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(HexCreatureTaskKindsTest, OnlyARemovalFromTheTerrainAbortsAndADestroyedTaskSendsNothing) {
    addTypedCreature(TARGET, "alpaca", HexCoord(4, 4, 1));
    HexUseAbilityTypeOnCreatureTask heal(0, CITY, 3, TARGET, &world);
    auto kill = std::make_unique<HexKillCreaturesTask>(0, CITY, TARGET, &world);
    // The expectation is built from the removals that really happen. If the death causes none,
    // both lists are empty and still have to match.
    flat_world::EventRecorder removals({HexEvent::CREATURE_REMOVED_EVENT});

    // The death itself starts no watcher: whatever the world does with the
    // body, every abort request follows a removal from the terrain.
    EventHandler::addEvent(HexEvent::makeDeathEvent(TARGET));
    drain();
    // Longer than the twenty-tick delay, so that requests following a removal have been sent
    // before they are counted.
    runUntil(now() + 30);
    std::vector<std::pair<uint64_t, uint32_t>> expected;
    for (const flat_world::Recorded& removal : removals.take()) {
        expected.emplace_back(heal.getId(), removal.tick + 20);
        expected.emplace_back(kill->getId(), removal.tick + 20);
    }
    auto found = takeAborts();
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    const uint32_t gone = now();
    // Sends the removal by hand, which makes its tick known whatever became of the body above.
    EventHandler::addEvent(HexEvent::makeCreatureRemovedEvent(TARGET));
    drain();
    runUntil(gone + 10);
    // Destroyed halfway through the delay: the request already pending for it must disappear,
    // while the other task's still arrives at +20.
    kill.reset();
    runUntil(gone + 30);
    const std::vector<std::pair<uint64_t, uint32_t>> healOnly = {{heal.getId(), gone + 20}};
    EXPECT_EQ(takeAborts(), healOnly);
}

TEST_F(HexCreatureTaskKindsTest, ACreatureTaskFollowsItsTargetAndFallsBackToTheInvalidCreature) {
    addTypedCreature(TARGET, "alpaca", HexCoord(4, 4, 1));
    HexKillCreaturesTask kill(0, CITY, TARGET, &world);
    HexUseAbilityTypeOnCreatureTask heal(0, CITY, 3, TARGET, &world);
    EXPECT_EQ(kill.getTaskPos(), HexCoord(4, 4, 1));
    world.setCreature(TARGET, HexCoord(9, 2, 1));
    drain();
    EXPECT_EQ(kill.getTaskPos(), HexCoord(9, 2, 1));
    EXPECT_EQ(heal.getTaskPos(), HexCoord(9, 2, 1));

    // No such creature exists. The task still has a place, that of the invalid creature, so a
    // caller cannot tell a lost target by an empty position.
    HexKillCreaturesTask lost(0, CITY, 987654, &world);
    ASSERT_TRUE(lost.getTaskPos().has_value());
    EXPECT_EQ(lost.getTaskPos(), HexCreature::getInvalidCreature()->getPos());
}

TEST_F(HexCreatureTaskKindsTest, TileCraftAndFreeKindsClaimNothingAndKeepTheirPlaces) {
    const size_t citiesBefore = claims->getAllClaims().size();
    const HexCoord tile(6, 2, 1);
    const uint64_t station = makeOn("workbench", ground)->getId();
    const uint64_t recipe = HexCraftingLibrary::getInstance()->getCraftingId("arrows");

    HexUseTileTask useTile(0, CITY, tile, &world);
    HexUseAbilityTypeOnTerrainTask dig(0, CITY, 3, tile, &world);
    // The two craft tasks differ only in the station: 0 means none and gives no place, otherwise
    // the place is the station's tile.
    HexCraftTask byHand(0, CITY, 0, 0, recipe, &world);
    HexCraftTask atStation(0, CITY, station, 0, recipe, &world);
    HexFreeInventoryTask freeUp(0, CITY, 35, &world);
    for (HexTask* task : std::initializer_list<HexTask*>{&useTile, &dig, &byHand, &atStation, &freeUp}) {
        // The claim id is stored on the task, yet the claim table must not grow by it, as the size
        // check after the loop confirms.
        task->overrideClaims(55);
        EXPECT_EQ(task->getClaimId(), 55u);
    }
    EXPECT_EQ(claims->getAllClaims().size(), citiesBefore);

    EXPECT_EQ(useTile.getTaskPos(), tile);
    EXPECT_EQ(dig.getTaskPos(), tile);
    EXPECT_FALSE(byHand.getTaskPos().has_value());
    EXPECT_EQ(atStation.getTaskPos(), ground);
    EXPECT_FALSE(freeUp.getTaskPos().has_value());

    // A station carried off leaves the task without a place.
    const uint64_t carried = makeOn("apple", ground)->getId();
    HexCraftTask atCarried(0, CITY, carried, 0, recipe, &world);
    // Checked before the move, so the empty place afterwards is known to come from it.
    EXPECT_EQ(atCarried.getTaskPos(), ground);
    addCreature(602, HexCoord(3, 3, 1));
    ASSERT_TRUE(mover->moveItem(carried, stackOf(world.getItem(carried)), inventoryOf(602), 0));
    drain();
    EXPECT_FALSE(atCarried.getTaskPos().has_value());
}

} // namespace
