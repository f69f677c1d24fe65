/*
 * Checks how tasks are stored, announced and destroyed by the task manager that owns them. Adding
 * a task posts a created event; removing it posts an erased event at once but destroys the object
 * 100 ticks later, so listeners can still read it in between. Tests record the posted events in
 * order, move the clock to either side of that deadline and count destructors through a counter
 * handed to the placed tasks. The last test covers the texts for task types and classes.
 */
#include "TaskWorldFixture.h"

#include "HexStringLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/TaskExecutor.h"
#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

namespace {

using task_world::PlacedTask;
using task_world::TaskWorldTest;

constexpr uint64_t CITY = 9100;
constexpr uint64_t CITIZEN = 7101;

using HexTaskManagerTest = TaskWorldTest;

TEST_F(HexTaskManagerTest, AnUnknownIdFindsOnePlaceholderThatIsNeverStored) {
    // Callers get a usable object for an unknown id rather than a null pointer, so hasTask is the
    // way to tell whether a task exists.
    HexTask* missing = tasks->getTask(0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTaskType(), HexTask::NO_TASK);
    EXPECT_EQ(missing->getTaskClass(), 0u);
    EXPECT_EQ(missing->getCityId(), 0u);
    // The placeholder has an id of its own, yet looking that id up must not make it count as a
    // held task.
    EXPECT_NE(missing->getId(), 0u);
    EXPECT_EQ(tasks->getTask(123456789), missing);
    EXPECT_FALSE(tasks->hasTask(missing->getId()));
    EXPECT_TRUE(tasks->getAllTaks().empty());
    EXPECT_EQ(missing->getDescription(), "HexTask");
    EXPECT_FALSE(missing->getTaskPos().has_value());
}

TEST_F(HexTaskManagerTest, AddTaskKeepsTheTaskUnderTheIdItDrewAndAnnouncesIt) {
    recordTaskEvents({HexEvent::TASK_CREATED_EVENT});
    auto task = std::make_unique<PlacedTask>(&world, 5, CITY);
    // The plain pointer is taken before ownership moves, so the test can show that the manager
    // keeps this very object.
    HexTask* raw = task.get();
    const uint64_t drawn = raw->getId();
    // A task that was given no other claim id claims items under its own id.
    EXPECT_EQ(raw->getClaimId(), drawn);
    EXPECT_EQ(tasks->addTask(std::move(task)), drawn);
    EXPECT_EQ(tasks->getTask(drawn), raw);
    EXPECT_EQ(raw->getTaskClass(), 5u);
    EXPECT_EQ(raw->getCityId(), CITY);
    const uint64_t second = add<PlacedTask>(5, CITY);
    EXPECT_GT(second, drawn) << "ids grow with time";
    EXPECT_EQ(takePosted(),
              (std::vector<Posted>{{HexEvent::TASK_CREATED_EVENT, drawn}, {HexEvent::TASK_CREATED_EVENT, second}}));
}

// The road of one task: created, filed in its city's pool, taken by a citizen,
// started and finished by the citizen's behaviour, removed, erased.
TEST_F(HexTaskManagerTest, TheFiveTaskEventsComeInTheOrderOfATasksLife) {
    recordTaskEvents({HexEvent::TASK_CREATED_EVENT, HexEvent::TASK_ASSIGNED_EVENT, HexEvent::TASK_STARTED_EVENT,
                      HexEvent::TASK_FINISHED_EVENT, HexEvent::TASK_ERASED_EVENT});
    // A pool of the test's own, used directly, so the test controls when the task is filed and
    // when it is taken.
    HexCityTaskManager pool(&world, CITY);
    const uint64_t taskClass = HexStringLibrary::getInstance()->addString("haul");
    int destroyed = 0;
    const uint64_t id = add<PlacedTask>(taskClass, CITY, HexCoord(3, 3, 1), &destroyed);
    pool.addTask(id);
    // The asker names the classes it can do and its position; the task at (3,3,1) is the only one
    // on offer.
    ASSERT_EQ(pool.getAvailableTask({taskClass}, HexCoord(4, 4, 1)), id);
    // From here the test posts the events itself, in place of the citizen and its behaviour.
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(id, CITIZEN, CITY));
    EventHandler::addEvent(HexEvent::makeTaskStartedEvent(id, CITIZEN));
    EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(id, CITIZEN, CITY, TaskExecutor::TASK_COMPLETED));
    drain();
    tasks->removeTask(id);
    // The assigned event appears twice: the first comes from the pool, the second is the one
    // posted above for the citizen.
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{HexEvent::TASK_CREATED_EVENT, id},
                                                 {HexEvent::TASK_ASSIGNED_EVENT, id},
                                                 {HexEvent::TASK_ASSIGNED_EVENT, id},
                                                 {HexEvent::TASK_STARTED_EVENT, id},
                                                 {HexEvent::TASK_FINISHED_EVENT, id},
                                                 {HexEvent::TASK_ERASED_EVENT, id}}));
    // The erased event announces the removal only; the object is still alive when it is seen.
    EXPECT_EQ(destroyed, 0);
}

TEST_F(HexTaskManagerTest, ARemovedTaskStaysReadableForAHundredTicks) {
    int destroyed = 0;
    const uint64_t id = add<PlacedTask>(7, CITY, HexCoord(1, 2, 3), &destroyed);
    const uint32_t removedAt = now();
    tasks->removeTask(id);
    // The last tick on which the task is still held: 99 after the removal, one before the
    // deadline.
    advanceTo(removedAt + 99);
    ASSERT_TRUE(tasks->hasTask(id));
    EXPECT_EQ(tasks->getTask(id)->getTaskClass(), 7u);
    EXPECT_EQ(tasks->getTask(id)->getTaskPos(), HexCoord(1, 2, 3));
    EXPECT_EQ(destroyed, 0);
    advanceTo(removedAt + 100);
    EXPECT_FALSE(tasks->hasTask(id));
    // From now on the same id leads to the placeholder, so a pointer kept from before the deadline
    // must not be used any more.
    EXPECT_EQ(tasks->getTask(id)->getTaskType(), HexTask::NO_TASK);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(HexTaskManagerTest, RemovingTwiceAnnouncesTwiceAndDestroysOnceAtTheFirstDeadline) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    int destroyed = 0;
    const uint64_t id = add<PlacedTask>(7, CITY, std::nullopt, &destroyed);
    const uint32_t first = now();
    tasks->removeTask(id);
    advanceTo(first + 30);
    // A second removal at tick 30 posts its event again but must not move the deadline from 100 to
    // 130.
    tasks->removeTask(id);
    EXPECT_EQ(takePosted(),
              (std::vector<Posted>{{HexEvent::TASK_ERASED_EVENT, id}, {HexEvent::TASK_ERASED_EVENT, id}}));
    advanceTo(first + 100);
    EXPECT_FALSE(tasks->hasTask(id));
    // Passes tick 130 as well, where an erasure counted from the second removal would have run,
    // and the destructor count must still be 1.
    advanceTo(first + 200);
    EXPECT_EQ(destroyed, 1);
    // An id that is not held: nothing is posted or scheduled.
    tasks->removeTask(id);
    tasks->eraseTaskDelayed(id);
    EXPECT_TRUE(takePosted().empty());
}

TEST_F(HexTaskManagerTest, AMultiTaskGoesAfterItsSubtasksAndAllAreDestroyedTogether) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    int destroyed = 0;
    // The multi task has no destruction counter, so the count of 2 below covers its subtasks, and
    // the empty task map shows that it went too.
    auto multi = std::make_unique<HexMultiTask>(1, CITY, &world, false);
    const uint64_t a = add<PlacedTask>(1, CITY, std::nullopt, &destroyed);
    const uint64_t b = add<PlacedTask>(1, CITY, std::nullopt, &destroyed);
    multi->addTask(a);
    multi->addTask(b);
    const uint64_t m = tasks->addTask(std::move(multi));
    const uint32_t removedAt = now();
    tasks->removeTask(m);
    // A single removal of the multi task announces both subtasks in the order they were added, and
    // then the multi task itself.
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{HexEvent::TASK_ERASED_EVENT, a},
                                                 {HexEvent::TASK_ERASED_EVENT, b},
                                                 {HexEvent::TASK_ERASED_EVENT, m}}));
    advanceTo(removedAt + 99);
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(tasks->hasTask(m));
    advanceTo(removedAt + 100);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(tasks->getAllTaks().empty());
}

TEST_F(HexTaskManagerTest, AnAbortRequestRemovesTheTaskAtOnce) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    const uint64_t id = add<PlacedTask>(1, CITY);
    const uint64_t other = add<PlacedTask>(1, CITY);
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(id));
    // The request goes through the event queue and ends in the same erased event as a direct
    // removal; the other task is not touched.
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{HexEvent::TASK_ERASED_EVENT, id}}));
    EXPECT_TRUE(tasks->hasTask(other));
}

// Erasures are owned by the task manager: one that goes first takes its
// pending erasures with it instead of leaving them to run on freed memory.
TEST_F(HexTaskManagerTest, ADestroyedTaskManagerLeavesNoErasureBehind) {
    int destroyed = 0;
    {
        HexTaskManager own(&world);
        own.addTask(std::make_unique<PlacedTask>(&world, 1, CITY, std::nullopt, &destroyed));
        own.addTask(std::make_unique<PlacedTask>(&world, 1, CITY, std::nullopt, &destroyed));
        // One task has an erasure pending and the other was never removed when the manager goes
        // out of scope, and both must be destroyed with it.
        own.removeTask(own.getAllTaks().begin()->first);
        drain();
    }
    EXPECT_EQ(destroyed, 2);
    // Moves past the 100-tick deadline of the pending erasure, so that one left behind would run
    // here.
    advanceTo(now() + 150);
    EXPECT_EQ(destroyed, 2);
}

TEST(HexTaskTest, TypeAndClassTexts) {
    // 14 is the largest number with a name and 15 the first without; the huge value shows that any
    // number from there on needs a fallback text instead of an array access.
    const std::vector<std::pair<uint32_t, std::string>> types = {
        {0, "NO_TASK"},     {1, "MULTI_TASK"},      {4, "STOCK_ITEM"},    {10, "USE_ABILITY_TYPE_ON_CREATURE"},
        {13, "CRAFT_ITEM"}, {14, "FREE_INVENTORY"}, {15, "UNKNOWN_TASK"}, {4000000000u, "UNKNOWN_TASK"}};
    for (const auto& [type, text] : types) {
        EXPECT_EQ(HexTask::taskTypeToString(type), text) << type;
    }
    // A task class is the id of a text in the string library, so the text has to be added before
    // its id can be turned back into words.
    const uint64_t haul = HexStringLibrary::getInstance()->addString("haul");
    const uint64_t empty = HexStringLibrary::getInstance()->addString("");
    EXPECT_EQ(HexTask::taskClassToString(haul), "haul");
    EXPECT_EQ(HexTask::taskClassToString(empty), "UNKNOWN_TASK");
    EXPECT_EQ(HexTask::taskClassToString(0xFFFFFFFFFFull), "UNKNOWN_TASK");
}

} // namespace
