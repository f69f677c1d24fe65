/*
 * Owns effects by id and delays their destruction: an ending effect's callback queues its id, and
 * a one-shot tick handler erases the queued ids a tick later, so an effect is not destroyed inside
 * its own call to end().
 */
#include "terrain_effects/HexEffectManager.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain_effects/HexEffect.h"

#include <string>
#include <utility>

HexEffectManager::HexEffectManager(HexWorld* world) : world(world) {}

HexEffectManager::~HexEffectManager() = default;

void HexEffectManager::addEffect(std::unique_ptr<HexEffect> effect) {
    effect->setEndCallback([this](uint64_t effectId) { removeEffect(effectId); });
    const uint64_t id = effect->getId();
    // The replaced effect is destroyed after the new one is in place.
    std::unique_ptr<HexEffect> replaced = std::exchange(effects[id], std::move(effect));
}

void HexEffectManager::removeEffect(uint64_t effectId) {
    pendingRemovals.push_back(effectId);
    // One subscription serves every id queued before it fires: effects 5 and 9 ending in the same
    // tick are erased together.
    if (!removalSubscription) {
        removalSubscription = EventHandler::subscribeToTickEvent(
            TickHandler::getInstance()->getTick() + 1, [this](HexEvent* event) { processTickEvent(event); },
            subscriptionLabel());
    }
}

void HexEffectManager::processTickEvent(HexEvent*) {
    removalSubscription.reset();
    for (uint64_t id : pendingRemovals) {
        // Erasing by key does nothing for an id queued twice.
        effects.erase(id);
    }
    pendingRemovals.clear();
}
