/*
 * Turns an item on the terrain into the starting point of a city. The add event books a check for
 * the next tick, and that check leads to createCity, which runs the crawl, initializes the city
 * and gives it away. The crawl is a loop over roomStarts: crawlRoom collects the tiles of one
 * room, queues the far ends of doors and ladders as new starts, and passes its tiles to
 * processRoom for typing and building. visitedTiles is shared by all walks and makes the loop end,
 * while city has to be set before the crawl because room building writes into it.
 */
#include "abilities/StartCityAbility.h"

#include "DurationLog.h"
#include "HexStringListLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

HexCoord neighbour(const HexCoord& pos, HexCoord2d::HexDirection direction, int32_t rise = 0) {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    return HexCoord(pos.q + step.q, pos.r + step.r, pos.z + rise);
}

// Column distance plus height difference.
int32_t roomDistance(const HexCoord& a, const HexCoord& b) {
    // The third term covers steps along the diagonal axis: a column offset of (2, 1) is max(2, 1,
    // 3) = 3 steps, while (2, -1) is max(2, 1, 1) = 2. With a height difference of 3 the latter
    // gives 5.
    const int32_t dq = a.q - b.q;
    const int32_t dr = a.r - b.r;
    return std::max({std::abs(dq), std::abs(dr), std::abs(dq + dr)}) + std::abs(a.z - b.z);
}

// What the walkway searches may do: walk only, one level up or down, with no
// doors, ladders, ropes or items moved.
const HexSuperPathFinder::PathFindConfig& walkwayConfig() {
    // Built on the first call and shared by all later searches.
    static const HexSuperPathFinder::PathFindConfig config = [] {
        HexSuperPathFinder::PathFindConfig c;
        c.path_type = HexSuperPathFinder::REACH;
        c.clearance_height = 1;
        c.step_height = 1;
        c.search_limit = 250;
        c.stop_distance = 1;
        c.vertical_stop_distance = 1;
        return c;
    }();
    return config;
}

} // namespace

StartCityAbility::StartCityAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t cityTypeId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), cityTypeId(cityTypeId),
      cityDef(HexCityLibrary::getInstance()->getCityDef(cityTypeId)) {
    // Filtered on this instance's own id, so an item receiving another ability does not start a
    // founding here.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

// Defined here because HexCity and EventSubscription are incomplete types in the header, and the
// unique_ptr members need them complete to delete them.
StartCityAbility::~StartCityAbility() = default;

void StartCityAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.usableFromInventory = true;
    std::string cityType;
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["CITY_TYPE"] = [&cityType](const std::string& value) { cityType = value; };
    // Must run before the registration below: the factory copies common and cityType by value,
    // since it is called after these locals are gone.
    HexAbilityLibrary::readProperties(entries, handlers);
    // The city library loads after the abilities: the name is resolved per instance.
    library.registerFactory([common, cityType](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        return makeKind<StartCityAbility>(common, world, typeId, instanceId,
                                          HexCityLibrary::getInstance()->getCityTypeId(cityType));
    });
}

HexAbility::ExecuteCheckResult StartCityAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

// Keeps just the item's id and looks the item up again when the tick comes; an add in tick 500 is
// checked in tick 501. A further add event replaces both the id and the pending subscription.
void StartCityAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    cityTickSubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent*) { processCityTickEvent(); },
        subscriptionLabel());
}

void StartCityAbility::processCityTickEvent() {
    DurationLog timing;
    const HexItem* item = getWorld()->getItem(itemId);
    // Both conditions are tested at the tick, not at the add event. An item that is invalid or
    // lies elsewhere by then founds nothing, and no new check is booked until another add event
    // arrives.
    if (item->getProperty(HexItem::VALID) == 1 && item->getLocationType() == HexItem::ON_TERRAIN) {
        createCity(item->getPosTerrain());
    }
    // Reached without a founding too, so the timing line is printed either way.
    timing.addTimePoint();
    timing.print("Start city time: ");
}

void StartCityAbility::createCity(const HexCoord& position) {
    if (cityId != 0) {
        return;
    }
    city = std::make_unique<HexCity>(getWorld());
    city->setTypeId(cityTypeId);
    // Set before the crawl and kept after the city is moved away, so a later call stops at the
    // check above.
    cityId = city->getId();
    crawlCity(position);
    // Comes after the crawl, when the rooms and inhabitants are in, and before the move below,
    // which leaves city null.
    city->initialize();
    getWorld()->getCityManager()->addCity(std::move(city));
}

// ---------------------------------------------------------------- the crawl

void StartCityAbility::crawlCity(const HexCoord& start) {
    roomStarts.push_back(start);
    // Fetched once for the whole city, then handed to each room walk.
    const std::set<uint64_t> floorTiles = HexTileListLibrary::getInstance()->getTileList(cityDef.floorTiles);
    // Ends although rooms point at each other: a door back into a walked room queues a start that
    // is already in visitedTiles, so that walk collects no tiles and queues nothing more.
    while (!roomStarts.empty()) {
        const HexCoord next = roomStarts.front();
        roomStarts.pop_front();
        crawlRoom(next, floorTiles);
    }
}

void StartCityAbility::crawlRoom(const HexCoord& start, const std::set<uint64_t>& floorTiles) {
    HexTerrain* terrain = getWorld()->getTerrain();
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    std::deque<HexCoord> queue{start};
    std::set<HexCoord> roomTiles;
    std::set<HexCoord> doorTiles;
    int32_t run = 0; // consecutive walked tiles that were neither floor nor ladder
    // The limit keeps a walk from spreading without end over open ground. After 199 other tiles in
    // a row, a floor tile raises run to 200 and then resets it to 0 before this test, so the walk
    // goes on; a 200th other tile ends it. The tiles collected so far are still processed, and the
    // rest of the queue is dropped.
    while (!queue.empty() && run != CRAWL_RUN_LIMIT) {
        const HexCoord p = queue.front();
        queue.pop_front();
        // Cells are marked when taken, not when queued, so one cell may wait in the queue several
        // times. The repeats are dropped here without counting towards run.
        if (!visitedTiles.insert(p).second) {
            continue;
        }
        const uint64_t type = terrain->getTile(p).getTypeId();
        // Ladders are tested first because they belong to the room even when the city's floor list
        // does not name them.
        if (tiles->isTileLadder(type)) {
            roomTiles.insert(p);
            run = 0;
        } else {
            ++run;
            if (floorTiles.contains(type)) {
                roomTiles.insert(p);
                run = 0;
            }
        }
        // Neighbours are followed from tiles of other types too, so a walk can cross a gap in the
        // floor and pick up the room on the far side.
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            // Skipping the rest of the loop body keeps this walk from stepping through the
            // opening, which is what separates one room from the next. The tile recorded is the
            // one on this side, p, and it need not be a floor tile.
            if (checkDoor(p, direction, 1, 1) || checkLadder(p, direction)) {
                doorTiles.insert(p);
                continue;
            }
            const MoveTarget target = HexCreatureMovementHandler::getMoveTargetTile(terrain, p, direction, 1, 1, 0);
            if (target.found) {
                queue.push_back(target.pos);
            }
            // Floor tiles under an item standing for a tile are crawled even
            // where the walk cannot step onto them.
            const HexCoord n = neighbour(p, direction);
            if (terrain->getTile(neighbour(p, direction, 1)).getProperty(HexTile::ITEM_TILE) == 1) {
                // May queue the cell that target.pos has just queued; the visitedTiles check drops
                // the second one.
                queue.push_back(n);
            }
        }
    }
    if (!roomTiles.empty()) {
        processRoom(roomTiles, doorTiles);
    }
}

bool StartCityAbility::checkDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int clearance,
                                 int stepHeight) {
    const HexDoorManager::DoorTarget door =
        HexDoorManager::getMoveTargetDoor(pos, direction, clearance, stepHeight, getWorld()->getTerrain());
    if (!door.found) {
        return false;
    }
    roomStarts.push_back(door.pos);
    return true;
}

bool StartCityAbility::checkLadder(const HexCoord& pos, HexCoord2d::HexDirection direction) {
    // The first rise with a ladder wins, lowest first. A ladder with its base at height 4 and a
    // height of 3 queues starts at 4 and 7; both ends are queued whichever one the walk is near,
    // and an end already walked costs one empty walk.
    for (int32_t rise : {-1, 0, 1}) {
        const HexLadderManager::LadderExtent ladder =
            HexLadderManager::getLadderBaseAndHeight(neighbour(pos, direction, rise), getWorld()->getTerrain());
        if (ladder.height > 0) {
            roomStarts.push_back(ladder.base);
            roomStarts.push_back(HexCoord(ladder.base.q, ladder.base.r, ladder.base.z + ladder.height));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- room building

void StartCityAbility::processRoom(std::set<HexCoord> roomTiles, std::set<HexCoord> doorTiles) {
    // Typed on all the walked tiles, before the filter below, so furniture on a tile that is not
    // walkable still counts.
    const std::string roomType = findRoomType(roomTiles);
    if (roomType == "invalid") {
        return;
    }
    const std::set<HexCoord> floors = filterRoomTiles(roomTiles);
    if (floors.empty()) {
        return;
    }
    auto room = std::make_unique<HexRoom>(getWorld());
    room->setType(roomType);
    room->setShape(roomTiles);
    // The name came from these same definitions, so the lookup finds one; the reference points
    // into cityDef and stays valid while the room is built.
    const HexCityLibrary::RoomDef& def = getRoomDef(roomType);
    // Passes the room's id alone, since the room joins the city at the end of this method. The
    // city therefore hears of the id before it holds the room.
    createRoomCitizens(room->getId(), def, roomTiles);
    for (uint64_t itemTypeId : def.stock) {
        room->addStockedItem(itemTypeId);
    }
    for (const HexCoord& floor : floors) {
        room->addToFloors(floor);
        city->addToFloors(floor);
        if (HexRandom::getUniformInt(0, 1) == 0) {
            room->addToFurnitureSpots(floor);
        }
    }
    // Has to follow the loop above: walkway cells are taken out of the furniture spots that the
    // random draw has already chosen, which keeps the paths between doors free.
    for (const HexCoord& walkway : calculateRoomWalkways(roomTiles, doorTiles)) {
        room->addToWalkways(walkway);
        room->removeFromFurnitureSpots(walkway);
    }
    city->addRoom(std::move(room));
}

std::string StartCityAbility::findRoomType(const std::set<HexCoord>& roomTiles) const {
    HexTerrain* terrain = getWorld()->getTerrain();
    const HexTileListLibrary* tileLists = HexTileListLibrary::getInstance();
    // A tile type is worth 1 point and an item type 10, each counted once per room however often
    // it occurs. Three tiles of one listed type and two items of one listed type give 1 + 10 = 11.
    // A definition that matches nothing gets no entry and so cannot be chosen.
    std::map<std::string, int32_t> scores;
    std::set<uint64_t> seenTiles;
    std::set<uint64_t> seenItems;
    for (const HexCoord& p : roomTiles) {
        const HexTile tile = terrain->getTile(p);
        if (const uint64_t t = tile.getTypeId(); seenTiles.insert(t).second) {
            for (const HexCityLibrary::RoomDef& def : cityDef.rooms) {
                if (tileLists->getTileList(def.floorTiles).contains(t)) {
                    ++scores[def.name];
                }
            }
        }
        for (uint64_t id : tile.getItems()) {
            const auto i = static_cast<uint64_t>(getWorld()->getItem(id)->getProperty(HexItem::TYPE));
            if (!seenItems.insert(i).second) {
                continue;
            }
            for (const HexCityLibrary::RoomDef& def : cityDef.rooms) {
                if (def.allFurniture.contains(i)) {
                    scores[def.name] += 10;
                }
            }
        }
    }
    // Runs after the tile loop because seenItems must be complete. One missing required type or
    // one forbidden type removes the entry whatever its score, so a room with 31 points can lose
    // to one with 1.
    std::map<std::string, size_t> tieValues;
    for (const HexCityLibrary::RoomDef& def : cityDef.rooms) {
        const bool missing = std::any_of(def.requiredFurniture.begin(), def.requiredFurniture.end(),
                                         [&](uint64_t type) { return !seenItems.contains(type); });
        const bool forbidden = std::any_of(def.forbiddenFurniture.begin(), def.forbiddenFurniture.end(),
                                           [&](uint64_t type) { return seenItems.contains(type); });
        if (missing || forbidden) {
            scores.erase(def.name);
        }
        tieValues[def.name] = def.allFurniture.size();
    }
    // The best score wins; on a tie the room with fewer kinds of furniture,
    // then the name that sorts first.
    const std::string* choice = nullptr;
    int32_t best = 0;
    // The map is walked in name order and both comparisons are strict, so on a full tie the
    // earlier name stays. With 11 points each, a definition with 3 kinds of furniture replaces an
    // earlier one with 5. The pointer refers to a key in scores, which must not change during the
    // loop.
    for (const auto& [name, score] : scores) {
        if (choice == nullptr || score > best || (score == best && tieValues[name] < tieValues[*choice])) {
            choice = &name;
            best = score;
        }
    }
    // processRoom compares with this exact word, so a definition of that name would not be built.
    return choice == nullptr ? "invalid" : *choice;
}

std::set<HexCoord> StartCityAbility::filterRoomTiles(const std::set<HexCoord>& tiles) const {
    std::set<HexCoord> walkable;
    for (const HexCoord& tile : tiles) {
        if (getWorld()->getTerrain()->isTileWalkable(tile)) {
            walkable.insert(tile);
        }
    }
    return walkable;
}

// Searches each pair of doors in both directions and lets the set merge the shared cells: three
// door tiles take six searches between doors plus three to farthest tiles. Without door tiles the
// result is empty, and a search that returns no steps adds nothing.
std::set<HexCoord> StartCityAbility::calculateRoomWalkways(const std::set<HexCoord>& roomTiles,
                                                           const std::set<HexCoord>& doorTiles) const {
    std::set<HexCoord> walkways;
    const auto addPath = [&](const HexCoord& from, const HexCoord& to) {
        for (const HexSuperPathFinder::PathStep& step :
             HexSuperPathFinder::findPath(getWorld(), from, to, walkwayConfig())) {
            walkways.insert(step.target);
        }
    };
    for (const HexCoord& a : doorTiles) {
        for (const HexCoord& b : doorTiles) {
            if (b != a) {
                addPath(a, b);
            }
        }
        // Farthest is measured by roomDistance, not by the length of a path, and on equal
        // distances the first tile in set order stays. When no tile is farther away than a itself,
        // the search runs from a to a.
        HexCoord farthest = a;
        int32_t distance = 0;
        for (const HexCoord& tile : roomTiles) {
            if (const int32_t d = roomDistance(a, tile); d > distance) {
                farthest = tile;
                distance = d;
            }
        }
        addPath(a, farthest);
    }
    return walkways;
}

const HexCityLibrary::RoomDef& StartCityAbility::getRoomDef(const std::string& name) const {
    // Static so that the returned reference stays valid after the call.
    static const HexCityLibrary::RoomDef none;
    for (const HexCityLibrary::RoomDef& def : cityDef.rooms) {
        if (def.name == name) {
            return def;
        }
    }
    return none;
}

void StartCityAbility::createRoomCitizens(uint64_t roomId, const HexCityLibrary::RoomDef& def,
                                          const std::set<HexCoord>& roomTiles) {
    for (const HexCoord& p : roomTiles) {
        // Iterates over a copy, so whatever creating a creature does to the tile's items cannot
        // disturb this loop.
        const HexColumn::ItemList items = getWorld()->getTerrain()->getTile(p).getItemsCopy();
        for (uint64_t id : items) {
            const auto type = static_cast<uint64_t>(getWorld()->getItem(id)->getProperty(HexItem::TYPE));
            // Counts each item, unlike findRoomType, which counts item types: two pieces of the
            // named furniture with a count of 2 make four citizens.
            for (const HexCityLibrary::CitizenDef& citizen : def.citizens) {
                if (citizen.furnitureType != type) {
                    continue;
                }
                for (int32_t n = 0; n < citizen.count; ++n) {
                    createRoomCitizen(roomId, citizen, p, def.nameList);
                }
            }
        }
    }
}

void StartCityAbility::createRoomCitizen(uint64_t roomId, const HexCityLibrary::CitizenDef& citizen,
                                         const HexCoord& itemPos, uint64_t nameListId) {
    HexTerrain* terrain = getWorld()->getTerrain();
    HexCoord position = itemPos;
    bool placed = false;
    // Tries the ring of cells next to the item, then the one after it, all at the item's own
    // height, and takes the first walkable cell. If none is found, the citizen is created on the
    // item's position. The break leaves just the inner loop, so placed is needed to stop the outer
    // one.
    for (int32_t radius = 1; radius <= 2 && !placed; ++radius) {
        for (const HexCoord2d& offset : HexCoord2d::generateRingCoords(radius, HexCoord2d(0, 0))) {
            const HexCoord candidate(itemPos.q + offset.q, itemPos.r + offset.r, itemPos.z);
            if (terrain->isTileWalkable(candidate)) {
                position = candidate;
                placed = true;
                break;
            }
        }
    }
    const uint64_t creatureId = getWorld()->createCreature(citizen.creatureType, position);
    HexCreature* creature = getWorld()->getCreature(creatureId);
    // An empty name list would make the pick throw halfway through the
    // founding, leaving a city that no manager owns: such citizens keep
    // their creature type's name.
    const std::set<uint64_t>& names = HexStringListLibrary::getInstance()->getStringList(nameListId);
    if (nameListId != 0 && !names.empty()) {
        // The name is stored as the number picked from the list, not as text, and is written to
        // both property sets so that they agree from the start.
        const auto name = static_cast<int32_t>(HexRandom::randFromSet(names));
        creature->setProperty(HexCreature::NAME, name, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::NAME, name, HexCreature::EFFECTIVE_PROPERTIES);
    }
    city->addInhabitant(creatureId);
    city->setInhabitantRoom(creatureId, roomId);
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(creatureId));
    // Drawn anew for each citizen, so citizens of one definition can start with different amounts
    // of experience.
    EventHandler::addEvent(HexEvent::makeExperienceRewardEvent(
        creatureId, HexRandom::getUniformInt(citizen.minExperience, citizen.maxExperience)));
}
