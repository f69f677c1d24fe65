/*
 * Pins the one-line text that each listed task kind builds about itself from a world with loaded
 * items, recipes, abilities and creature types. The tasks are constructed directly and never
 * handed to the task manager, since getDescription needs just the world and the stored ids. One
 * test compares a table of kinds with fixed texts, one changes the world under existing tasks to
 * show that texts are built at call time, and one covers a creature id the world does not hold.
 */
#include "TaskKindFixture.h"

#include "tasks/task_types/HexCraftTask.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "tasks/task_types/HexUseItemTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

namespace {

using namespace task_kinds;

using HexTaskDescriptionTest = TaskKindTest;

TEST_F(HexTaskDescriptionTest, EveryKindDescribesItselfInOneLine) {
    const HexCoord target(7, 3, 1);
    const std::string there = target.toStr();
    const std::string floor = ground.toStr();
    const uint64_t apple = makeOn("apple", ground)->getId();
    const uint64_t station = makeOn("workbench", HexCoord(2, 9, 1))->getId();
    addTypedCreature(701, "alpaca", HexCoord(4, 4, 1));
    const uint64_t ability = HexAbilityLibrary::getInstance()->getAbilityId("jump");
    const uint64_t recipe = HexCraftingLibrary::getInstance()->getCraftingId("arrows");
    // A name the library does not know gives id 0. Stopping here keeps a missing ability or recipe
    // from showing up as a row of confusing text mismatches.
    ASSERT_NE(ability, 0u);
    ASSERT_NE(recipe, 0u);

    // The task is held through its base class so that different kinds fit in one array. The
    // unique_ptr makes a Case movable but not copyable.
    struct Case {
        std::unique_ptr<HexTask> task;
        std::string text;
    };
    // The expected texts are fixed while the table is built, but the descriptions are made in the
    // loop below, so the world must not change in between. The id 987654 stands for an ability or
    // recipe that is not in the library, which is named "invalid" and not left out.
    Case cases[] = {
        {std::make_unique<HexPickItemTask>(0, CITY, apple, 1, &world), "Pick apple at " + floor},
        {std::make_unique<HexDropItemsTask>(0, CITY, apple, 1, target, &world), "Drop apple at " + there},
        {std::make_unique<HexUseItemTask>(0, CITY, apple, &world), "Use apple"},
        {std::make_unique<HexUseItemOnTerrainTask>(0, CITY, apple, target, &world), "Use apple at " + there},
        {std::make_unique<HexPickItemWithAbilityTask>(0, CITY, ability, &world), "Pick item with jump ability"},
        {std::make_unique<HexPickItemWithAbilityTask>(0, CITY, 987654, &world), "Pick item with invalid ability"},
        {std::make_unique<HexUseAbilityTypeOnItemTask>(0, CITY, ability, apple, &world),
         "Use ability jump on item apple at " + floor},
        {std::make_unique<HexKillCreaturesTask>(0, CITY, 701, &world), "Kill alpaca at " + HexCoord(4, 4, 1).toStr()},
        {std::make_unique<HexUseAbilityTypeOnCreatureTask>(0, CITY, ability, 701, &world),
         "Use ability jump on alpaca at " + HexCoord(4, 4, 1).toStr()},
        {std::make_unique<HexUseTileTask>(0, CITY, target, &world), "Use grass tile at " + there},
        {std::make_unique<HexUseAbilityTypeOnTerrainTask>(0, CITY, ability, target, &world),
         "Use ability jump at " + there},
        {std::make_unique<HexCraftTask>(0, CITY, station, 0, recipe, &world),
         "Craft arrows on workbench at " + HexCoord(2, 9, 1).toStr()},
        {std::make_unique<HexCraftTask>(0, CITY, 0, 0, recipe, &world), "Craft arrows on self"},
        {std::make_unique<HexCraftTask>(0, CITY, 0, 0, 987654, &world), "Craft invalid on self"},
        {std::make_unique<HexFreeInventoryTask>(0, CITY, 35, &world), "Free 35 stamina"},
        {std::make_unique<HexFreeInventoryTask>(0, CITY, -5, &world), "Free -5 stamina"},
    };
    for (const Case& c : cases) {
        // The type name is printed on failure because the rows carry no label of their own.
        EXPECT_EQ(c.task->getDescription(), c.text) << HexTask::taskTypeToString(c.task->getTaskType());
    }
}

TEST_F(HexTaskDescriptionTest, TextsFollowTheWorld) {
    const HexCoord target(7, 3, 1);
    const uint64_t apple = makeOn("apple", ground)->getId();
    HexPickItemTask pick(0, CITY, apple, 1, &world);
    HexDropItemsTask drop(0, CITY, apple, 1, target, &world);
    // Ability id 0 has no library entry, so its name reads "invalid" while the item part of the
    // text is still filled in.
    HexUseAbilityTypeOnItemTask chop(0, CITY, 0, apple, &world);
    HexUseTileTask useTile(0, CITY, target, &world);

    // Inside a chest on the floor the pick names the chest's tile; the
    // ability use names only a place directly on terrain.
    const uint64_t chest = makeOn("wooden_chest", HexCoord(9, 9, 1))->getId();
    // The whole stack is moved, so the apple keeps its id and the tasks made above still refer to
    // it.
    ASSERT_TRUE(mover->moveItem(apple, stackOf(world.getItem(apple)), world.getItem(chest)->getContainerId(), 0));
    drain();
    EXPECT_EQ(pick.getDescription(), "Pick apple at " + HexCoord(9, 9, 1).toStr());
    EXPECT_EQ(chop.getDescription(), "Use ability invalid on item apple");

    addCreature(602, HexCoord(3, 3, 1));
    ASSERT_TRUE(mover->moveItem(apple, stackOf(world.getItem(apple)), inventoryOf(602), 0));
    drain();
    // An item carried by a creature has no tile to name, so the " at ..." part is dropped
    // altogether.
    EXPECT_EQ(pick.getDescription(), "Pick apple");

    world.eraseItem(apple);
    // Erasing takes effect after a delay of ERASE_DELAY_TICKS, and the extra tick gets past its
    // end. The drop task then loses the item's name but keeps its place, because the target is
    // stored in the task and not read from the item.
    runUntil(now() + HexWorld::ERASE_DELAY_TICKS + 1);
    EXPECT_EQ(drop.getDescription(), "Drop invalid at " + target.toStr());

    EXPECT_EQ(useTile.getDescription(), "Use grass tile at " + target.toStr());
    // The tile task stores a coordinate, not a tile type, so replacing grass with stone changes
    // its text.
    terrain->setTile(target, flat_world::tileId("stone"));
    drain();
    EXPECT_EQ(useTile.getDescription(), "Use stone tile at " + target.toStr());
}

TEST_F(HexTaskDescriptionTest, ACreatureTheWorldNoLongerHoldsIsDescribedByTheInvalidCreature) {
    HexKillCreaturesTask kill(0, CITY, 987654, &world);
    const HexCreature* invalid = HexCreature::getInvalidCreature();
    // The expected text is put together from the placeholder creature's own type and position, so
    // the test holds whatever values that placeholder carries.
    const auto type = static_cast<uint64_t>(invalid->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES));
    EXPECT_EQ(kill.getDescription(), "Kill " + HexCreatureLibrary::getInstance()->getCreatureName(type) + " at " +
                                         invalid->getPos().toStr());
}

} // namespace
