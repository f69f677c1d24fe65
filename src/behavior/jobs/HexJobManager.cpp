/*
 * Gives a creature a job when a room assignment event arrives and it has no entry yet. The handler
 * lets chooseNewJobForCity weigh the room's candidates against the current holders in the city,
 * then passes the result to setCreatureJob, which stores and announces it. The creatureJobs map is
 * the shared state: it blocks a second choice and also supplies the counts for later ones.
 */
#include "behavior/jobs/HexJobManager.h"

#include "HexWorld.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <limits>

HexJobManager::HexJobManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ROOM_ASSIGNED_EVENT, [this](HexEvent* event) { processRoomAssignedEvent(event); },
        subscriptionLabel()));
}

HexJobManager::~HexJobManager() = default;

// The result 0 covers both a creature without an entry and one stored with job 0; only the map
// itself tells them apart.
uint64_t HexJobManager::getCreatureJob(uint64_t creatureId) const {
    auto found = creatureJobs.find(creatureId);
    return found == creatureJobs.end() ? 0 : found->second;
}

void HexJobManager::setCreatureJob(uint64_t creatureId, uint64_t jobId) {
    // Stored before the announcement, so a handler reading the job back finds the new one.
    creatureJobs[creatureId] = jobId;
    EventHandler::addEvent(HexEvent::makeJobAssignedEvent(creatureId, jobId));
}

std::map<uint64_t, int> HexJobManager::getCityJobCounts(const HexCity* city) const {
    std::map<uint64_t, int> counts;
    for (uint64_t inhabitant : city->getAllInhabitants()) {
        // Inhabitants without an entry are left out, while a stored job 0 is counted under key 0.
        auto found = creatureJobs.find(inhabitant);
        if (found != creatureJobs.end()) {
            ++counts[found->second];
        }
    }
    return counts;
}

// The city must exist and contain the room, as both are used directly.
uint64_t HexJobManager::chooseNewJobForCity(uint64_t cityId, uint64_t roomId) const {
    const HexCity* city = world->getCityManager()->getCity(cityId);
    const HexRoom* room = city->getRoom(roomId);
    const std::map<uint64_t, int> counts = getCityJobCounts(city);
    const HexCityLibrary::RoomDef& roomDef =
        HexCityLibrary::getInstance()->getRoomDef(city->getTypeId(), room->getType());

    // A copy, because an empty list is filled below with every job by ascending id.
    std::vector<uint64_t> candidates = roomDef.jobs;
    if (candidates.empty()) {
        for (const auto& [jobId, def] : HexJobLibrary::getInstance()->getAllJobs()) {
            candidates.push_back(jobId);
        }
    }
    if (candidates.empty()) {
        return 0;
    }
    if (counts.empty()) {
        return candidates.front();
    }
    uint64_t best = candidates.front();
    int bestCount = std::numeric_limits<int32_t>::max();
    for (uint64_t candidate : candidates) {
        auto held = counts.find(candidate);
        // No entry means no holders, which no later candidate can beat.
        if (held == counts.end()) {
            return candidate;
        }
        // The strict comparison keeps the earlier candidate on a tie: with 2, 1 and 1 holders the
        // second one wins.
        if (held->second < bestCount) {
            best = candidate;
            bestCount = held->second;
        }
    }
    return best;
}

void HexJobManager::processRoomAssignedEvent(HexEvent* event) {
    const auto cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    const auto roomId = event->getValue<uint64_t>(HexEvent::ROOM_ID);
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // A creature keeps the job of its first room assignment, even job 0.
    if (creatureJobs.contains(creatureId)) {
        return;
    }
    setCreatureJob(creatureId, chooseNewJobForCity(cityId, roomId));
}
