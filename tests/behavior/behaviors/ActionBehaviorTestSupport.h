// Shared pieces of the tests of the behaviours that act on items, abilities
// and tiles: the flat server world with the shipped tiles, items and
// abilities, the creature SELF with a small inventory of chosen slot kinds,
// one behaviour under test bound to SELF with its score reports kept, and a
// recorder of the requests the behaviours post.
#pragma once

#include "../../abilities/AbilityWorldFixture.h"
#include "HexStringLibrary.h"
#include "behavior/HexBehavior.h"
#include "items/HexItemListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace action_test {

using namespace ability_world;
using flat_world::EventRecorder;
using flat_world::Recorded;
using E = HexEvent;
using C = HexCreature;

class ActionBehaviorTest : public AbilityWorldTest {
protected:
    static constexpr uint64_t SELF = 4101;
    const HexCoord home{8, 8, 1};

    void SetUp() override {
        AbilityWorldTest::SetUp();
        self = addCaster(SELF, home);
        requests = std::make_unique<EventRecorder>(std::vector<E::EventType>{
            E::ITEM_PICK_REQUEST_EVENT, E::ITEM_SWAP_REQUEST_EVENT, E::ITEM_USE_REQUEST_EVENT,
            E::TILE_USE_REQUEST_EVENT, E::ABILITY_USE_REQUEST_EVENT, E::ITEM_TARGET_SET_EVENT});
    }
    void TearDown() override {
        behavior.reset();
        requests.reset();
        AbilityWorldTest::TearDown();
    }

    // Gives SELF an inventory of the slot kinds, in order; returns its id.
    uint64_t giveInventory(const std::vector<HexContainer::ContainerSlotType>& kinds) {
        auto container = std::make_unique<HexContainer>(static_cast<int32_t>(kinds.size()), &world);
        for (std::size_t i = 0; i < kinds.size(); ++i) container->setSlotType(static_cast<int32_t>(i), kinds[i]);
        container->setCreatureOwner(SELF);
        const uint64_t id = container->getId();
        containers->addContainer(std::move(container));
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            self->setProperty(C::INVENTORY_ID, static_cast<int32_t>(id), layer);
        }
        drain();
        return id;
    }
    static uint64_t listOf(const std::vector<std::string>& names) {
        std::vector<uint64_t> types;
        for (const std::string& name : names) types.push_back(item_world::itemType(name));
        return HexItemListLibrary::getInstance()->addItemList(types);
    }
    static uint64_t nameId(const std::string& text) { return HexStringLibrary::getInstance()->addString(text); }

    template <typename B>
    B* adopt(std::unique_ptr<B> made) {
        B* raw = made.get();
        behavior = std::move(made);
        behavior->initialize(SELF, [this](unsigned long long id, int score) {
            EXPECT_EQ(id, behavior->getId());
            reports.push_back(score);
        });
        drain();
        return raw;
    }
    std::vector<int> takeReports() { return std::exchange(reports, {}); }
    std::vector<Recorded> takeRequests(E::EventType type) {
        std::vector<Recorded> kept;
        for (Recorded& entry : requests->take()) {
            if (entry.type == type) kept.push_back(std::move(entry));
        }
        return kept;
    }
    static void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        drain();
    }
    void inventoryUpdate(uint64_t oldItem, uint64_t newItem) {
        post(E::makeInventoryUpdateEvent(SELF, oldItem, newItem, 0, 0, home));
    }

    HexCreature* self = nullptr;
    std::unique_ptr<HexBehavior> behavior;
    std::vector<int> reports;
    std::unique_ptr<EventRecorder> requests;
};

} // namespace action_test
