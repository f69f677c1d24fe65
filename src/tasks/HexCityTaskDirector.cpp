/*
 * Decides when a city gets its task pool and which task set fills it. A start-up pass over the
 * existing cities and the creation event both lead to initializeCity, which picks the set name,
 * swaps the pool in and lets the task library fill it. The initialized flag keeps events from
 * building pools before the start-up pass has finished.
 */
#include "tasks/HexCityTaskDirector.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexCityTaskLibrary.h"
#include "tasks/HexCityTaskManager.h"

#include <string>

namespace {

// The task set of a city without a city type.
constexpr const char* DEFAULT_TASK_SET = "HUMAN_CITY";

} // namespace

HexCityTaskDirector::HexCityTaskDirector(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CITY_CREATED_EVENT, [this](HexEvent* event) { processCityCreatedEvent(event); }, subscriptionLabel()));
}

HexCityTaskDirector::~HexCityTaskDirector() {
    // The event callback captures this, so it goes first, while the pools it would touch still
    // exist.
    subscriptions.clear();
    // Creators go with their pools before the placeholder.
    cityTaskManagers.clear();
    invalidManager.reset();
}

void HexCityTaskDirector::initialize(int /*argc*/, char** /*argv*/) {
    if (HexCityManager* cities = world->getCityManager()) {
        // The ids are copied first, so filling pools does not run inside an iteration over the
        // city manager's own map.
        std::vector<uint64_t> cityIds;
        for (const auto& [cityId, city] : cities->getAllCities()) cityIds.push_back(cityId);
        for (uint64_t cityId : cityIds) initializeCity(cityId);
    }
    initialized = true;
}

void HexCityTaskDirector::processCityCreatedEvent(HexEvent* event) {
    if (!initialized) {
        return;
    }
    initializeCity(event->getValue<uint64_t>(HexEvent::CITY_ID));
}

void HexCityTaskDirector::initializeCity(uint64_t cityId) {
    // The city must already be registered with the city manager, because the result is used
    // unchecked.
    const uint64_t typeId = world->getCityManager()->getCity(cityId)->getTypeId();
    const std::string setName =
        typeId == 0 ? std::string(DEFAULT_TASK_SET) : HexCityLibrary::getInstance()->getCityDef(typeId).tasksType;
    const uint64_t setId = HexStringLibrary::getInstance()->addString(setName);

    auto pool = std::make_unique<HexCityTaskManager>(world, cityId);
    HexCityTaskManager* raw = pool.get();
    // The old pool, if any, goes now with its creators; its open tasks (and
    // their item claims) go too, since nobody could take them any more.
    std::unique_ptr<HexCityTaskManager>& slot = cityTaskManagers[cityId];
    // A city seen for the first time has a null slot here, just made by the map's operator[].
    if (slot) {
        slot->removeAllTasks();
    }
    slot = std::move(pool);
    // The pool is stored before it is filled, so getCityTaskManager already returns the new one
    // while creators are built. Moving the unique_ptr leaves raw valid.
    HexCityTaskLibrary::getInstance()->loadCityTaskManager(raw, cityId, setId, world);
}

HexCityTaskManager* HexCityTaskDirector::getCityTaskManager(uint64_t cityId) {
    auto found = cityTaskManagers.find(cityId);
    if (found != cityTaskManagers.end()) {
        return found->second.get();
    }
    if (!invalidManager) {
        invalidManager = std::make_unique<HexCityTaskManager>(world, 0);
    }
    return invalidManager.get();
}
