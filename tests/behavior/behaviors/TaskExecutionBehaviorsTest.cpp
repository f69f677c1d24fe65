// The city and self task behaviours on a flat server world: which task they
// take, the events they announce, the finish one tick after a report, and the
// end of a task erased or aborted under them. The tasks here have no kind, so
// their executors never report: the tests report as an executor would.
#include "tasks/TaskWorldFixture.h"

#include "HexDebugManager.h"
#include "HexStringLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorExecuteCityTasks.h"
#include "behavior/behaviors/BehaviorExecuteSelfTasks.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/ShippedCityDefinitions.h"
#include "creatures/HexCreatureMasterManager.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using task_world::TaskWorldTest;
using Posted = std::pair<HexEvent::EventType, uint64_t>;

constexpr uint64_t CITIZEN = 4811;
// No city is built under this id. The tests hand out its task pool through setCityTaskPoolLookup,
// whose lookup answers for this id and gives null for another, such as CITY + 1.
constexpr uint64_t CITY = 4812;

// Tasks carry their class as an id of the string library; this lets a test write the class as
// plain text.
uint64_t taskClass(const char* name) { return HexStringLibrary::getInstance()->addString(name); }

// A task without a kind: its executor waits for ever.
class QuietTask : public HexTask {
public:
    // The parameter taskClass hides the function of that name, so callers pass an id that is
    // already resolved. Self tasks pass 0 for both class and city.
    QuietTask(HexWorld* world, uint64_t taskClass, uint64_t cityId, std::optional<HexCoord> pos)
        : HexTask(NO_TASK, taskClass, cityId, world), pos(pos) {}
    // An empty position means a task without a place, which a search with a positive maximum
    // distance passes over.
    std::optional<HexCoord> getTaskPos() const override { return pos; }

private:
    std::optional<HexCoord> pos;
};

// Runs one citizen with the job of a farmer against a hand-filled task pool and keeps what the
// behaviours post and report. Time moves only when a test advances it, so a test can tell what
// happens at once from what waits for the next tick.
class TaskExecutionBehaviorsTest : public TaskWorldTest {
protected:
    void SetUp() override {
        loadShippedCityDependencies();
        TaskWorldTest::SetUp();
        addCreature(CITIZEN);
        // Nearness is measured from this hex, and the positions of the offered tasks are chosen
        // around it.
        world.setCreature(CITIZEN, HexCoord(3, 3, 1));
        pool = std::make_unique<HexCityTaskManager>(&world, CITY);
        world.getJobManager()->setCreatureJob(CITIZEN, HexJobLibrary::getInstance()->getJobId("farmer"));
        // The type is captured by value because the callbacks outlive the loop variable. The
        // filter keeps tasks of other creatures out of events.
        for (HexEvent::EventType type : {HexEvent::TASK_ASSIGNED_EVENT, HexEvent::TASK_STARTED_EVENT,
                                         HexEvent::TASK_FINISHED_EVENT}) {
            subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
                type, HexEvent::CREATURE_ID, CITIZEN, [this, type](HexEvent* event) { record(type, event); },
                "TaskExecutionBehaviorsTest"));
        }
        // Not filtered by creature: an abort request for whatever task lands in events, in the
        // order it arrives among the citizen's own.
        subscriptions.push_back(EventHandler::subscribeToEvent(
            HexEvent::TASK_ABORT_REQUEST_EVENT,
            [this](HexEvent* event) { record(HexEvent::TASK_ABORT_REQUEST_EVENT, event); },
            "TaskExecutionBehaviorsTest"));
        // A second subscription to the finish event, so that its result is kept apart from the
        // type and id pairs in events.
        subscriptions.push_back(EventHandler::subscribeToEvent(
            HexEvent::TASK_FINISHED_EVENT,
            [this](HexEvent* event) { results.push_back(event->getValue<uint32_t>(HexEvent::TASK_RESULT)); },
            "TaskExecutionBehaviorsTest"));
        drain();
    }
    void TearDown() override {
        // The behaviours go first: they hold a pointer to the world, and the lookup of the city
        // behaviour hands out a raw pointer to the pool.
        cityBehavior.reset();
        selfBehavior.reset();
        pool.reset();
        TaskWorldTest::TearDown();
    }

    void record(HexEvent::EventType type, HexEvent* event) {
        events.emplace_back(type, event->getValue<uint64_t>(HexEvent::TASK_ID));
        // CITY_ID is read from assignments and finishes only; starts and abort requests add
        // nothing to cities, so its length differs from that of events.
        if (type == HexEvent::TASK_ASSIGNED_EVENT || type == HexEvent::TASK_FINISHED_EVENT) {
            cities.push_back(event->getValue<uint64_t>(HexEvent::CITY_ID));
        }
    }
    // Delivers what is queued and empties the list, so each call returns just the events since the
    // call before. It does not advance the tick: a finish due on the next tick is not in the
    // answer.
    std::vector<Posted> takeEvents() {
        drain();
        return std::exchange(events, {});
    }

    BehaviorExecuteCityTasks& makeCityBehavior(int maxDistance) {
        cityBehavior = std::make_unique<BehaviorExecuteCityTasks>(&world, maxDistance);
        // Set before initialize, so that the behaviour can already reach the pool when it starts
        // to listen. The reference returned below is good until cityBehavior is reset or replaced.
        cityBehavior->setCityTaskPoolLookup(
            [this](uint64_t cityId) { return cityId == CITY ? pool.get() : nullptr; });
        cityBehavior->initialize(CITIZEN, [this](unsigned long long, int score) { scores.push_back(score); });
        return *cityBehavior;
    }
    BehaviorExecuteSelfTasks& makeSelfBehavior() {
        selfBehavior = std::make_unique<BehaviorExecuteSelfTasks>(&world);
        selfBehavior->initialize(CITIZEN, [this](unsigned long long, int score) { scores.push_back(score); });
        return *selfBehavior;
    }
    // A task offered by the city.
    uint64_t offer(const char* className, std::optional<HexCoord> pos) {
        // The task has to be owned by the task manager first, because the pool is given no more
        // than its id.
        const uint64_t id = add<QuietTask>(taskClass(className), CITY, pos);
        pool->addTask(id);
        return id;
    }
    // Once the queue is drained the behaviour has heard of its city and has already searched the
    // pool, so a test may check the held task without advancing the tick.
    void assignCity(uint64_t cityId) {
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(CITIZEN, cityId));
        drain();
    }
    // Gives the citizen a brain of the one behaviour, defined once per process.
    void giveBrain(const std::string& name, const HexFileLoader::Entries& behaviours) {
        // The library outlives the single test, so a name defined by an earlier test is found
        // again and its first definition stands. Tests that share a name must therefore pass the
        // same behaviours; 0 means not yet defined.
        HexBrainLibrary* brains = HexBrainLibrary::getInstance();
        uint64_t brainId = brains->getBrainId(name);
        if (brainId == 0) {
            brainId = brains->defineBrain(name, behaviours);
        }
        world.changeCreatureBrain(CITIZEN, brainId);
        drain();
    }

    std::unique_ptr<HexCityTaskManager> pool;
    std::unique_ptr<BehaviorExecuteCityTasks> cityBehavior;
    std::unique_ptr<BehaviorExecuteSelfTasks> selfBehavior;
    // The scores a behaviour reported, in order. Taking a second task straight after the first
    // adds no entry, since the score stays at 1.
    std::vector<int> scores;
    std::vector<Posted> events;
    std::vector<uint64_t> cities;  // CITY_ID of the assignments and finishes, in order
    std::vector<uint32_t> results; // TASK_RESULT of every finish
};

TEST_F(TaskExecutionBehaviorsTest, ACitizenTakesTheNearestTaskItsJobAllowsAndAnnouncesIt) {
    // Offered before the near one, so a search that went by age instead of distance would pick
    // this task and fail the test.
    const uint64_t far = offer("HARVESTING", HexCoord(60, 3, 1)); // a few super-hex cells away
    // It lies on the citizen's own hex and so is nearest of all; only the farmer's job rules it
    // out.
    offer("DEFENDING", HexCoord(3, 3, 1)); // a guard's work
    const uint64_t near = offer("HARVESTING", HexCoord(4, 4, 1));
    BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
    drain();
    EXPECT_TRUE(takeEvents().empty()) << "no look before the city is known";
    EXPECT_EQ(behavior.getScore(), -1);

    assignCity(CITY);
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_ASSIGNED_EVENT, near},
                                                 {HexEvent::TASK_STARTED_EVENT, near}}));
    EXPECT_EQ(cities, std::vector<uint64_t>{CITY});
    EXPECT_EQ(behavior.getCurrentTaskId(), near);
    EXPECT_EQ(scores, std::vector<int>{1});

    // The executor's report ends the task one tick later, then the next is taken at once.
    const uint32_t reported = now();
    // The report merely schedules the end: draining without a new tick shows no event yet.
    behavior.taskFinished(near, TaskExecutor::TASK_COMPLETED);
    EXPECT_TRUE(takeEvents().empty());
    // In this one tick the near task finishes and the far one is assigned and started. The citizen
    // is never idle in between, which is why scores still holds the single 1.
    advanceTo(reported + 1);
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_FINISHED_EVENT, near},
                                                 {HexEvent::TASK_ASSIGNED_EVENT, far},
                                                 {HexEvent::TASK_STARTED_EVENT, far}}));
    EXPECT_EQ(results, std::vector<uint32_t>{TaskExecutor::TASK_COMPLETED});
    EXPECT_EQ(scores, std::vector<int>{1});

    // Erased under the citizen: ends as failed; nothing is left, so -1 and a re-check.
    tasks->removeTask(far);
    const uint32_t erased = now();
    advanceTo(erased + 1);
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_FINISHED_EVENT, far}}));
    EXPECT_EQ(results.back(), TaskExecutor::TASK_FAILED);
    EXPECT_EQ(behavior.getCurrentTaskId(), 0u);
    EXPECT_EQ(scores, (std::vector<int>{1, -1}));

    // A task offered meanwhile is found by the re-check 200 to 210 ticks later.
    const uint64_t later = offer("PLANTING", std::nullopt);
    // The two steps bracket the whole range: 199 ticks is one short of the earliest re-check, and
    // 199 + 12 = 211 is one past the latest. The empty list in between also shows that offering a
    // task does not wake an idle citizen.
    advanceTo(now() + 199);
    EXPECT_TRUE(takeEvents().empty());
    advanceTo(now() + 12);
    EXPECT_EQ(behavior.getCurrentTaskId(), later);
}

TEST_F(TaskExecutionBehaviorsTest, APositiveDistanceBoundsTheSearchAndSkipsTasksWithoutAPlace) {
    struct Case {
        int maxDistance;
        bool takesUnplaced; // a task without a place
        bool takesNextCell; // a task one super-hex cell away
    };
    // A bound of 5 falls short of the next cell, so nothing is taken and the held id is 0. Bounds
    // of 15 and 1000 reach it. With 0 and -1 there is no bound, and both tasks may be taken.
    const std::vector<Case> cases = {{5, false, false}, {15, false, true}, {1000, false, true},
                                     {0, true, true},   {-1, true, true}};
    for (const Case& c : cases) {
        const uint64_t unplaced = offer("FARMING", std::nullopt);
        // Offered after the unplaced one, in the cell beside the citizen's.
        const HexCoord2d here = HexCityTaskManager::calculateCoordCell(HexCoord(3, 3, 1));
        // Goes from the citizen's hex to its cell, one cell along q, and back to a world position,
        // so the test need not know how large a cell is.
        const HexCoord2d beside = HexCityTaskManager::superHexGridToWorld(HexCoord2d(here.q + 1, here.r));
        const uint64_t placed = offer("FARMING", HexCoord(beside.q, beside.r, 1));
        // Each case gets a new behaviour, which knows no city until the assignment is sent again.
        BehaviorExecuteCityTasks& behavior = makeCityBehavior(c.maxDistance);
        assignCity(CITY);
        const uint64_t taken = behavior.getCurrentTaskId();
        // Where both tasks are open to the citizen the placed one is expected to win, although the
        // unplaced one was offered first.
        if (c.takesNextCell) {
            EXPECT_EQ(taken, placed) << c.maxDistance;
        } else {
            EXPECT_EQ(taken, c.takesUnplaced ? unplaced : 0u) << c.maxDistance;
        }
        // The behaviour goes before the pool is emptied, so it cannot react to the removal or
        // carry a held task into the next case.
        cityBehavior.reset();
        pool->removeAllTasks();
        drain();
    }
}

TEST_F(TaskExecutionBehaviorsTest, ReportsBeforeTheFinishTickEndTheTaskOnceWithTheLastResult) {
    const uint64_t task = offer("PLANTING", HexCoord(3, 4, 1));
    // One hex farther away than the first task, so the citizen takes that one first and this one
    // stays in the pool.
    const uint64_t other = offer("PLANTING", HexCoord(3, 5, 1));
    BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
    assignCity(CITY);
    ASSERT_EQ(behavior.getCurrentTaskId(), task);
    takeEvents();

    behavior.taskFinished(other, TaskExecutor::TASK_COMPLETED); // not held: ignored
    behavior.taskFinished(task, TaskExecutor::TASK_COMPLETED);
    // Still in the tick of the first report: it replaces the pending result, and no second finish
    // is scheduled.
    behavior.taskFinished(task, TaskExecutor::TASK_FAILED);
    advanceTo(now() + 1);
    const std::vector<Posted> posted = takeEvents();
    // Stops the test before the list is indexed. Only its first entry is compared, since the
    // assignment and start of the other task follow it.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0], (Posted{HexEvent::TASK_FINISHED_EVENT, task}));
    // A single entry: the earlier TASK_COMPLETED was overwritten and never posted.
    EXPECT_EQ(results, std::vector<uint32_t>{TaskExecutor::TASK_FAILED});
    // The next task of the pool follows in the same tick.
    EXPECT_EQ(behavior.getCurrentTaskId(), other);
}

TEST_F(TaskExecutionBehaviorsTest, DeathAbortsTheHeldTaskWhichThenEndsAsFailed) {
    const uint64_t task = offer("PLANTING", HexCoord(3, 4, 1));
    BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
    // The handler is called without an event here and again below while a task is held, so it must
    // do without reading one.
    behavior.processDeathEvent(nullptr); // holding nothing: nothing is sent
    EXPECT_TRUE(takeEvents().empty());

    assignCity(CITY);
    takeEvents();
    // A city change while holding keeps the task; its finish names the new city.
    assignCity(CITY + 1);
    EXPECT_EQ(behavior.getCurrentTaskId(), task);
    behavior.processDeathEvent(nullptr);
    // The abort removes the task; its erasure ends it one tick later.
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_ABORT_REQUEST_EVENT, task}}));
    advanceTo(now() + 1);
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_FINISHED_EVENT, task}}));
    EXPECT_EQ(results, std::vector<uint32_t>{TaskExecutor::TASK_FAILED});
    // The finish reads the city at the moment it is posted, not the one that offered the task.
    EXPECT_EQ(cities.back(), CITY + 1);
}

TEST_F(TaskExecutionBehaviorsTest, EnslavingACitizenThatHoldsATaskAbortsItAndEndsItsClaims) {
    giveBrain("task_test_city_tasks", {{"executeCityTasks", "0"}});
    BehaviorExecuteCityTasks* running = nullptr;
    // The brain builds its own behaviours, so the running one is found by its type instead of
    // being made by makeCityBehavior.
    for (const auto& [id, behavior] : world.getBrain(CITIZEN)->getAllBehaviors()) {
        running = dynamic_cast<BehaviorExecuteCityTasks*>(behavior.get());
    }
    ASSERT_NE(running, nullptr);
    // The behaviour is already running, but it knows no city yet; the lookup only has to be in
    // place before assignCity starts the first search.
    running->setCityTaskPoolLookup([this](uint64_t cityId) { return cityId == CITY ? pool.get() : nullptr; });
    const uint64_t task = offer("HARVESTING", HexCoord(4, 4, 1));
    constexpr uint64_t CLAIMED_ITEM = 4813;
    // The claim is tied to the task, so it should last as long as the task does and end with it.
    ASSERT_TRUE(claims->claimItem(CLAIMED_ITEM, CITY, task));
    assignCity(CITY);
    ASSERT_EQ(running->getCurrentTaskId(), task);
    takeEvents();

    // The master's brain replaces the citizen's, task behaviour and all.
    constexpr uint64_t MASTER = 4814;
    addCreature(MASTER);
    HexBrainLibrary* brains = HexBrainLibrary::getInstance();
    uint64_t slaveBrain = brains->getBrainId("task_test_slave");
    if (slaveBrain == 0) {
        // Idling is all this brain does, so nothing takes up the aborted task or another after the
        // switch.
        slaveBrain = brains->defineBrain("task_test_slave", {{"idle", "100"}});
    }
    world.getControlCreatureManager()->enslaveCreature(MASTER, CITIZEN, slaveBrain, {}, 0);
    EXPECT_EQ(takeEvents(), (std::vector<Posted>{{HexEvent::TASK_ABORT_REQUEST_EVENT, task}}));
    EXPECT_TRUE(pool->getAllAvailableTasks().empty()) << "an aborted task is not offered again";
    // An aborted task stays in the task manager for ERASE_DELAY_TICKS; one tick more is past the
    // erasure, which also frees the item. A claim of 0 means nobody holds it.
    advanceTo(now() + HexTaskManager::ERASE_DELAY_TICKS + 1);
    EXPECT_FALSE(tasks->hasTask(task));
    EXPECT_EQ(claims->getItemClaim(CLAIMED_ITEM, CITY), 0u);
    world.changeCreatureBrain(CITIZEN, 0);
    drain();
}

TEST_F(TaskExecutionBehaviorsTest, ABehaviourStartedAfterItsCreatureJoinedACityKnowsTheCity) {
    // A new brain, or a citizen made and assigned before its brain runs: the
    // assignment is not announced again.
    world.getCityInhabitantTracker()->addInhabitant(CITIZEN, CITY, 0);
    const BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
    // The space after the number keeps a longer id that merely begins with 4812 from matching.
    EXPECT_NE(behavior.getDebugDetail().find("city: " + std::to_string(CITY) + " "), std::string::npos)
        << behavior.getDebugDetail();
}

TEST_F(TaskExecutionBehaviorsTest, AFreshCityBehaviourDescribesItselfAsIdle) {
    const BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
    // The whole text is compared, so a change of wording, order or line breaks in getDebugDetail
    // has to be made here as well. Ticks that were never set read "never", and missing ids read 0.
    EXPECT_EQ(behavior.getDebugDetail(),
              "active: 0 score: -1\n"
              "started: never stopped: never\n"
              "city: 0 next task check: never\n"
              "task: 0 assigned never\n"
              "task finish: never\n"
              "no executor\n");
}

TEST_F(TaskExecutionBehaviorsTest, SelfTasksRunOldestFirstEachTakenWhenThePreviousEnds) {
    BehaviorExecuteSelfTasks& behavior = makeSelfBehavior();
    // A second self behaviour of the creature (a sub-brain's) shares the queue.
    BehaviorExecuteSelfTasks second(&world);
    // Its reports are dropped, so scores holds those of the first behaviour alone.
    second.initialize(CITIZEN, [](unsigned long long, int) {});
    HexCreatureTaskManager* queue = world.getCreatureTaskDirector()->getCreatureTaskManager(CITIZEN);
    std::vector<uint64_t> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(add<QuietTask>(0, 0, std::nullopt));
        queue->addTask(queued.back());
    }
    drain();
    // Of the three tasks the first behaviour takes number 0 and the second number 1, which leaves
    // number 2 as the one still queued.
    EXPECT_EQ(behavior.getCurrentTaskId(), queued[0]);
    EXPECT_EQ(second.getCurrentTaskId(), queued[1]);
    EXPECT_EQ(scores, std::vector<int>{1});
    EXPECT_NE(behavior.getDebugDetail().find("queued self tasks: 1\n"), std::string::npos)
        << behavior.getDebugDetail();

    behavior.taskFinished(queued[0], TaskExecutor::TASK_COMPLETED);
    advanceTo(now() + 1);
    // Number 1 is still held by the second behaviour, so the oldest task left in the queue is
    // number 2.
    EXPECT_EQ(behavior.getCurrentTaskId(), queued[2]);
    behavior.taskFinished(queued[2], TaskExecutor::TASK_COMPLETED);
    advanceTo(now() + 1);
    EXPECT_EQ(behavior.getCurrentTaskId(), 0u);
    EXPECT_EQ(scores, (std::vector<int>{1, -1}));
    // The queue's announcements and the behaviours' own all name no city.
    EXPECT_EQ(cities, std::vector<uint64_t>(cities.size(), 0));
    EXPECT_FALSE(cities.empty());
}

TEST_F(TaskExecutionBehaviorsTest, TheDebugAnswerNamesTheRunningSelfTaskWithItsSubtasks) {
    giveBrain("task_test_self_tasks", {{"executeSelfTasks", ""}});
    auto multi = std::make_unique<HexMultiTask>(0, 0, &world, false);
    const uint64_t first = add<QuietTask>(0, 0, std::nullopt);
    const uint64_t second = add<QuietTask>(0, 0, std::nullopt);
    // The subtasks are added while the test still owns the multi task; the move into the task
    // manager below leaves this pointer empty.
    multi->addTask(first);
    multi->addTask(second);
    const uint64_t multiId = tasks->addTask(std::move(multi));
    world.getCreatureTaskDirector()->getCreatureTaskManager(CITIZEN)->addTask(multiId);
    // By now the brain has made the task behaviour its current one, and that is the behaviour the
    // debug answer describes.
    advanceTo(now() + 2);
    ASSERT_EQ(world.getBrain(CITIZEN)->getCurrentBehavior()->getName(), "BehaviorExecuteSelfTasks");

    const std::unique_ptr<HexEvent> answer = world.getDebugManager()->makeBehaviorInfoEvent(CITIZEN);
    // One line for the multi task and one for each subtask, in the order they were added, with no
    // line break at the end.
    EXPECT_EQ(answer->getValue<std::string>(HexEvent::TASK_STR),
              "HexMultiTask\n" + tasks->getTask(first)->getDescription() + "\n" +
                  tasks->getTask(second)->getDescription());
    EXPECT_EQ(answer->getValue<std::string>(HexEvent::TASK_TYPE_STR), "MULTI_TASK");
    world.changeCreatureBrain(CITIZEN, 0);
    drain();
}

TEST_F(TaskExecutionBehaviorsTest, TheDebugAnswerOfACityTaskEndsWithItsId) {
    giveBrain("task_test_city_tasks", {{"executeCityTasks", "0"}});
    BehaviorExecuteCityTasks* running = nullptr;
    for (const auto& [id, behavior] : world.getBrain(CITIZEN)->getAllBehaviors()) {
        running = dynamic_cast<BehaviorExecuteCityTasks*>(behavior.get());
    }
    ASSERT_NE(running, nullptr);
    running->setCityTaskPoolLookup([this](uint64_t cityId) { return cityId == CITY ? pool.get() : nullptr; });
    const HexDebugManager* debug = world.getDebugManager();
    // Builds a new answer on every call and returns its behaviour, task, task kind and task class
    // texts in that order.
    const auto texts = [&] {
        const std::unique_ptr<HexEvent> answer = debug->makeBehaviorInfoEvent(CITIZEN);
        return std::vector<std::string>{answer->getValue<std::string>(HexEvent::BEHAVIOR_STR),
                                        answer->getValue<std::string>(HexEvent::TASK_STR),
                                        answer->getValue<std::string>(HexEvent::TASK_TYPE_STR),
                                        answer->getValue<std::string>(HexEvent::TASK_CLASS_STR)};
    };
    const uint64_t task = offer("HARVESTING", HexCoord(4, 4, 1));
    assignCity(CITY);
    advanceTo(now() + 2);
    ASSERT_EQ(running->getCurrentTaskId(), task);
    ASSERT_EQ(world.getBrain(CITIZEN)->getCurrentBehavior(), running);
    // Unlike the answer for a self task, the description is followed by a line with the task's id.
    // The kind reads NO_TASK because QuietTask has none, while the class comes back as the text it
    // was offered under.
    EXPECT_EQ(texts(), (std::vector<std::string>{"BehaviorExecuteCityTasks",
                                                 tasks->getTask(task)->getDescription() + "\n" + std::to_string(task),
                                                 "NO_TASK", "HARVESTING"}));
    // Brain 0 takes the running behaviour away while the pool behind its lookup still exists;
    // TearDown frees the pool before the world.
    world.changeCreatureBrain(CITIZEN, 0);
    drain();
}

TEST_F(TaskExecutionBehaviorsTest, TheDebugAnswerIsPostedOnRequestAndCutLikeAnyEventText) {
    giveBrain("task_test_self_tasks", {{"executeSelfTasks", ""}});
    // Enough subtasks that the text passes the 256 bytes an event keeps.
    auto multi = std::make_unique<HexMultiTask>(0, 0, &world, false);
    for (int i = 0; i < 40; ++i) multi->addTask(add<QuietTask>(0, 0, std::nullopt));
    const uint64_t multiId = tasks->addTask(std::move(multi));
    world.getCreatureTaskDirector()->getCreatureTaskManager(CITIZEN)->addTask(multiId);
    advanceTo(now() + 2);

    // The list fills as events arrive, so collecting has to begin before the request is posted.
    auto& answers = collect(HexEvent::BEHAVIOR_INFO_EVENT);
    EventHandler::addEvent(HexEvent::makeBehaviorInfoRequestEvent(CITIZEN));
    drain();
    ASSERT_EQ(answers.size(), 1u);
    const std::string task = answers[0]->getValue<std::string>(HexEvent::TASK_STR);
    EXPECT_LE(task.size(), 256u);
    // Searching backwards from position 0 tests for a prefix: the cut takes the end of the text
    // and leaves the head whole.
    EXPECT_EQ(task.rfind("HexMultiTask\n", 0), 0u) << task;
    EXPECT_EQ(answers[0]->getValue<uint64_t>(HexEvent::CREATURE_ID), CITIZEN);

    // A creature without a brain: the placeholder behaviour, no task.
    const std::unique_ptr<HexEvent> none = world.getDebugManager()->makeBehaviorInfoEvent(999999);
    EXPECT_EQ(none->getValue<std::string>(HexEvent::BEHAVIOR_STR), "HexBehavior");
    EXPECT_EQ(none->getValue<std::string>(HexEvent::TASK_STR), "");
    // A request without its creature is an error of the handler.
    HexEvent bare(HexEvent::BEHAVIOR_INFO_REQUEST_EVENT);
    // Called directly instead of through the event queue, so the exception reaches the test.
    EXPECT_ANY_THROW(world.getDebugManager()->processBehaviorInfoRequestEvent(&bare));
    world.changeCreatureBrain(CITIZEN, 0);
    drain();
}

} // namespace

namespace {

// A pick that stands for any: only its kind is looked at before routes are ready.
class QuietPick : public HexTask {
public:
    // The kind is PICK_ITEM, but no item is named; these tests hold the task without carrying out
    // the pick.
    QuietPick(HexWorld* world, uint64_t taskClass, uint64_t cityId, HexCoord pos)
        : HexTask(PICK_ITEM, taskClass, cityId, world), pos(pos) {}
    std::optional<HexCoord> getTaskPos() const override { return pos; }

private:
    HexCoord pos;
};

TEST_F(TaskExecutionBehaviorsTest, BeforeRoutesAreReadyACitizenPassesOverTasksThatBeginWithAPick) {
    // Both rounds offer the same three tasks. While routes are not ready the picks at (4, 4) and
    // (5, 4) are passed over and the task at (60, 3) is taken; once they are ready the nearest, at
    // (4, 4), wins.
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "routes ready" : "routes not ready");
        const uint64_t pick = add<QuietPick>(taskClass("PLANTING"), CITY, HexCoord(4, 4, 1));
        pool->addTask(pick);
        // A job whose first step is a pick, as the city's sowing and stocking jobs are.
        const uint64_t step = add<QuietPick>(taskClass("PLANTING"), CITY, HexCoord(5, 4, 1));
        const uint64_t job =
            tasks->addTask(std::make_unique<HexMultiTask>(taskClass("PLANTING"), CITY, &world, false));
        // The task manager returns the base type, hence the cast. The step is added to the job but
        // not to the pool, so the citizen can meet it only as the job's first step.
        static_cast<HexMultiTask*>(tasks->getTask(job))->addTask(step);
        pool->addTask(job);
        const uint64_t other = offer("HARVESTING", HexCoord(60, 3, 1));
        BehaviorExecuteCityTasks& behavior = makeCityBehavior(-1);
        // Has to be set before assignCity, which makes the behaviour search at once.
        behavior.setRoutesReady([ready] { return ready; });
        assignCity(CITY);
        if (ready) {
            EXPECT_EQ(behavior.getCurrentTaskId(), pick) << "the nearest task";
        } else {
            EXPECT_EQ(behavior.getCurrentTaskId(), other) << "the far task that needs no pick";
            // At least the single pick and the job must still be on offer: passing over a task
            // neither takes nor removes it.
            EXPECT_TRUE(pool->getAllAvailableTasks().size() >= 2u) << "the picks stay in the pool";
        }
        cityBehavior.reset();
        for (uint64_t id : {pick, job, other}) {
            // Clears this round's tasks so that the next starts with its own three. The behaviour
            // is already gone and does not see the task it held being erased.
            if (tasks->hasTask(id)) tasks->removeTask(id);
        }
        drain();
    }
}

} // namespace
