// The city views of the debug web server: the list of cities, a city's
// centre, stock, population and item claims, its rooms, the furniture of one
// room and its farm plots.
#include "webserver/HexWebServer.h"

#include "Diagnostics.h"
#include "HexDebugManager.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexFarmPlotManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "tasks/HexTaskItemClaimManager.h"

#include <set>

namespace {

// Builds the JSON answers for the city pages by reading the world's managers afresh on each
// request. Each view fills a local JsonData, a set of named lists of string records, and hands it
// to dataToJson at the end. Where a manager the view depends on is missing, it returns the
// document with nothing in it instead of failing. The stock view does more than copy: it walks the
// inhabitants' inventories through countNested and joins the sums with the stock manager's
// figures. No state is kept here between calls.
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Item and creature properties hold ids in 32 bits.
uint64_t idOf(int32_t property) { return static_cast<uint64_t>(static_cast<uint32_t>(property)); }

std::string itemName(uint64_t itemTypeId) { return HexItemLibrary::getInstance()->getItemName(itemTypeId); }

// "current/max" of a creature's resource.
std::string ratio(const HexCreature* creature, HexCreature::Property current, HexCreature::Property max) {
    // Both halves are read from the same property set, so a current value of 35 under a maximum of
    // 50 gives "35/50".
    return std::to_string(creature->getProperty(current, EFFECTIVE)) + "/" +
           std::to_string(creature->getProperty(max, EFFECTIVE));
}

// Counts the items of a container and of the containers inside it. A
// container met twice (a corrupt nesting) is counted once, not forever.
void countNested(HexWorld* world, uint64_t containerId, std::map<uint64_t, int32_t>& counts,
                 std::set<uint64_t>& visited) {
    HexContainerManager* containers = world->getContainerManager();
    // The insert both marks the container and tells whether it was already marked. The mark has to
    // be set before the slots are walked, so that an id coming up again further down the recursion
    // returns at once.
    if (containers == nullptr || !visited.insert(containerId).second) {
        return;
    }
    const HexContainer* container = containers->getContainer(containerId);
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        // Item id 0 stands for an empty slot.
        if (itemId == 0) {
            continue;
        }
        const HexItem* item = world->getItem(itemId);
        // Adds the stack size, not 1, so the result counts units: stacks of 5 and 7 of one type
        // give 12. A type not seen before starts at 0 through the map's operator[].
        counts[idOf(item->getProperty(HexItem::TYPE))] += item->getProperty(HexItem::CURRENT_STACK_SIZE);
        if (const uint64_t inner = idOf(item->getProperty(HexItem::CONTAINER_SIZE))) {
            countNested(world, inner, counts, visited);
        }
    }
}

} // namespace

std::string HexWebServer::getCitiesIdsJson() {
    JsonData data;
    // Without a city manager, or with no cities, nothing is pushed and the answer has no "cities"
    // list at all, so a reader must accept a missing key.
    if (const HexCityManager* cities = world->getCityManager()) {
        for (const auto& [cityId, city] : cities->getAllCities()) {
            // The id is written as a decimal string, which keeps all 64 bits; a JavaScript number
            // is exact only up to 2^53.
            data["cities"].push_back({{"city_id", std::to_string(cityId)}, {"pos", posToStr(city->getCityCenter())}});
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getWorldTickJson() {
    JsonData data;
    // Even a single value goes out as a list of one record, because JsonData holds nothing but
    // named lists. The tick comes from the TickHandler singleton, not from the world.
    data["tick"].push_back({{"tick", std::to_string(TickHandler::getInstance()->getTick())}});
    return dataToJson(data);
}

std::string HexWebServer::getCityPosJson(uint64_t cityId) {
    JsonData data;
    if (HexCityManager* cities = world->getCityManager()) {
        // A city without roads is centred on its floors or area instead;
        // the placeholder of an unknown id on (0,0,0).
        data["pos"].push_back({{"pos", posToStr(cities->getCity(cityId)->getCityCenter())}});
    }
    return dataToJson(data);
}

// Adds to counts and never clears it, so a caller can sum several containers into one map. The
// visited set is new for each call: the protection against repeats covers one call, and a
// container reached from two calls is counted in both.
void HexWebServer::countContainerItems(uint64_t containerId, std::map<uint64_t, int32_t>& counts) {
    std::set<uint64_t> visited;
    countNested(world, containerId, counts, visited);
}

// Joins two sources by item type: the city's recorded stock and what its inhabitants carry. A type
// found in either gets one row, with 0 in the column of the source that lacks it.
std::string HexWebServer::getCityStocksJson(uint64_t cityId) {
    JsonData data;
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) {
        return dataToJson(data);
    }
    const HexCity* city = cities->getCity(cityId);
    // One map serves all inhabitants, so 3 units carried by one and 4 by another show up as 7.
    std::map<uint64_t, int32_t> carried;
    for (uint64_t inhabitant : city->getAllInhabitants()) {
        const HexCreature* creature = world->getCreature(inhabitant);
        countContainerItems(idOf(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)), carried);
    }
    const HexCityStockManager* stock = city->getStockManager();
    // The set removes duplicates and fixes the row order by type id: stock types 5 and 9 with
    // carried types 2 and 9 give the rows 2, 5, 9.
    std::set<uint64_t> types;
    // A city may have no stock manager; the rows then come from the carried items alone, with
    // stock 0 and no tiles.
    if (stock != nullptr) {
        for (const auto& [type, count] : stock->getAllStocks()) {
            types.insert(type);
        }
    }
    for (const auto& [type, count] : carried) {
        types.insert(type);
    }
    for (uint64_t type : types) {
        std::string tiles;
        if (stock != nullptr) {
            const auto& allTiles = stock->getAllStockTiles();
            // A type that is only carried may have no entry here, and its tile text then stays
            // empty.
            if (const auto found = allTiles.find(type); found != allTiles.end()) {
                for (const HexCoord& tile : found->second) {
                    // The separator goes in front of every tile but the first, so there is no
                    // trailing blank to cut off.
                    if (!tiles.empty()) tiles += ' ';
                    tiles += posToStr(tile);
                }
            }
        }
        const auto carriedCount = carried.find(type);
        data["stocks"].push_back(
            {{"1_item_name", itemName(type)},
             {"2_item_stock", std::to_string(stock != nullptr ? stock->getCurrentStock(type) : 0)},
             {"3_carried", std::to_string(carriedCount != carried.end() ? carriedCount->second : 0)},
             {"4_stock_tile", tiles}});
    }
    return dataToJson(data);
}

// Writes one record per inhabitant. The job and debug managers are optional: without them the rows
// are still listed, with the job or the behaviour and task columns empty.
std::string HexWebServer::getPopulationJson(uint64_t cityId) {
    JsonData data;
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) {
        return dataToJson(data);
    }
    const HexJobManager* jobs = world->getJobManager();
    const HexDebugManager* debug = world->getDebugManager();
    for (uint64_t id : cities->getCity(cityId)->getAllInhabitants()) {
        const HexCreature* creature = world->getCreature(id);
        std::string behavior, taskType, taskClass, task;
        if (debug != nullptr) {
            // The answer event is owned by this block and destroyed at its end, so its four texts
            // are stored in strings declared outside it.
            const std::unique_ptr<HexEvent> answer = debug->makeBehaviorInfoEvent(id);
            behavior = answer->getValue<std::string>(HexEvent::BEHAVIOR_STR);
            taskType = answer->getValue<std::string>(HexEvent::TASK_TYPE_STR);
            taskClass = answer->getValue<std::string>(HexEvent::TASK_CLASS_STR);
            task = answer->getValue<std::string>(HexEvent::TASK_STR);
        }
        data["population"].push_back(
            {{"01_name",
              HexStringLibrary::getInstance()->getString(idOf(creature->getProperty(HexCreature::NAME, EFFECTIVE)))},
             {"02_id", makeLink("creature_info.html?creature_id=" + std::to_string(id), std::to_string(id))},
             {"03_job", jobs != nullptr ? HexJobLibrary::getInstance()->getJobDef(jobs->getCreatureJob(id)).name : ""},
             {"04_health", ratio(creature, HexCreature::CURRENT_HEALTH, HexCreature::MAX_HEALTH)},
             {"05_stamina", ratio(creature, HexCreature::CURRENT_STAMINA, HexCreature::MAX_STAMINA)},
             {"06_nutrition", ratio(creature, HexCreature::CURRENT_NUTRITION, HexCreature::MAX_NUTRITION)},
             {"07_position", posToStr(creature->getPos())},
             {"08_behavior", behavior},
             {"09_task_type", taskType},
             {"10_task_class", taskClass},
             {"11_task", task}});
    }
    return dataToJson(data);
}

std::string HexWebServer::getCityItemClaimsJson(uint64_t cityId) {
    JsonData data;
    const HexTaskItemClaimManager* claims = world->getTaskItemClaimManager();
    if (claims == nullptr) {
        return dataToJson(data);
    }
    // The claims are nested maps: city id first, then item id to the id shown as "task_id". A city
    // with no entry gives an empty document, the same answer as a missing claim manager.
    const auto& allClaims = claims->getAllClaims();
    const auto city = allClaims.find(cityId);
    if (city == allClaims.end()) {
        return dataToJson(data);
    }
    for (const auto& [itemId, claimId] : city->second) {
        // A claim carries only ids, so the item itself is looked up to find its type and from that
        // its name.
        data["claims"].push_back({{"item_name", itemName(idOf(world->getItem(itemId)->getProperty(HexItem::TYPE)))},
                                  {"item_id", std::to_string(itemId)},
                                  {"task_id", std::to_string(claimId)}});
    }
    return dataToJson(data);
}

std::string HexWebServer::getRoomsInfoJson(uint64_t cityId) {
    JsonData data;
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) {
        return dataToJson(data);
    }
    for (const auto& [roomId, room] : cities->getCity(cityId)->getAllRooms()) {
        // The set is ordered, so its first element is the lowest tile in HexCoord's ordering: a
        // repeatable sample of the room, not its centre. The empty test is needed because begin()
        // of an empty set must not be dereferenced.
        const std::set<HexCoord>& floors = room->getFloors();
        data["info"].push_back({{"room_id", std::to_string(roomId)},
                                {"room_type", room->getType()},
                                {"pos", floors.empty() ? "(no floor)" : posToStr(*floors.begin())}});
    }
    return dataToJson(data);
}

std::string HexWebServer::getRoomInfoJson(uint64_t cityId, uint64_t roomId) {
    JsonData data;
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) {
        return dataToJson(data);
    }
    // Furniture is grouped by item type, so four pieces of one type give one record with count 4.
    // A city without a furniture manager gives an empty document.
    if (const HexCityFurnitureManager* furniture = cities->getCity(cityId)->getFurnitureManager()) {
        for (const auto& [itemType, count] : furniture->getRoomStocks(roomId)) {
            data["info"].push_back({{"furniture", itemName(itemType)}, {"count", std::to_string(count)}});
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getFarmPlotsInfoJson(uint64_t cityId) {
    JsonData data;
    DiagnosticLine("HexWebServer", "getFarmPlotsInfoJson", 1268);
    const HexFarmPlotManager* plots = world->getFarmPlotManager();
    if (plots == nullptr) {
        return dataToJson(data);
    }
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    // Walks from the city's plot types to the plots of each type and then to their tiles, since
    // the plot manager is asked for plots by city and type together.
    for (uint64_t plotTypeId : plots->getCityFarmPlotTypes(cityId)) {
        DiagnosticLine("HexWebServer", "getFarmPlotsInfoJson", 1272).value("farm_plot_type_id", plotTypeId);
        for (uint64_t plotId : plots->getCityFarmPlots(cityId, plotTypeId)) {
            DiagnosticLine("HexWebServer", "getFarmPlotsInfoJson", 1278).value("farm_plot_id", plotId);
            const HexFarmPlotManager::FarmPlotDef& plot = plots->getFarmPlot(plotId);
            // The plot type id is also the key of its name in the string library.
            const std::string plotType = strings->getString(plotTypeId);
            for (const HexCoord& tile : plot.tiles) {
                DiagnosticLine("HexWebServer", "getFarmPlotsInfoJson", 1286).value("p", posToStr(tile));
                // The list is named after the plot id, so each plot becomes a list of its own:
                // plot 12 with three tiles gives "12" with three records. A plot without tiles
                // does not appear.
                data[std::to_string(plotId)].push_back({{"plot_type", plotType}, {"tile", posToStr(tile)}});
            }
        }
    }
    return dataToJson(data);
}
