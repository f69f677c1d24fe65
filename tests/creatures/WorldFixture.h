// A flat server world of size 8 on a clean, open event bus, with helpers to
// add bare creatures and to collect the events of one kind.
#pragma once

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

class WorldFixture : public ::testing::Test {
protected:
    explicit WorldFixture(bool server = true) : world(8, server, "fixture_world", 0, nullptr) {}

    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(100);
        testing::internal::CaptureStdout();
        world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        subscriptions.clear();
        collected.clear();
        EventHandler::getInstance()->reset();
    }

    // A valid, living creature of the given type with 1 health, 1 nutrition
    // and 100 of each mana, registered with the world (a server kills a
    // creature created without health, makes one without nutrition hungry and
    // frees the followers of a master whose mana cannot pay for them).
    HexCreature* addCreature(uint64_t id, int32_t type = 0) {
        auto creature = std::make_unique<HexCreature>(id);
        HexCreature* raw = creature.get();
        HexCreature::Properties values = raw->getAllProperties(HexCreature::BASE_PROPERTIES);
        values[HexCreature::MAX_HEALTH] = 1;
        values[HexCreature::CURRENT_HEALTH] = 1;
        values[HexCreature::MAX_NUTRITION] = 1;
        values[HexCreature::CURRENT_NUTRITION] = 1;
        for (HexCreature::Property max : {HexCreature::MAX_BLUE_MANA, HexCreature::MAX_RED_MANA,
                                          HexCreature::MAX_BROWN_MANA, HexCreature::MAX_WHITE_MANA,
                                          HexCreature::MAX_BLACK_MANA}) {
            values[max] = 100;
        }
        raw->setAllProperties(values, HexCreature::BASE_PROPERTIES);
        raw->setAllProperties(values, HexCreature::EFFECTIVE_PROPERTIES);
        raw->setProperty(HexCreature::TYPE, type, HexCreature::BASE_PROPERTIES);
        raw->setProperty(HexCreature::TYPE, type, HexCreature::EFFECTIVE_PROPERTIES);
        world.addCreature(std::move(creature));
        return raw;
    }

    // Dispatches every queued event.
    static void drain() { EventHandler::getInstance()->processEvents(); }

    // Collects a copy of every event of the type from now on.
    std::vector<std::unique_ptr<HexEvent>>& collect(HexEvent::EventType type) {
        auto& list = collected.emplace_back();
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [&list](HexEvent* event) { list.push_back(std::make_unique<HexEvent>(*event)); },
            "WorldFixture"));
        return list;
    }

    HexWorld world;
    std::list<std::vector<std::unique_ptr<HexEvent>>> collected; // a list: references stay valid
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
