/*
 * Checks the base behaviour of TaskCreator through a small subclass that files a placeless task
 * whenever its conditions let a pass through. One test flips a condition between passes and counts
 * the pool's available tasks. The other hands creators to a pool and watches, through flags that
 * their destructors set, when the pool destroys them.
 */
#include "tasks/TaskWorldFixture.h"

#include "tasks/HexCityTaskManager.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <gtest/gtest.h>

namespace {

using task_world::PlacedTask;
using task_world::TaskWorldTest;

constexpr uint64_t CITY = 9100;
constexpr uint64_t HAUL = 11;

// A creator whose pass files one placeless task into its pool while its
// conditions hold, the way every creator gates its passes.
class OneTaskCreator : public TaskCreator {
public:
    OneTaskCreator(HexWorld* world, HexCityTaskManager* pool, bool* destroyed = nullptr)
        : world(world), pool(pool), destroyed(destroyed) {}
    ~OneTaskCreator() override {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }
    void pass() {
        if (!checkConditions()) {
            return;
        }
        // The world's task manager takes ownership of the task; the pool is given only what that
        // call returns.
        pool->addTask(world->getTaskManager()->addTask(std::make_unique<PlacedTask>(world, HAUL, CITY)));
    }

private:
    HexWorld* world;
    HexCityTaskManager* pool;
    bool* destroyed;
};

using TaskCreatorTest = TaskWorldTest;

TEST_F(TaskCreatorTest, ACreatorMakesTasksOnlyWhileAllItsConditionsHold) {
    HexCityTaskManager pool(&world, CITY);
    OneTaskCreator creator(&world, &pool);
    creator.pass();
    EXPECT_EQ(pool.getNumAvailableTasks(), 1) << "no conditions: never held back";

    bool first = false;
    int secondAsked = 0;
    // Captured by reference, so setting first later changes the outcome of the next pass without
    // registering the condition again.
    creator.conditions.push_back([&first] { return first; });
    creator.conditions.push_back([&secondAsked] {
        ++secondAsked;
        return true;
    });
    creator.pass();
    EXPECT_EQ(pool.getNumAvailableTasks(), 1);
    EXPECT_EQ(secondAsked, 0) << "the first failing condition ends the check";
    first = true;
    creator.pass();
    EXPECT_EQ(pool.getNumAvailableTasks(), 2);
    EXPECT_EQ(secondAsked, 1);
}

TEST_F(TaskCreatorTest, ThePoolKeepsItsCreatorsByIdAndDestroysThemWithItself) {
    // The flags are declared outside the pool's block because the creators write to them while the
    // pool is being destroyed.
    bool firstGone = false;
    bool secondGone = false;
    bool replacedGone = false;
    {
        HexCityTaskManager pool(&world, CITY);
        auto first = std::make_unique<OneTaskCreator>(&world, &pool, &firstGone);
        auto second = std::make_unique<OneTaskCreator>(&world, &pool, &secondGone);
        EXPECT_NE(first->id, second->id);
        // Read before the move below, which leaves first null.
        const uint64_t firstId = first->id;
        pool.addTaskCreator(std::move(first));
        pool.addTaskCreator(std::move(second));
        EXPECT_EQ(pool.getTaskCreators().size(), 2u);
        // The base's task-end hook changes nothing.
        pool.getTaskCreators().at(firstId)->validateFinishedTask(firstId);
        pool.getTaskCreators().at(firstId)->validateFinishedTask(0);
        // A creator stored again under the same id replaces the old one.
        auto replacement = std::make_unique<OneTaskCreator>(&world, &pool, &replacedGone);
        // Taking over the first id makes the next call an overwrite, so the count stays at 2
        // instead of growing to 3.
        replacement->id = firstId;
        pool.addTaskCreator(std::move(replacement));
        EXPECT_TRUE(firstGone);
        EXPECT_EQ(pool.getTaskCreators().size(), 2u);
        EXPECT_FALSE(secondGone);
    }
    EXPECT_TRUE(secondGone);
    EXPECT_TRUE(replacedGone);
}

} // namespace
