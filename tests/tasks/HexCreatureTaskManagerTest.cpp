/*
 * Checks the queue of self-assigned tasks that belongs to a single creature, and the director that
 * keeps such queues by creature id. The fixture gives the harvester a queue before a test starts;
 * the tests then put task ids in it, drain the pending events and look at what is left. The queue
 * holds ids while the tasks themselves live in the task manager, so a removed task leaves the
 * queue once its erasure event has run, and a dropped queue leaves its tasks alive.
 */
#include "TaskWorldFixture.h"

#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using task_world::PlacedTask;
using task_world::TaskWorldTest;

constexpr uint64_t HARVESTER = 7101;
constexpr uint64_t IDLER = 7102;

class HexCreatureTaskManagerTest : public TaskWorldTest {
protected:
    void SetUp() override {
        TaskWorldTest::SetUp();
        director = world.getCreatureTaskDirector();
        ASSERT_NE(director, nullptr);
        // Without this call the lookup below would return the shared placeholder instead of a
        // queue of the harvester's own.
        director->addTaskManager(HARVESTER);
        queue = director->getCreatureTaskManager(HARVESTER);
    }
    uint64_t queueNew() {
        // Class 1 and city 0: the task belongs to no city, as a creature's own work does.
        const uint64_t id = add<PlacedTask>(1, 0);
        queue->addTask(id);
        return id;
    }

    HexCreatureTaskDirector* director = nullptr;
    HexCreatureTaskManager* queue = nullptr;
};

TEST_F(HexCreatureTaskManagerTest, SelfTasksAreTakenOldestFirst) {
    std::vector<std::unique_ptr<HexEvent>>& assigned = collect(HexEvent::TASK_ASSIGNED_EVENT);
    const uint64_t a = queueNew();
    const uint64_t b = queueNew();
    const uint64_t c = queueNew();
    drain();
    ASSERT_EQ(assigned.size(), 3u);
    // The middle event stands for all three: filing b names the harvester as its creature and 0 as
    // its city.
    EXPECT_EQ(assigned[1]->getValue<uint64_t>(HexEvent::TASK_ID), b);
    EXPECT_EQ(assigned[1]->getValue<uint64_t>(HexEvent::CREATURE_ID), HARVESTER);
    EXPECT_EQ(assigned[1]->getValue<uint64_t>(HexEvent::CITY_ID), 0u);
    EXPECT_EQ(queue->getNumAvailableTasks(), 3);
    EXPECT_EQ(queue->getAvailableTask(), a);
    EXPECT_EQ(queue->getAvailableTask(), b);
    EXPECT_EQ(queue->getAvailableTask(), c);
    // With a, b and c taken, the empty queue answers 0 for "no task".
    EXPECT_EQ(queue->getAvailableTask(), 0u);
}

TEST_F(HexCreatureTaskManagerTest, AnErasedTaskLeavesTheQueueWhereverItStands) {
    const uint64_t a = queueNew();
    const uint64_t b = queueNew();
    const uint64_t c = queueNew();
    ASSERT_EQ(queue->getAvailableTask(), a);
    tasks->removeTask(a); // taken already: nothing changes
    tasks->removeTask(c);
    drain();
    // Task a was taken from the front and c was erased at the back, so b alone remains.
    EXPECT_EQ(queue->getQueue(), (std::list<uint64_t>{b}));
    EXPECT_EQ(queue->getNumAvailableTasks(), 1);
}

TEST_F(HexCreatureTaskManagerTest, TheQueueNeverHandsOutATaskThatIsGone) {
    const uint64_t twice = add<PlacedTask>(1, 0);
    queue->addTask(twice);
    queue->addTask(twice);
    const uint64_t gone = add<PlacedTask>(1, 0);
    tasks->removeTask(gone);
    // A removed task is still held for 100 ticks, so the clock has to pass that delay before the
    // id is really unknown.
    advanceTo(now() + 100);
    ASSERT_FALSE(tasks->hasTask(gone));
    queue->addTask(gone);
    queue->addTask(0);
    // One removal has to clear the id although it was added twice; a leftover copy would show up
    // in the count below.
    tasks->removeTask(twice);
    drain();
    EXPECT_EQ(queue->getNumAvailableTasks(), 0);
    EXPECT_EQ(queue->getAvailableTask(), 0u);
}

TEST_F(HexCreatureTaskManagerTest, ACreatureWithoutAQueueGetsThePlaceholder) {
    HexCreatureTaskManager* placeholder = director->getCreatureTaskManager(IDLER);
    EXPECT_EQ(director->getCreatureTaskManager(IDLER), placeholder);
    EXPECT_EQ(director->getCreatureTaskManager(0), placeholder);
    EXPECT_EQ(placeholder->getCreatureId(), 0u);
    EXPECT_NE(placeholder, queue);
    // Nobody takes from the placeholder: the task is removed, not kept.
    std::vector<std::unique_ptr<HexEvent>>& erased = collect(HexEvent::TASK_ERASED_EVENT);
    const uint64_t id = add<PlacedTask>(1, 0);
    placeholder->addTask(id);
    drain();
    EXPECT_EQ(placeholder->getNumAvailableTasks(), 0);
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0]->getValue<uint64_t>(HexEvent::TASK_ID), id);
}

TEST_F(HexCreatureTaskManagerTest, ANewQueueReplacesTheOldAndErasingDropsIt) {
    const uint64_t queued = queueNew();
    director->addTaskManager(HARVESTER);
    HexCreatureTaskManager* fresh = director->getCreatureTaskManager(HARVESTER);
    EXPECT_EQ(fresh->getNumAvailableTasks(), 0);
    EXPECT_TRUE(tasks->hasTask(queued)) << "the tasks stay with the task manager";
    tasks->removeTask(queued); // the old queue's watch is gone with it
    drain();
    director->eraseTaskManager(HARVESTER);
    // The idler has no queue, and erasing it must leave the director unchanged.
    director->eraseTaskManager(IDLER);
    EXPECT_EQ(director->getCreatureTaskManager(HARVESTER)->getCreatureId(), 0u);
    EXPECT_TRUE(director->getAllTaskManagers().empty());
}

TEST_F(HexCreatureTaskManagerTest, TheWorldDropsTheQueueWhenItErasesTheCreature) {
    addCreature(HARVESTER);
    const uint64_t queued = queueNew();
    world.destroyCreature(HARVESTER);
    // Destroying a creature is delayed too: its queue goes when the world erases it, not at the
    // call above.
    advanceTo(now() + HexWorld::ERASE_DELAY_TICKS);
    EXPECT_FALSE(director->getAllTaskManagers().contains(HARVESTER));
    EXPECT_TRUE(tasks->hasTask(queued));
}

} // namespace
