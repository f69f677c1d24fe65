/*
 * Swaps one tile's type at construction and keeps one tick subscription that tries to swap it
 * back. Both constructors end by subscribing for endTick; the handler then either restores the
 * tile and calls end(), or moves endTick on and subscribes again, so the effect runs until an
 * attempt finds the tile empty.
 */
#include "terrain_effects/EffectAddTerrain.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <string>

namespace {

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

} // namespace

EffectAddTerrain::EffectAddTerrain(HexWorld* world, const HexCoord& pos, uint64_t tileTypeId, uint32_t duration)
    : HexEffect(world), pos(pos), duration(duration), endTick(0), originalTypeId(0) {
    HexTerrain* terrain = world->getTerrain();
    // Has to be read before setTile below overwrites it, as the terrain no longer holds it
    // afterwards.
    originalTypeId = terrain->getTile(pos).getTypeId();
    terrain->setTile(pos, tileTypeId);
    // A duration of 0 counts as 1: started at tick 100, the first attempt falls on tick 101.
    endTick = currentTick() + std::max<uint32_t>(duration, 1);
    subscribe(subscriptionLabel());
}

EffectAddTerrain::EffectAddTerrain(HexWorld* world, const HexCoord& pos, uint32_t duration, uint32_t endTick,
                                   uint64_t originalTypeId)
    : HexEffect(world), pos(pos), duration(duration), endTick(endTick), originalTypeId(originalTypeId) {
    const uint32_t now = currentTick();
    // A tick that is now or already past would never come round again.
    if (this->endTick <= now) {
        this->endTick = now + 1;
    }
    subscribe(subscriptionLabel());
}

EffectAddTerrain::~EffectAddTerrain() = default;

void EffectAddTerrain::subscribe(std::string_view label) {
    // The tick is fixed by endTick's value at this moment, so callers set endTick first.
    tickSubscription = EventHandler::subscribeToTickEvent(
        endTick, [this](HexEvent* event) { processTickEvent(event); }, label);
}

void EffectAddTerrain::processTickEvent(HexEvent*) {
    HexTerrain* terrain = world->getTerrain();
    const HexTile tile = terrain->getTile(pos);
    // Setting a tile type marks the tile free even under a creature, so the
    // creatures on it are counted too.
    if (tile.isFree() && tile.getCreatures().empty()) {
        terrain->setTile(pos, originalTypeId);
        end();
        return;
    }
    endTick = currentTick() + std::max<uint32_t>(duration, 1);
    subscribe(subscriptionLabel());
}
