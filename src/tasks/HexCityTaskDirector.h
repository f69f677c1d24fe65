// Keeps one task pool per city. When the world starts with events, every
// city gets its pool, filled with the creators of its city type's task set
// (the TASKS_TYPE of its city definition; "HUMAN_CITY" for a city without a
// type); a city created afterwards gets its pool on CITY_CREATED_EVENT. A city
// initialized again gets a new pool, and the old one goes with its creators.
//
// The behaviours that execute city tasks, the console and the debug web
// server reach a city's pool through getCityTaskManager.
//
// A world manager of the server. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class HexCityTaskDirector {
public:
    explicit HexCityTaskDirector(HexWorld* world);
    virtual ~HexCityTaskDirector();
    HexCityTaskDirector(const HexCityTaskDirector&) = delete;
    HexCityTaskDirector& operator=(const HexCityTaskDirector&) = delete;

    // Gives every city of the city manager its pool, in ascending id; from
    // then on new cities get theirs as they are created. Both arguments are
    // ignored.
    void initialize(int argc = 0, char** argv = nullptr);
    // Ignored until initialize has run.
    void processCityCreatedEvent(HexEvent* event);
    // A new pool for the city, filled from its task set; replaces the old one.
    void initializeCity(uint64_t cityId);

    // The city's pool; for a city without one, an empty pool of city 0 that
    // this director keeps. Never null.
    HexCityTaskManager* getCityTaskManager(uint64_t cityId);
    const std::map<uint64_t, std::unique_ptr<HexCityTaskManager>>& getAllCityTaskManagers() const {
        return cityTaskManagers;
    }
    bool isInitialized() const { return initialized; }

private:
    HexWorld* world; // not owned
    bool initialized = false;
    std::map<uint64_t, std::unique_ptr<HexCityTaskManager>> cityTaskManagers; // city id -> its pool
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Bound to this director's world rather than shared by the process, so it
    // never outlives the world it refers to.
    std::unique_ptr<HexCityTaskManager> invalidManager;
};
