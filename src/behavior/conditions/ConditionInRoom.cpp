/*
 * Tests whether the creature's position is among the cells of its assigned room. A room event
 * replaces the stored ids, a step event leaves them alone, and both lead to updateScore, which
 * fetches the shape and the position afresh. A room reshaped around a standing creature therefore
 * shows only at the next of these events.
 */
#include "behavior/conditions/ConditionInRoom.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

// Returns a reference instead of a copy of the cells, which is why the empty set is static: it has
// to outlive the call.
const std::set<HexCoord>& ConditionInRoom::getRoomShape(HexWorld* world, uint64_t cityId, uint64_t roomId) {
    // A world without cities (a client) knows no room: every room is empty.
    static const std::set<HexCoord> emptyRoom;
    HexCityManager* cities = world != nullptr ? world->getCityManager() : nullptr;
    return cities != nullptr ? cities->getCity(cityId)->getRoom(roomId)->getShape() : emptyRoom;
}

void ConditionInRoom::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ROOM_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processRoomAssignedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
}

void ConditionInRoom::processRoomAssignedEvent(HexEvent* event) {
    // Both ids are replaced before the check, since a room is looked up within its city and a new
    // room id with the old city would name a different room.
    cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    roomId = event->getValue<uint64_t>(HexEvent::ROOM_ID);
    updateScore();
}

void ConditionInRoom::processSelfEndMoveEvent(HexEvent*) { updateScore(); }

void ConditionInRoom::updateScore() {
    const HexCoord pos = world->getCreature(creature)->getPos();
    const int next = getRoomShape(world, cityId, roomId).count(pos) != 0 ? 1 : -1;
    if (next != score) {
        score = next;
        reportScore(score);
    }
}
