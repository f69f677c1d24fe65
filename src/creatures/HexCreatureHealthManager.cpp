#include "creatures/HexCreatureHealthManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/TickingZero.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

std::string label(int line) { return "HexCreatureHealthManager:" + std::to_string(line); }

} // namespace

HexCreatureHealthManager::HexCreatureHealthManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CREATED_EVENT, [this](HexEvent* event) { processCreatureCreatedEvent(event); },
        label(__LINE__)));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        label(__LINE__)));
    // Base and effective updates both count.
    for (HexCreature::Property property : {HexCreature::CURRENT_HEALTH, HexCreature::HEALTH_REGEN}) {
        subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_PROPERTY_TYPE, property,
            [this](HexEvent* event) { processUpdateHealthEvent(event); }, label(__LINE__)));
    }
}

HexCreatureHealthManager::~HexCreatureHealthManager() = default;

uint32_t HexCreatureHealthManager::getZeroTick(uint64_t creatureId) const {
    auto found = zeroTicks.find(creatureId);
    return found == zeroTicks.end() ? 0 : found->second;
}

void HexCreatureHealthManager::calculateCreatureZeroTick(HexCreature* creature) {
    const uint64_t creatureId = creature->getId();
    const uint32_t now = TickHandler::getInstance()->getTick();
    const int32_t health = creature->getProperty(HexCreature::CURRENT_HEALTH, EFFECTIVE);
    const int32_t regen = creature->getProperty(HexCreature::HEALTH_REGEN, EFFECTIVE);
    if (regen >= 0) {
        // A health that does not fall never reaches 0 by itself.
        zeroTickSubscriptions.erase(creatureId);
        zeroTicks.erase(creatureId);
        return;
    }
    const uint32_t tick = ticking_zero::zeroTick(health, regen, now);
    zeroTicks[creatureId] = tick;
    zeroTickSubscriptions[creatureId] = EventHandler::subscribeToTickEvent(
        tick, [this, creatureId](HexEvent* event) { processHealthTickEvent(event, creatureId); }, label(__LINE__));
}

void HexCreatureHealthManager::processCreatureHealth(HexCreature* creature) {
    if (creature != HexCreature::getInvalidCreature() &&
        creature->getProperty(HexCreature::CURRENT_HEALTH, EFFECTIVE) <= 0) {
        creature->kill();
    }
}

void HexCreatureHealthManager::processHealthTickEvent(HexEvent*, uint64_t creatureId) {
    processCreatureHealth(world->getCreature(creatureId));
}

void HexCreatureHealthManager::processCreatureCreatedEvent(HexEvent* event) {
    HexCreature* creature = world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    calculateCreatureZeroTick(creature);
    processCreatureHealth(creature);
}

void HexCreatureHealthManager::processUpdateHealthEvent(HexEvent* event) { processCreatureCreatedEvent(event); }

void HexCreatureHealthManager::processCreatureDestroyedEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    zeroTickSubscriptions.erase(creatureId);
    zeroTicks.erase(creatureId);
}
