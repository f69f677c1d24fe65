/*
 * Keeps the cities in a map ordered by id and passes start and stop on to them. A new city is
 * stored first, then its floors are registered, then the event is posted, so the city can be found
 * by id before anyone hears of it. The placeholders stay outside the map, so the loops over the
 * cities do not start or stop them.
 */
#include "cities/HexCityManager.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

HexCityManager::HexCityManager(HexWorld* world) : world(world) {}

HexCityManager::~HexCityManager() = default;

void HexCityManager::addCity(std::unique_ptr<HexCity> city) {
    if (!city) {
        return;
    }
    // Read before the move, since the pointer may be empty by the time the event is made.
    const uint64_t cityId = city->getId();
    auto [kept, stored] = cities.try_emplace(cityId, std::move(city));
    if (stored && world != nullptr) {
        if (HexCityTileTracker* tiles = world->getCityTileTracker()) {
            tiles->registerCityFloors(*kept->second);
        }
    }
    EventHandler::addEvent(HexEvent::makeCityCreatedEvent(cityId));
}

HexCity* HexCityManager::getCity(uint64_t cityId) {
    auto found = cities.find(cityId);
    if (found != cities.end()) {
        return found->second.get();
    }
    if (!invalidCity) {
        invalidCity = HexCity::makePlaceholder(world);
    }
    return invalidCity.get();
}

HexRoom* HexCityManager::getInvalidRoom() {
    if (!invalidRoom) {
        invalidRoom = HexRoom::makePlaceholder(world);
    }
    return invalidRoom.get();
}

void HexCityManager::initialize() {
    for (auto& [cityId, city] : cities) {
        city->initialize();
    }
}

void HexCityManager::terminate() {
    // Every crawler thread ends before any city lets go of what they read.
    for (auto& [cityId, city] : cities) {
        city->getCityCrawler()->stop();
    }
    for (auto& [cityId, city] : cities) {
        city->terminate();
    }
}
