/*
 * Holds a city's ground, roads, plots, rooms and inhabitants, and passes on item events in its
 * cells as city events. The world is built into it first through the setters and add methods;
 * initialize() then subscribes to the cells known at that moment and starts the rooms, managers
 * and crawler. Floors or rooms added after that are stored but not watched. A placeholder city
 * ignores these writes and answers queries with empty or invalid values, so callers can use one
 * without a null check. terminate() stops the crawler and lets the subscriptions go.
 */
#include "cities/HexCity.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

HexCity::HexCity(HexWorld* world) : HexCity(world, HexIdMaker::getInstance()->getUniqueId()) {}

// The managers and the crawler get this pointer while the city is still being constructed;
// initialize() is what sets them going later.
HexCity::HexCity(HexWorld* world, uint64_t id)
    : id(id), world(world), furnitureManager(std::make_unique<HexCityFurnitureManager>(world, this)),
      stockManager(std::make_unique<HexCityStockManager>(world, this)),
      crawler(std::make_unique<HexCityCrawler>(world, this)) {}

HexCity::~HexCity() {
    // The crawler thread reads this city: it ends before any member goes.
    crawler->stop();
}

// The flag is set only after construction, so a placeholder also draws a unique id and owns
// managers, but initialize() returns early for it and never starts them.
std::unique_ptr<HexCity> HexCity::makePlaceholder(HexWorld* world) {
    auto city = std::make_unique<HexCity>(world);
    city->placeholder = true;
    return city;
}

void HexCity::setTypeId(uint64_t value) {
    if (!placeholder) typeId = value;
}

void HexCity::setArea(const std::set<HexCoord>& cells) {
    if (!placeholder) area = cells;
}

void HexCity::setGroundType(uint64_t tileTypeId) {
    if (!placeholder) groundType = tileTypeId;
}

void HexCity::setRoadType(uint64_t tileTypeId) {
    if (!placeholder) roadType = tileTypeId;
}

void HexCity::addRoad(const HexCoord& start, const HexCoord& end, int32_t width) {
    if (!placeholder) roads.push_back({start, end, width});
}

void HexCity::setRoadTiles(const std::set<HexCoord>& cells) {
    if (!placeholder) roadTiles = cells;
}

void HexCity::addToFloors(const HexCoord& cell) {
    if (!placeholder) floors.insert(cell);
}

// Needs no placeholder check: addToFloors() keeps a placeholder's floors empty, so there is
// nothing to erase.
void HexCity::removeFromFloors(const HexCoord& cell) { floors.erase(cell); }

// Only floor cells count; a cell that is just in the area or on a road is not in the city.
bool HexCity::isTileInCity(const HexCoord& cell) const { return floors.contains(cell); }

// Not a geometric centre but the first cell in set order, taken from the roads, else the floors,
// else the area. With no cells at all it is a default coordinate.
HexCoord HexCity::getCityCenter() const {
    for (const std::set<HexCoord>* cells : {&roadTiles, &floors, &area}) {
        if (!cells->empty()) {
            return *cells->begin();
        }
    }
    return HexCoord();
}

void HexCity::addPlot(const std::set<HexCoord>& cells, const std::string& plotType) {
    if (placeholder) {
        return;
    }
    const uint64_t plotId = HexIdMaker::getInstance()->getUniqueId();
    plots[plotId] = cells;
    plotTypes[plotId] = plotType;
    // An answer already handed out for this type takes the new plot in, so a
    // plot added after the first question is not missed by later ones.
    if (auto cached = plotsByType.find(plotType); cached != plotsByType.end()) {
        cached->second.insert(plotId);
    }
}

const std::set<HexCoord>& HexCity::getPlot(uint64_t plotId) const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::set<HexCoord> invalid_plot;
    auto found = plots.find(plotId);
    return found == plots.end() ? invalid_plot : found->second;
}

std::string HexCity::getPlotType(uint64_t plotId) const {
    auto found = plotTypes.find(plotId);
    return found == plotTypes.end() ? "invalid" : found->second;
}

// Scans all plots on the first question for a type and keeps the answer, even an empty one. The
// result refers to that kept set, so it grows when addPlot() adds a plot of the same type.
const std::set<uint64_t>& HexCity::getPlots(const std::string& plotType) {
    if (auto cached = plotsByType.find(plotType); cached != plotsByType.end()) {
        return cached->second;
    }
    if (placeholder) {
        static const std::set<uint64_t> none;
        return none;
    }
    std::set<uint64_t>& ids = plotsByType[plotType];
    for (const auto& [plotId, type] : plotTypes) {
        if (type == plotType) {
            ids.insert(plotId);
        }
    }
    return ids;
}

void HexCity::addRoom(std::unique_ptr<HexRoom> room) {
    if (placeholder || !room) {
        return;
    }
    // The id is read before the room is moved into the map. Where two rooms share a floor cell,
    // the one added later owns it in getPosRoom().
    const uint64_t roomId = room->getId();
    for (const HexCoord& cell : room->getFloors()) {
        floorRooms[cell] = roomId;
    }
    rooms.try_emplace(roomId, std::move(room));
}

// An unknown id gives the city manager's invalid room or, without a world or manager, one this
// city makes on first need and keeps. The caller does not own the result.
HexRoom* HexCity::getRoom(uint64_t roomId) const {
    auto found = rooms.find(roomId);
    if (found != rooms.end()) {
        return found->second.get();
    }
    if (world != nullptr && world->getCityManager() != nullptr) {
        return world->getCityManager()->getInvalidRoom();
    }
    if (!ownInvalidRoom) {
        ownInvalidRoom = HexRoom::makePlaceholder(world);
    }
    return ownInvalidRoom.get();
}

// 0 means that no room has this cell as floor.
uint64_t HexCity::getPosRoom(const HexCoord& cell) const {
    auto found = floorRooms.find(cell);
    return found == floorRooms.end() ? 0 : found->second;
}

// Adding the same creature again sends no second event, since insert() reports that it was already
// there.
void HexCity::addInhabitant(uint64_t creatureId) {
    if (placeholder || !inhabitants.insert(creatureId).second) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeCityAssignedEvent(creatureId, id));
}

// The creature must have been added with addInhabitant() first, otherwise nothing happens. A new
// room replaces the old one, and an event goes out even if the room is the same.
void HexCity::setInhabitantRoom(uint64_t creatureId, uint64_t roomId) {
    if (placeholder || !inhabitants.contains(creatureId)) {
        return;
    }
    inhabitantRooms[creatureId] = roomId;
    EventHandler::addEvent(HexEvent::makeRoomAssignedEvent(creatureId, id, roomId));
}

void HexCity::setAsPlayerCity(bool value) {
    if (!placeholder) playerCity = value;
}

void HexCity::setInhabitantTypeId(uint64_t value) {
    if (!placeholder) inhabitantTypeId = value;
}

// The level loop includes its upper bound: were WATCHED_LEVELS_ABOVE 2, a floor at z 5 would give
// levels 5, 6 and 7. Being a set, the result holds a cell once even where floors and room shapes
// overlap, so one item event is not handled twice.
std::set<HexCoord> HexCity::getWatchedCells() const {
    std::set<HexCoord> watched;
    const auto watch = [&watched](const HexCoord& cell) {
        for (int32_t level = 0; level <= WATCHED_LEVELS_ABOVE; ++level) {
            watched.insert(HexCoord(cell.q, cell.r, cell.z + level));
        }
    };
    for (const HexCoord& cell : floors) {
        watch(cell);
    }
    for (const auto& [roomId, room] : rooms) {
        for (const HexCoord& cell : room->getShape()) {
            watch(cell);
        }
    }
    return watched;
}

void HexCity::initialize() {
    // Once only: the furniture counts would otherwise be counted twice.
    if (placeholder || started) {
        return;
    }
    // terminate() does not reset this, so a terminated city cannot be initialized again.
    started = true;
    for (const HexCoord& cell : getWatchedCells()) {
        // The handler captures this, so the subscription must not outlive the city.
        itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
            HexEvent::ITEM_PLACED_EVENT, HexEvent::POS, cell, [this](HexEvent* event) { processItemPlacedEvent(event); },
            subscriptionLabel()));
        itemSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<HexCoord>(
            HexEvent::ITEM_REMOVED_EVENT, HexEvent::POS, cell,
            [this](HexEvent* event) { processItemRemovedEvent(event); }, subscriptionLabel()));
    }
    for (const auto& [roomId, room] : rooms) {
        room->initialize();
    }
    furnitureManager->initialize();
    stockManager->initialize();
    crawler->initialize();
}

// The destructor stops the crawler as well, so stop() is called twice on a city that was
// terminated first.
void HexCity::terminate() {
    crawler->stop();
    itemSubscriptions.clear();
}

void HexCity::processItemPlacedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
    EventHandler::addEvent(HexEvent::makeItemPlacedOnCityEvent(itemId, itemType, id, pos));
}

// The item's type is looked up in the world by id, not taken from the event, so the world must
// still answer for an item that has just been removed.
void HexCity::processItemRemovedEvent(HexEvent* event) {
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto itemType = static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE));
    EventHandler::addEvent(HexEvent::makeItemRemovedFromCityEvent(itemId, itemType, id, pos));
}
