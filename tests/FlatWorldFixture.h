// A server world of 16 x 16 flat columns (dirt at height 0, grass at 1, air
// above) driven through the event bus, for the tests of creatures, movement,
// doors, ladders and terrain effects. The shipped tile types are loaded once
// into the process-wide tile library. runTick moves the game tick and
// dispatches its tick event as the main loop does; EventRecorder keeps the
// events of chosen kinds in dispatch order with the tick they came in.
#pragma once

#include "HexWorld.h"
#include "TestPaths.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace flat_world {

inline constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Loads the shipped tile types into the process-wide library, once per
// process, as the world manager does at start-up (from "../data/tiles" beside
// a program in the source tree's bin folder).
inline void loadShippedTiles() {
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexTileLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}

inline uint64_t tileId(const std::string& name) { return HexTileLibrary::getInstance()->getTileId(name); }

// One recorded event: its kind, the tick it was dispatched in and the event.
struct Recorded {
    HexEvent::EventType type;
    uint32_t tick;
    std::shared_ptr<HexEvent> event; // a copy
};

class EventRecorder {
public:
    explicit EventRecorder(std::vector<HexEvent::EventType> types) {
        for (HexEvent::EventType type : types) {
            subscriptions.push_back(EventHandler::subscribeToEvent(
                type,
                [this, type](HexEvent* event) {
                    entries.push_back(
                        {type, TickHandler::getInstance()->getTick(), std::make_shared<HexEvent>(*event)});
                },
                subscriptionLabel()));
        }
    }
    std::vector<Recorded> take() { return std::exchange(entries, {}); }
    std::vector<HexEvent::EventType> takeTypes() {
        std::vector<HexEvent::EventType> types;
        for (const Recorded& entry : take()) {
            types.push_back(entry.type);
        }
        return types;
    }

private:
    std::vector<Recorded> entries;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

class FlatWorldTest : public ::testing::Test {
protected:
    static constexpr uint32_t START_TICK = 1000;

    void SetUp() override {
        loadShippedTiles();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(START_TICK);
        testing::internal::CaptureStdout();
        const bool built = world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built);
        terrain = world.getTerrain();
        drain();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    static void drain() { EventHandler::getInstance()->processEvents(); }
    static void runTick(uint32_t t) {
        TickHandler::getInstance()->setTick(t);
        EventHandler::addEvent(HexEvent::makeTickEvent(t));
        drain();
    }
    // Every tick from the current one (exclusive) up to t.
    static void runUntil(uint32_t t) {
        for (uint32_t tick = TickHandler::getInstance()->getTick() + 1; tick <= t; ++tick) {
            runTick(tick);
        }
    }
    static uint32_t now() { return TickHandler::getInstance()->getTick(); }

    // A living creature with a walking pace of 100 ticks, step height 1,
    // clearance 2 and 10 health, standing at pos on the terrain.
    HexCreature* addCreature(uint64_t id, const HexCoord& pos) { return placeCreature(id, walkerProperties(), pos); }
    // The properties of addCreature's creature, for fixtures that add to them.
    static HexCreature::Properties walkerProperties() {
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MOVE_DELAY] = 100;
        values[HexCreature::STEP_HEIGHT] = 1;
        values[HexCreature::CLEARANCE_HEIGHT] = 2;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        values[HexCreature::HEALTH_TICK] = static_cast<int32_t>(now());
        values[HexCreature::ATTACK_DELAY] = 200;
        values[HexCreature::ATTACK_RANGE] = 1;
        return values;
    }
    HexCreature* placeCreature(uint64_t id, const HexCreature::Properties& values, const HexCoord& pos) {
        world.addCreature(std::make_unique<HexCreature>(id, values));
        HexCreature* creature = world.getCreature(id);
        world.setCreature(creature, pos);
        drain();
        return creature;
    }

    HexWorld world{16, true, "test_world", 0, nullptr};
    HexTerrain* terrain = nullptr;
};

} // namespace flat_world
