// Holds the job of every creature of one server world and hands out jobs. The
// first time a creature is assigned to a room, it gets the job that the fewest
// of its city's inhabitants hold among those the room's definition allows
// (every job when it allows none), a job nobody holds winning at once and the
// earliest candidate winning a tie; the choice is announced as
// JOB_ASSIGNED_EVENT. Later room assignments change nothing. Read by the city
// task and loadout behaviours, the creature saver and the debug pages; the
// creature loader restores saved jobs through setCreatureJob.
//
// Main thread only (the debug pages read while the main thread is parked).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexCity;
class HexEvent;
class HexWorld;

class HexJobManager {
public:
    explicit HexJobManager(HexWorld* world);
    virtual ~HexJobManager();
    HexJobManager(const HexJobManager&) = delete;
    HexJobManager& operator=(const HexJobManager&) = delete;

    // The creature's job id; 0 when it has none.
    uint64_t getCreatureJob(uint64_t creatureId) const;
    // Sets (or overwrites) the creature's job, unchecked, and announces it.
    void setCreatureJob(uint64_t creatureId, uint64_t jobId);
    // Job id -> how many of the city's inhabitants hold it (job 0 included).
    std::map<uint64_t, int> getCityJobCounts(const HexCity* city) const;
    // The job for a new holder of the room; 0 when no job is a candidate.
    uint64_t chooseNewJobForCity(uint64_t cityId, uint64_t roomId) const;
    const std::unordered_map<uint64_t, uint64_t>& getAllCreatureJobs() const { return creatureJobs; }

    void processRoomAssignedEvent(HexEvent* event);

private:
    HexWorld* world;                                    // not owned
    std::unordered_map<uint64_t, uint64_t> creatureJobs; // creature id -> job id (0: none could be chosen); never pruned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
