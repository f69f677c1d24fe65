// A flat server world with the shipped tiles, items and city libraries, a
// city whose inhabitant is a worker with an inventory (a head slot, two hands
// and four generic slots), and the owner's side of the executors' reporting
// contract: an executor built by the maker whose reports are recorded with
// their tick. serverTick runs a tick and waits for the path workers, as the
// world manager does, so walks progress.
#pragma once

#include "cities/CityWorldFixture.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityStockManager.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/TaskExecutor.h"
#include "tasks/executors/TaskExecutorMaker.h"

#include <memory>
#include <vector>

namespace executor_world {

inline constexpr uint64_t CITY = 5100;
inline constexpr uint64_t WORKER = 5200;

class ExecutorWorldTest : public CityWorldTest {
protected:
    struct Report {
        uint64_t taskId;
        TaskExecutor::TaskResult result;
        uint32_t tick;
        bool operator==(const Report&) const = default;
    };

    void SetUp() override {
        CityWorldTest::SetUp();
        tasks = world.getTaskManager();
        claims = world.getTaskItemClaimManager();
        city = addCity(CITY, ground);
        worker = addWorker(WORKER, ground);
        world.getCityInhabitantTracker()->addInhabitant(WORKER, CITY, 0);
        inventory = static_cast<uint64_t>(worker->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
        requests = std::make_unique<flat_world::EventRecorder>(std::vector<HexEvent::EventType>{
            HexEvent::ITEM_PICK_REQUEST_EVENT, HexEvent::ITEM_SWAP_REQUEST_EVENT, HexEvent::ITEM_DROP_REQUEST_EVENT,
            HexEvent::ITEM_DRAG_REQUEST_EVENT, HexEvent::ITEM_USE_REQUEST_EVENT, HexEvent::TILE_USE_REQUEST_EVENT,
            HexEvent::ABILITY_USE_REQUEST_EVENT, HexEvent::CRAFT_REQUEST_EVENT, HexEvent::TARGET_REQUEST_EVENT,
            HexEvent::CREATURE_MOVE_REQUEST_EVENT, HexEvent::CREATURE_ROTATE_REQUEST_EVENT,
            HexEvent::TASK_ABORT_REQUEST_EVENT, HexEvent::TASK_FINISHED_EVENT});
    }
    void TearDown() override {
        executor.reset();
        requests.reset();
        CityWorldTest::TearDown();
    }

    // A walking creature (see FlatWorldTest::addCreature) with 100 stamina
    // and an inventory of a head slot, two hand slots and four generic slots.
    HexCreature* addWorker(uint64_t id, const HexCoord& pos) {
        auto bag = std::make_unique<HexContainer>(7, &world);
        bag->setSlotType(0, HexContainer::HEAD_SLOT);
        bag->setSlotType(1, HexContainer::HAND_SLOT);
        bag->setSlotType(2, HexContainer::HAND_SLOT);
        bag->setCreatureOwner(id);
        const uint64_t bagId = bag->getId();
        containers->addContainer(std::move(bag));
        // The inventory is set before the world learns of the creature, so
        // the inventory tracker knows whose it is.
        HexCreature::Properties values = walkerProperties();
        values[HexCreature::MAX_NUTRITION] = 100;
        values[HexCreature::CURRENT_NUTRITION] = 100;
        values[HexCreature::MAX_STAMINA] = 100;
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(bagId);
        return placeCreature(id, values, pos);
    }
    void setEffective(HexCreature* creature, HexCreature::Property property, int32_t value) {
        creature->setProperty(property, value, HexCreature::BASE_PROPERTIES);
        creature->setProperty(property, value, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
    }

    // Hands the task to the task manager.
    uint64_t add(std::unique_ptr<HexTask> task) {
        const uint64_t id = tasks->addTask(std::move(task));
        drain();
        return id;
    }
    // The maker's executor for the task, run by the worker; not started.
    TaskExecutor* build(uint64_t taskId) {
        executor = TaskExecutorMaker::makeTaskExecutor(
            taskId, WORKER, CITY, &world,
            [this](uint64_t id, TaskExecutor::TaskResult result) { reports.push_back({id, result, now()}); });
        return executor.get();
    }
    // Builds and starts it, dispatching what the first update sent.
    TaskExecutor* run(uint64_t taskId) {
        build(taskId)->start();
        drain();
        return executor.get();
    }

    // One server tick: its events, then the waits for the path workers.
    void serverTick() {
        runTick(now() + 1);
        world.getPathThreader()->waitEmptyQueue();
        if (HexGlobalPathThreader* global = world.getGlobalPathThreader()) {
            global->waitEmptyQueue();
        }
    }
    void serverTicks(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) serverTick();
    }
    // Ticks until the first report, at most limit of them.
    void untilReport(uint32_t limit = 3000) {
        for (uint32_t i = 0; i < limit && reports.empty(); ++i) serverTick();
    }
    // The recorded requests of one kind since the last take.
    std::vector<flat_world::Recorded> sent(HexEvent::EventType type) {
        std::vector<flat_world::Recorded> kept;
        for (flat_world::Recorded& entry : all) {
            if (entry.type == type) kept.push_back(entry);
        }
        return kept;
    }
    // Moves everything recorded so far into `all` (cleared first).
    void collectRequests() { all = requests->take(); }

    HexTaskManager* tasks = nullptr;
    HexTaskItemClaimManager* claims = nullptr;
    HexCity* city = nullptr;
    HexCreature* worker = nullptr;
    uint64_t inventory = 0;
    std::unique_ptr<TaskExecutor> executor;
    std::vector<Report> reports;
    std::unique_ptr<flat_world::EventRecorder> requests;
    std::vector<flat_world::Recorded> all;
};

} // namespace executor_world
