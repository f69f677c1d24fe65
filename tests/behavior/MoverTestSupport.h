// Shared pieces of the mover tests: the hand-drawn path terrains with a
// walker that may open doors and climb ladders, server ticks as the world
// manager runs them (the tick's events, then the wait for the path workers),
// and a record of the movement requests the movers post.
#pragma once

#include "pathfinding/PathTerrain.h"

#include "behavior/HexCreaturePathLogger.h"
#include "creatures/HexCreature.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "terrain/HexDoorManager.h"

#include <memory>
#include <string>
#include <vector>

namespace mover_test {

using namespace path_terrain;
using flat_world::EventRecorder;
using flat_world::Recorded;
using E = HexEvent;

inline constexpr uint64_t WALKER = 3001;

// One posted request in a short text: "move 1", "use (4,1,2)", "rotate 1",
// "ability (2,1,1)", "drag (3,1,2)".
inline std::string describe(const Recorded& entry) {
    const HexEvent& event = *entry.event;
    switch (entry.type) {
    case E::CREATURE_MOVE_REQUEST_EVENT: return "move " + std::to_string(event.getValue<int32_t>(E::DIRECTION));
    case E::CREATURE_ROTATE_REQUEST_EVENT: return "rotate " + std::to_string(event.getValue<int32_t>(E::DIRECTION));
    case E::TILE_USE_REQUEST_EVENT: return "use " + event.getValue<HexCoord>(E::POS).toStr();
    case E::ABILITY_USE_REQUEST_EVENT: return "ability " + event.getValue<HexCoord>(E::TARGET_POS).toStr();
    case E::ITEM_DRAG_REQUEST_EVENT: return "drag " + event.getValue<HexCoord>(E::POS).toStr();
    default: return "other";
    }
}

class MoverTest : public PathTerrainTest {
protected:
    void SetUp() override {
        PathTerrainTest::SetUp();
        // After the bus was reset, so its subscriptions hold.
        recorder = std::make_unique<EventRecorder>(std::vector<HexEvent::EventType>{
            E::CREATURE_MOVE_REQUEST_EVENT, E::CREATURE_ROTATE_REQUEST_EVENT, E::TILE_USE_REQUEST_EVENT,
            E::ABILITY_USE_REQUEST_EVENT, E::ITEM_DRAG_REQUEST_EVENT});
        walker = addCreature(WALKER, at(1, 1));
        setAbility(HexCreature::OPENS_DOORS, 1);
        setAbility(HexCreature::USES_LADDERS, 1);
    }

    void setAbility(HexCreature::Property property, int32_t value) {
        walker->setProperty(property, value, HexCreature::BASE_PROPERTIES);
        walker->setProperty(property, value, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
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

    std::vector<std::string> requests() {
        std::vector<std::string> texts;
        for (const Recorded& entry : recorder->take()) {
            texts.push_back(describe(entry));
        }
        return texts;
    }

    // The path log lines of the walker, oldest first.
    std::vector<std::string> pathLog() const {
        std::vector<std::string> lines;
        for (const PathLogEntry& entry : world.getCreaturePathLogger()->getCreatureLog(WALKER)) {
            lines.push_back(entry.info);
        }
        return lines;
    }

    HexCreature* walker = nullptr;
    std::unique_ptr<EventRecorder> recorder;
};

} // namespace mover_test
