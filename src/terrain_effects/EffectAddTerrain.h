// A temporary terrain effect: one tile takes another tile type for a while
// and gets its earlier type back afterwards, but only once no creature stands
// on it; until then the tile is tried again every `duration` ticks. The
// terrain-raising abilities create it, the saved-game loader re-creates it.
// Every visible change goes through the terrain's tile setter.
//
// Threads: main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain_effects/HexEffect.h"

#include <cstdint>
#include <memory>
#include <string_view>

class EventSubscription;
class HexEvent;

class EffectAddTerrain : public HexEffect {
public:
    // Starts an effect: remembers the tile's type, sets the new type and
    // schedules the first restore attempt `duration` ticks on (at least one).
    EffectAddTerrain(HexWorld* world, const HexCoord& pos, uint64_t tileTypeId, uint32_t duration);
    // Re-creates a saved effect; the tile already holds the effect's type. An
    // end tick that is now or already past makes the first attempt at the
    // next tick.
    EffectAddTerrain(HexWorld* world, const HexCoord& pos, uint32_t duration, uint32_t endTick,
                     uint64_t originalTypeId);
    ~EffectAddTerrain() override;

    HexCoord getPos() const { return pos; }
    uint32_t getDuration() const { return duration; }
    uint32_t getEndTick() const { return endTick; }
    uint64_t getOriginalTypeId() const { return originalTypeId; }

    // The restore attempt at endTick.
    void processTickEvent(HexEvent* event);

private:
    void subscribe(std::string_view label);

    HexCoord pos;
    uint32_t duration;       // ticks; also the wait between two restore attempts
    uint32_t endTick;        // game tick of the next restore attempt
    uint64_t originalTypeId; // the tile's type before the effect
    std::unique_ptr<EventSubscription> tickSubscription;
};
