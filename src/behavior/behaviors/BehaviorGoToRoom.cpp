/*
 * Sends a creature to an inner cell of its assigned room and scores 1 while it is outside. The
 * assignment comes from the inhabitant tracker at initialize and from room events afterwards; both
 * go through setRoom, which picks the target cell and calls updateState. That method gives the
 * mover its target, or claims -1 and, where time may change the answer, arms a re-check.
 */
#include "behavior/behaviors/BehaviorGoToRoom.h"

#include "HexWorld.h"
#include "behavior/HexCreatureMover.h"
#include "behavior/conditions/ConditionInRoom.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexGeometry.h"

BehaviorGoToRoom::BehaviorGoToRoom(HexWorld* world) : BehaviorGoToLocation(world) {}

// These callbacks end in this class's updateState, so they are dropped while this part of the
// object still exists.
BehaviorGoToRoom::~BehaviorGoToRoom() {
    pendingRecheck.reset();
    subscriptions.clear();
}

void BehaviorGoToRoom::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToLocation::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ROOM_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processRoomAssignedEvent(event); }, subscriptionLabel()));
    const HexCityInhabitantTracker* tracker = world->getCityInhabitantTracker();
    // Without a tracker both ids are 0, which setRoom treats as no room. The base must be
    // initialized by now, because setRoom reaches updateState, which uses the creature and the
    // mover.
    setRoom(tracker ? tracker->getCreatureCity(creatureId) : 0, tracker ? tracker->getCreatureRoom(creatureId) : 0);
}

const std::set<HexCoord>& BehaviorGoToRoom::roomShape(unsigned long long city, unsigned long long room) const {
    return ConditionInRoom::getRoomShape(world, city, room);
}

void BehaviorGoToRoom::processRoomAssignedEvent(HexEvent* event) {
    const uint64_t room = event->getValue<uint64_t>(HexEvent::ROOM_ID);
    const uint64_t city = event->getValue<uint64_t>(HexEvent::CITY_ID);
    setRoom(city, room);
}

std::optional<HexCoord> BehaviorGoToRoom::chooseRoomTarget(const std::set<HexCoord>& shape) {
    // Each pass peels off one ring of cells. A flat hexagon of radius 2 has 19 cells, then 7, then
    // the centre, which is chosen. With radius 1 the second pass leaves nothing, so the centre
    // left by the first is used; a single cell yields no target.
    const std::set<HexCoord> first = HexGeometry::subtractArea(shape, HexGeometry::getAreaBorder(shape));
    const std::set<HexCoord> second = HexGeometry::subtractArea(first, HexGeometry::getAreaBorder(first));
    if (!second.empty()) {
        // The first cell in set order, so the same shape gives the same target each time.
        return *second.begin();
    }
    if (!first.empty()) {
        return *first.begin();
    }
    return std::nullopt;
}

void BehaviorGoToRoom::setRoom(unsigned long long city, unsigned long long room) {
    cityId = city;
    roomId = room;
    // Cleared first, so a lost assignment or a room without interior cannot leave the previous
    // room's target in force.
    hasTarget = false;
    if (city != 0 && room != 0) {
        if (const std::optional<HexCoord> target = chooseRoomTarget(roomShape(city, room))) {
            roomTarget = *target;
            hasTarget = true;
        }
    }
    updateState();
}

void BehaviorGoToRoom::updateState() {
    if (failed) {
        updateScore(-1);
        // The failure is used up here, so the next call tries the trip again, be it the re-check
        // or an earlier room assignment.
        failed = false;
        scheduleRecheck();
        return;
    }
    // No re-check is needed without a target, because only setRoom can supply one and it calls
    // this method itself.
    if (!hasTarget) {
        updateScore(-1);
        return;
    }
    const std::set<HexCoord>& shape = roomShape(cityId, roomId);
    const HexCoord pos = world->getCreature(creature)->getPos();
    // The creature may stand up to two levels above a room cell: for a cell at z 5, heights 5, 6
    // and 7 count as inside and 8 does not.
    if (shape.count(pos) != 0 || shape.count(HexCoord(pos.q, pos.r, pos.z - 1)) != 0 ||
        shape.count(HexCoord(pos.q, pos.r, pos.z - 2)) != 0) {
        updateScore(-1);
        scheduleRecheck();
        return;
    }
    // No timer is armed for the walk; the end of the trip brings the next decision through
    // endPath.
    mover->setTargetPos(roomTarget);
    updateScore(1);
}
