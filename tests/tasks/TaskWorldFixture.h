// A flat server world for the task tests, with two small task kinds (one at an
// optional place, one that reserves an item the way the item task kinds do),
// a recorder of task events in posting order, and a tick advancer.
#pragma once

#include "creatures/WorldFixture.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace task_world {

// A task at an optional place; counts its destructions.
class PlacedTask : public HexTask {
public:
    PlacedTask(HexWorld* world, uint64_t taskClass, uint64_t cityId, std::optional<HexCoord> pos = std::nullopt,
               int* destroyed = nullptr)
        : HexTask(USE_TILE, taskClass, cityId, world), pos(pos), destroyed(destroyed) {}
    ~PlacedTask() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
    std::optional<HexCoord> getTaskPos() const override { return pos; }

private:
    std::optional<HexCoord> pos;
    int* destroyed;
};

// Reserves its item for its city under its claim id, and moves the
// reservation when a multi task takes it over.
class ClaimingTask : public HexTask {
public:
    ClaimingTask(HexWorld* world, uint64_t cityId, uint64_t itemId)
        : HexTask(PICK_ITEM, 0, cityId, world), itemId(itemId) {
        world->getTaskItemClaimManager()->claimItem(itemId, cityId, claimId);
    }
    void overrideClaims(uint64_t newClaimId) override {
        HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
        claims->clearItemClaim(itemId, cityId, claimId);
        HexTask::overrideClaims(newClaimId);
        claims->claimItem(itemId, cityId, claimId);
    }

private:
    uint64_t itemId;
};

class TaskWorldTest : public WorldFixture {
protected:
    struct Posted {
        HexEvent::EventType type;
        uint64_t taskId;
        bool operator==(const Posted&) const = default;
    };

    void SetUp() override {
        WorldFixture::SetUp();
        tasks = world.getTaskManager();
        claims = world.getTaskItemClaimManager();
        ASSERT_NE(tasks, nullptr);
        ASSERT_NE(claims, nullptr);
    }

    // Hands a task to the task manager and returns its id.
    template <typename Task, typename... Args>
    uint64_t add(Args&&... args) {
        return tasks->addTask(std::make_unique<Task>(&world, std::forward<Args>(args)...));
    }

    // Records the task events of the kinds, as (kind, TASK_ID), in posting order.
    void recordTaskEvents(std::initializer_list<HexEvent::EventType> types) {
        for (HexEvent::EventType type : types) {
            subscriptions.push_back(EventHandler::subscribeToEvent(
                type,
                [this, type](HexEvent* event) { posted.push_back({type, event->getValue<uint64_t>(HexEvent::TASK_ID)}); },
                "TaskWorldFixture"));
        }
    }
    std::vector<Posted> takePosted() {
        drain();
        return std::exchange(posted, {});
    }

    // Runs the game ticks up to and including the given one.
    static void advanceTo(uint32_t tick) {
        drain();
        while (TickHandler::getInstance()->getTick() < tick) {
            TickHandler::getInstance()->advanceGameTick();
            drain();
        }
    }
    static uint32_t now() { return TickHandler::getInstance()->getTick(); }

    HexTaskManager* tasks = nullptr;
    HexTaskItemClaimManager* claims = nullptr;
    std::vector<Posted> posted;
};

} // namespace task_world
