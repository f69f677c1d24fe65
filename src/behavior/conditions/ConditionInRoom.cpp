#include "behavior/conditions/ConditionInRoom.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

const std::set<HexCoord>& ConditionInRoom::getRoomShape(HexWorld*, uint64_t, uint64_t) {
    // No city model runs yet, so no id names a city and every room is the
    // empty room.
    static const std::set<HexCoord> emptyRoom;
    return emptyRoom;
}

void ConditionInRoom::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ROOM_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processRoomAssignedEvent(event); }, "ConditionInRoom:" + std::to_string(__LINE__)));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, "ConditionInRoom:" + std::to_string(__LINE__)));
}

void ConditionInRoom::processRoomAssignedEvent(HexEvent* event) {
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
