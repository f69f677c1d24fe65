/*
 * Lets a city inhabitant stroll by sending it to one random floor cell of its city after another.
 * The city id comes from the inhabitant tracker at initialize and from room assignments later.
 * While floors exist the score stays 1, even on arrival, and the base's update after each trip
 * draws the next cell; a failed trip causes a pause until the re-check.
 */
#include "behavior/behaviors/BehaviorIdleOnCity.h"

#include "HexWorld.h"
#include "behavior/HexCreatureMover.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

BehaviorIdleOnCity::BehaviorIdleOnCity(HexWorld* world) : BehaviorGoToLocation(world) {}

// Both lead back into updateState, so they end before this class's part of the object does.
BehaviorIdleOnCity::~BehaviorIdleOnCity() {
    pendingRecheck.reset();
    subscriptions.clear();
}

void BehaviorIdleOnCity::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    BehaviorGoToLocation::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ROOM_ASSIGNED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processRoomAssignedEvent(event); }, subscriptionLabel()));
    const HexCityInhabitantTracker* tracker = world->getCityInhabitantTracker();
    // City 0 stands for no city, which is also the result when the world has no tracker.
    cityId = tracker ? tracker->getCreatureCity(creatureId) : 0;
    updateState();
}

const std::set<HexCoord>& BehaviorIdleOnCity::cityFloors(unsigned long long id) const {
    // A world without cities (a client) knows no floors.
    static const std::set<HexCoord> noFloors;
    HexCityManager* cities = world->getCityManager();
    // Returned by reference to avoid copying the set, which is why the fallback is static: a local
    // set would be gone by the time the caller reads it.
    return cities != nullptr ? cities->getCity(id)->getFloors() : noFloors;
}

void BehaviorIdleOnCity::processRoomAssignedEvent(HexEvent* event) {
    const uint64_t city = event->getValue<uint64_t>(HexEvent::CITY_ID);
    (void)event->getValue<uint64_t>(HexEvent::ROOM_ID); // a malformed event fails before anything changes
    cityId = city;
    updateState();
}

void BehaviorIdleOnCity::updateState() {
    if (failed) {
        updateScore(-1);
        // Cleared so the next call draws a new cell, which may well be reachable where the last
        // was not.
        failed = false;
        scheduleRecheck();
        return;
    }
    static const std::set<HexCoord> none;
    // The id is tested first, so cityFloors is not asked about city 0. Both choices are const sets
    // that outlive the call, so the reference binds without a copy.
    const std::set<HexCoord>& floors = cityId != 0 ? cityFloors(cityId) : none;
    if (floors.empty()) {
        // No city, or nothing to walk on in it: drawing from an empty set is an error.
        updateScore(-1);
        // No re-check is armed here; a new room assignment or a start leads to another look.
        return;
    }
    updateScore(1);
    // Each call draws afresh, so a room assignment during a walk also gives the mover a new
    // destination.
    mover->setTargetPos(HexRandom::randFromSet(floors));
}
