// A flat server world with the shipped item, recipe, ability, city and list
// definitions, one city (whose crawler is driven by hand) and its task pool,
// for the tests of the city task creators. Creators are built directly on the
// pool; crawler findings are handed to their callbacks, or delivered by a
// crawl run on this thread.
#pragma once

#include "cities/CityWorldFixture.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/ShippedLootAndCrafting.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace creator_world {

inline constexpr uint64_t CITY = 6100;
inline constexpr uint64_t OTHER_CITY = 6200;
inline constexpr uint64_t HAULING = 77; // the task class the creators are given

inline HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

class CreatorWorldTest : public CityWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        loadShippedCityLibrary();
        CityWorldTest::SetUp();
        tasks = world.getTaskManager();
        claims = world.getTaskItemClaimManager();
        ASSERT_NE(tasks, nullptr);
        city = addCity(CITY, ground);
        pool = std::make_unique<HexCityTaskManager>(&world, CITY);
    }
    void TearDown() override {
        pool.reset();
        CityWorldTest::TearDown();
    }

    // An unnamed item list of the shipped types.
    static uint64_t itemList(const std::vector<std::string>& names) {
        std::vector<uint64_t> types;
        for (const std::string& name : names) types.push_back(item_world::itemType(name));
        return HexItemListLibrary::getInstance()->addItemList(types);
    }
    HexItem* itemOn(const std::string& name, const HexCoord& pos, int32_t stack = 0) {
        HexItem* item = makeOn(name, pos, stack);
        drain();
        return item;
    }
    // A living creature of the shipped type standing at pos.
    HexCreature* addTypedCreature(uint64_t id, const std::string& type, const HexCoord& pos) {
        HexCreature* creature = addCreature(id, pos);
        const auto typeId = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(type));
        EXPECT_NE(typeId, 0) << "no shipped creature type " << type;
        for (auto kind : {HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}) {
            creature->setProperty(HexCreature::TYPE, typeId, kind);
        }
        drain();
        return creature;
    }
    // The creature's nutrition; the effective maximum follows the base one,
    // and the current value cannot exceed it.
    static void setNutrition(HexCreature* creature, int32_t current, int32_t maximum) {
        for (auto kind : {HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}) {
            creature->setProperty(HexCreature::MAX_NUTRITION, maximum, kind);
        }
        drain();
        creature->setProperty(HexCreature::CURRENT_NUTRITION, current, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
    }
    // A room of the city of the type on the cells, stocking the item types.
    HexRoom* addRoom(const std::string& type, const std::set<HexCoord>& floors, const std::set<uint64_t>& stocked = {}) {
        auto room = std::make_unique<HexRoom>(&world);
        room->setType(type);
        room->setShape(floors);
        for (const HexCoord& floor : floors) {
            room->addToFloors(floor);
            city->addToFloors(floor);
        }
        for (uint64_t stockedType : stocked) room->addStockedItem(stockedType);
        HexRoom* raw = room.get();
        city->addRoom(std::move(room));
        return raw;
    }

    // The jobs in the pool, oldest first.
    std::vector<uint64_t> jobs() const {
        std::vector<uint64_t> ids = pool->getAllAvailableTasks();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    HexMultiTask* job(uint64_t id) const { return dynamic_cast<HexMultiTask*>(tasks->getTask(id)); }
    // The kinds of the job's subtasks, in order.
    std::vector<HexTask::TaskType> kinds(uint64_t jobId) const {
        std::vector<HexTask::TaskType> found;
        for (uint64_t subtask : job(jobId)->getAllTasks()) found.push_back(tasks->getTask(subtask)->getTaskType());
        return found;
    }
    template <typename Task>
    Task* subtask(uint64_t jobId, std::size_t index) const {
        return dynamic_cast<Task*>(tasks->getTask(job(jobId)->getAllTasks().at(index)));
    }
    // Ends the task as the task manager does for a completed, failed or
    // aborted one (subtasks first), and lets the creator hear of it.
    void end(uint64_t taskId) {
        tasks->removeTask(taskId);
        drain();
    }
    // Runs every tick up to now + ticks.
    static void ticks(uint32_t count) { runUntil(now() + count); }

    HexTaskManager* tasks = nullptr;
    HexTaskItemClaimManager* claims = nullptr;
    HexCity* city = nullptr;
    std::unique_ptr<HexCityTaskManager> pool;
};

} // namespace creator_world
