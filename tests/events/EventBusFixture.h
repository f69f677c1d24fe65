// Shared fixture of the event bus tests: a clean, open bus and game tick 0.
#pragma once

#include "TickHandler.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Queues events on the singleton bus and logs which callbacks run, in call order. Nothing posted
// reaches a subscriber until the test calls bus->processEvents().
class EventBusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        TickHandler::getInstance()->setTick(0);
    }
    void TearDown() override {
        // A test may end with the profiler running, and the next test gets the same bus.
        bus->getProfiler()->stop();
        bus->reset();
        bus->terminate();
        TickHandler::getInstance()->setTick(0);
    }

    static std::unique_ptr<HexEvent> makeEvent(HexEvent::EventType type) { return std::make_unique<HexEvent>(type); }
    static void post(HexEvent::EventType type) { EventHandler::addEvent(makeEvent(type)); }
    // V, deduced from the argument, sets the field's width: uint32_t{5} gives 4 bytes, too short
    // for a uint64_t watch.
    template <typename V>
    static void post(HexEvent::EventType type, HexEvent::DataType key, const V& value) {
        auto event = makeEvent(type);
        event->addValue<V>(key, value);
        EventHandler::addEvent(std::move(event));
    }

    // A callable that appends a name to the log.
    EventHandler::EventFunction record(std::string name) {
        // Captures the fixture by pointer, so the callable must not run after the test object is
        // gone.
        return [this, name](HexEvent*) { log.push_back(name); };
    }

    EventHandler* bus = nullptr;
    std::vector<std::string> log;
};
