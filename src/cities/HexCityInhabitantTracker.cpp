/*
 * Two maps keyed by creature id hold the city and the room, and the event handlers subscribed in
 * the constructor write them directly. addInhabitant writes the same maps for callers that raise
 * no events. The getters answer from the maps alone and turn a missing entry into 0.
 */
#include "cities/HexCityInhabitantTracker.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

HexCityInhabitantTracker::HexCityInhabitantTracker(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CITY_ASSIGNED_EVENT, [this](HexEvent* event) { processCityAssignedEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ROOM_ASSIGNED_EVENT, [this](HexEvent* event) { processRoomAssignedEvent(event); },
        subscriptionLabel()));
}

// Members are destroyed in reverse order, so the maps would go before the subscriptions; clearing
// here releases the callbacks, which capture this, while the maps still exist.
HexCityInhabitantTracker::~HexCityInhabitantTracker() { subscriptions.clear(); }

void HexCityInhabitantTracker::addInhabitant(uint64_t creatureId, uint64_t cityId, uint64_t roomId) {
    if (cityId == 0) {
        removeInhabitant(creatureId);
        return;
    }
    creatureCities[creatureId] = cityId;
    if (roomId != 0) {
        creatureRooms[creatureId] = roomId;
    } else {
        // Without the erase, a creature moved to another city without a room would keep the room
        // of its former city.
        creatureRooms.erase(creatureId);
    }
}

void HexCityInhabitantTracker::removeInhabitant(uint64_t creatureId) {
    creatureCities.erase(creatureId);
    creatureRooms.erase(creatureId);
}

uint64_t HexCityInhabitantTracker::getCreatureCity(uint64_t creatureId) const {
    auto found = creatureCities.find(creatureId);
    return found == creatureCities.end() ? 0 : found->second;
}

uint64_t HexCityInhabitantTracker::getCreatureRoom(uint64_t creatureId) const {
    auto found = creatureRooms.find(creatureId);
    return found == creatureRooms.end() ? 0 : found->second;
}

void HexCityInhabitantTracker::processCreatureDestroyedEvent(HexEvent* event) {
    removeInhabitant(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexCityInhabitantTracker::processCityAssignedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The room entry is left alone, so a room recorded earlier stays until another call replaces
    // or erases it.
    creatureCities[creatureId] = event->getValue<uint64_t>(HexEvent::CITY_ID);
}

void HexCityInhabitantTracker::processRoomAssignedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    const uint64_t roomId = event->getValue<uint64_t>(HexEvent::ROOM_ID);
    // The event carries both ids, so the city is right even when no city event came first.
    creatureCities[creatureId] = cityId;
    creatureRooms[creatureId] = roomId;
}
