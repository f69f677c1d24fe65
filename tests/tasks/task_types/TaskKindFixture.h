// A flat server world with the shipped tiles, items, recipes, abilities and
// creature types loaded, for the tests of the task kinds: their claims, their
// target watchers, their places and their descriptions.
#pragma once

#include "creatures/ShippedCreatureTypes.h"
#include "items/ShippedLootAndCrafting.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskManager.h"

#include <vector>

namespace task_kinds {

inline constexpr uint64_t CITY = 4100;

class TaskKindTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        loadShippedCreatureTypes();
        item_world::ItemWorldTest::SetUp();
        tasks = world.getTaskManager();
        claims = world.getTaskItemClaimManager();
        ASSERT_NE(tasks, nullptr);
        ASSERT_NE(claims, nullptr);
        aborts = std::make_unique<flat_world::EventRecorder>(
            std::vector<HexEvent::EventType>{HexEvent::TASK_ABORT_REQUEST_EVENT});
    }
    void TearDown() override {
        aborts.reset();
        item_world::ItemWorldTest::TearDown();
    }

    // A creature of the shipped type standing at pos.
    HexCreature* addTypedCreature(uint64_t id, const std::string& type, const HexCoord& pos) {
        HexCreature* creature = addCreature(id, pos);
        const auto typeId = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(type));
        creature->setProperty(HexCreature::TYPE, typeId, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::TYPE, typeId, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
        return creature;
    }
    // A container carried by the creature (its inventory).
    uint64_t inventoryOf(uint64_t creatureId) {
        const uint64_t id = addContainer(4);
        container(id)->setCreatureOwner(creatureId);
        return id;
    }

    // The (task id, tick) of every abort request dispatched so far.
    std::vector<std::pair<uint64_t, uint32_t>> takeAborts() {
        std::vector<std::pair<uint64_t, uint32_t>> found;
        for (const flat_world::Recorded& entry : aborts->take()) {
            found.emplace_back(entry.event->getValue<uint64_t>(HexEvent::TASK_ID), entry.tick);
        }
        return found;
    }

    HexTaskManager* tasks = nullptr;
    HexTaskItemClaimManager* claims = nullptr;
    std::unique_ptr<flat_world::EventRecorder> aborts;
};

} // namespace task_kinds
