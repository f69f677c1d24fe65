/*
 * Builds cities, rooms, inhabitants, claims and farm plots in a test world and compares the JSON
 * text that the server's city views give for them. The fixture holds the server next to the world
 * it reads, and its helpers add objects and mostly drain the event queue, so a view called
 * afterwards sees the settled state. Expected text is put together by a helper that repeats the
 * writer's exact layout, line breaks and commas included, so a change of that layout fails these
 * tests even when the data is right.
 */
#include "webserver/HexWebServer.h"

#include "HexStringLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexFarmPlotManager.h"
#include "cities/HexRoom.h"
#include "cities/ShippedCityDefinitions.h"
#include "items/ItemWorldFixture.h"
#include "tasks/HexTaskItemClaimManager.h"

#include <gtest/gtest.h>

#include <string>

using flat_world::EFFECTIVE;
using item_world::itemType;

namespace {

constexpr uint64_t CITY = 700;
// An object without members still has its line break. A view without data must give exactly this
// text, not an empty list.
const std::string EMPTY = "{\n}";

// Floors, items and plots here use the default level 1; creatures are placed on level 2
// explicitly.
HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// One record as the writer prints it, fields in name order.
std::string record(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Neither sorts nor escapes: the caller passes the fields in name order, and values must be
    // free of quotes and backslashes. One field pos with (0,0,0) becomes an opening brace, the
    // line "pos":"(0,0,0)" and a closing brace.
    std::string text = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A comma follows each field but the last. With no fields the loop is skipped and the
        // result equals EMPTY.
        text += "\"" + fields[i].first + "\":\"" + fields[i].second + "\"" + (i + 1 < fields.size() ? ",\n" : "\n");
    }
    return text + "}";
}

bool contains(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

class HexWebServerCityViewsTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityLibrary();
        item_world::ItemWorldTest::SetUp();
    }

    HexCity* addCity(uint64_t id) {
        // The raw pointer is taken before the move, because the unique_ptr is null afterwards and
        // the city manager owns the city.
        auto made = std::make_unique<HexCity>(&world, id);
        made->setTypeId(humanCityTypeId());
        HexCity* city = made.get();
        world.getCityManager()->addCity(std::move(made));
        drain();
        return city;
    }
    // Unlike addCity, this does not drain. An empty set of floors is allowed and gives the room
    // without a floor that the rooms test needs.
    HexRoom* addRoom(HexCity* city, const std::string& type, const std::set<HexCoord>& floors) {
        auto room = std::make_unique<HexRoom>(&world);
        room->setType(type);
        room->setShape(floors);
        for (const HexCoord& cell : floors) room->addToFloors(cell);
        HexRoom* raw = room.get();
        city->addRoom(std::move(room));
        return raw;
    }
    // An inhabitant of the city with a fresh inventory of the slots.
    HexCreature* addInhabitant(HexCity* city, uint64_t id, const HexCoord& pos, int32_t slots) {
        HexCreature* creature = addCreature(id, pos);
        const uint64_t inventory = addContainer(slots);
        // The property holds 32 bits while container ids have 64, hence the cast; the stock test
        // casts back when it reads the id.
        creature->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), EFFECTIVE);
        city->addInhabitant(id);
        drain();
        return creature;
    }

    // The world belongs to the base class, so it is built before this member and destroyed after
    // it, and the pointer stays valid for the server's whole life.
    HexWebServer server{&world, 0}; // never started: the views are called directly
};

} // namespace

TEST_F(HexWebServerCityViewsTest, WithoutCitiesEveryCityViewIsEmpty) {
    EXPECT_EQ(server.getCitiesIdsJson(), EMPTY);
    // An unknown id reads the empty placeholder city.
    for (const std::string& json :
         {server.getCityStocksJson(CITY), server.getPopulationJson(CITY), server.getCityItemClaimsJson(CITY),
          server.getRoomsInfoJson(CITY), server.getRoomInfoJson(CITY, 5), server.getFarmPlotsInfoJson(CITY)}) {
        EXPECT_EQ(json, EMPTY);
    }
    // The position view is the exception: it still lists one record, with the placeholder's
    // coordinate.
    EXPECT_EQ(server.getCityPosJson(CITY), "{\n\"pos\":[\n" + record({{"pos", "(0,0,0)"}}) + "\n]\n}");
}

TEST_F(HexWebServerCityViewsTest, CitiesAreListedWithTheirCentres) {
    HexCity* first = addCity(CITY);
    first->addToFloors(at(5, 5));
    // Added second, yet expected as the centre: coordinates compare by q first, so (4,6) comes
    // before (5,5) although its r is larger.
    first->addToFloors(at(4, 6));
    HexCity* second = addCity(CITY + 1);
    second->addToFloors(at(9, 9));
    const std::string roadCentre = "(9,9,1)"; // no roads: the smallest floor
    EXPECT_EQ(server.getCitiesIdsJson(), "{\n\"cities\":[\n" + record({{"city_id", "700"}, {"pos", "(4,6,1)"}}) +
                                             ",\n" + record({{"city_id", "701"}, {"pos", roadCentre}}) + "\n]\n}");
    EXPECT_EQ(server.getCityPosJson(CITY + 1), "{\n\"pos\":[\n" + record({{"pos", roadCentre}}) + "\n]\n}");
}

// Chests lie on a stock tile, while apples and bags are carried in nested containers. The same
// view must keep the two counts apart.
TEST_F(HexWebServerCityViewsTest, StockCountsWhatLiesInStockAndWhatInhabitantsCarryInBags) {
    HexCity* city = addCity(CITY);
    city->addToFloors(at(5, 5));
    const uint64_t apple = itemType("apple");
    const uint64_t bagType = itemType("leather_bag");
    // Despite the variable's name this is the type id of the wooden chest.
    const uint64_t log = itemType("wooden_chest");
    makeOn("wooden_chest", at(6, 6));
    makeOn("wooden_chest", at(6, 6));
    drain();
    HexCityStockManager* stock = city->getStockManager();
    // The chests already lie here when the tile becomes a stock tile, so the expected stock of 2
    // includes items that were there before. The second tile stays empty but must still be listed.
    stock->addStockTile(log, at(6, 6), true);
    stock->addStockTile(log, at(6, 7), true);

    HexCreature* carrier = addInhabitant(city, 41, at(3, 3, 2), 4);
    const uint64_t inventory = static_cast<uint64_t>(carrier->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    makeIn("apple", inventory, 0, 2);
    HexItem* bag = makeIn("leather_bag", inventory, 1);
    makeIn("apple", bag->getContainerId(), 0, 3);
    HexItem* innerBag = makeIn("leather_bag", bag->getContainerId(), 1);
    // Apples now lie at three depths: 2 in the inventory, 3 in the outer bag and 1 in the inner
    // bag.
    makeIn("apple", innerBag->getContainerId(), 0, 1);
    drain();

    std::map<uint64_t, int32_t> counts;
    // Adds to the map it is given and descends into bags: 2 + 3 + 1 = 6 apples, and both bags
    // count as items themselves.
    server.countContainerItems(inventory, counts);
    EXPECT_EQ(counts, (std::map<uint64_t, int32_t>{{apple, 6}, {bagType, 2}}));

    const std::string json = server.getCityStocksJson(CITY);
    // Carried items do not raise the stock, and a type without a stock tile leaves the last field
    // empty.
    EXPECT_TRUE(contains(
        json, record({{"1_item_name", "apple"}, {"2_item_stock", "0"}, {"3_carried", "6"}, {"4_stock_tile", ""}})))
        << json;
    EXPECT_TRUE(contains(
        json,
        record({{"1_item_name", "leather_bag"}, {"2_item_stock", "0"}, {"3_carried", "2"}, {"4_stock_tile", ""}})))
        << json;
    EXPECT_TRUE(contains(json, record({{"1_item_name", "wooden_chest"},
                                       {"2_item_stock", std::to_string(stock->getCurrentStock(log))},
                                       {"3_carried", "0"},
                                       {"4_stock_tile", "(6,6,1) (6,7,1)"}})))
        << json;
    // The expected record above takes its number from the manager, so this fixed value is what
    // keeps two equal but wrong counts from passing.
    EXPECT_EQ(stock->getCurrentStock(log), 2);
}

TEST_F(HexWebServerCityViewsTest, PopulationShowsEachInhabitantsConditionAndBehaviour) {
    HexCity* city = addCity(CITY);
    HexCreature* citizen = addInhabitant(city, 42, at(3, 4, 2), 1);
    citizen->setProperty(HexCreature::CURRENT_HEALTH, 7, EFFECTIVE);
    citizen->setProperty(HexCreature::MAX_HEALTH, 12, EFFECTIVE);
    // The property stores only a number, the id of the text in the string library; the view must
    // turn it back into the name.
    citizen->setProperty(HexCreature::NAME, static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Alda")),
                         EFFECTIVE);
    addInhabitant(city, 43, at(5, 4, 2), 1);
    const std::string json = server.getPopulationJson(CITY);
    // Values the test never set must appear as "0/0" or as empty text; no field is left out.
    EXPECT_TRUE(contains(json, record({{"01_name", "Alda"},
                                       {"02_id", "__link__creature_info.html?creature_id=42__name__42"},
                                       {"03_job", ""},
                                       {"04_health", "7/12"},
                                       {"05_stamina", "0/0"},
                                       {"06_nutrition", "0/0"},
                                       {"07_position", "(3,4,2)"},
                                       {"08_behavior", "HexBehavior"},
                                       {"09_task_type", ""},
                                       {"10_task_class", ""},
                                       {"11_task", ""}})))
        << json;
    EXPECT_LT(json.find("creature_id=42"), json.find("creature_id=43"));
}

TEST_F(HexWebServerCityViewsTest, ItemClaimsNameTheItemAndTheClaimingTask) {
    addCity(CITY);
    HexItem* apple = makeOn("apple", at(6, 6));
    world.getTaskItemClaimManager()->claimItem(apple->getId(), CITY, 9001);
    // The same apple is claimed for another city as well. Since the whole answer is compared
    // below, the claim of task 9002 must not show up in the first city's view.
    world.getTaskItemClaimManager()->claimItem(apple->getId(), CITY + 1, 9002);
    EXPECT_EQ(server.getCityItemClaimsJson(CITY),
              "{\n\"claims\":[\n" +
                  record({{"item_id", std::to_string(apple->getId())}, {"item_name", "apple"}, {"task_id", "9001"}}) +
                  "\n]\n}");
}

TEST_F(HexWebServerCityViewsTest, RoomsShowTheirSmallestFloorAndTheirFurniture) {
    HexCity* city = addCity(CITY);
    // Both floors share q = 2, so r decides and (2,2,1) is shown.
    HexRoom* house = addRoom(city, "house", {at(2, 3), at(2, 2)});
    HexRoom* empty = addRoom(city, "workshop", {});
    city->getFurnitureManager()->initialize();
    const std::string rooms = server.getRoomsInfoJson(CITY);
    EXPECT_TRUE(contains(
        rooms, record({{"pos", "(2,2,1)"}, {"room_id", std::to_string(house->getId())}, {"room_type", "house"}})))
        << rooms;
    EXPECT_TRUE(contains(
        rooms, record({{"pos", "(no floor)"}, {"room_id", std::to_string(empty->getId())}, {"room_type", "workshop"}})))
        << rooms;

    const std::string furniture = server.getRoomInfoJson(CITY, house->getId());
    // A house lists beds and chests; none stands there yet.
    EXPECT_TRUE(contains(furniture, record({{"count", "0"}, {"furniture", "wooden_bed_top"}}))) << furniture;
    // An unknown room of an existing city gives the empty object, not an error.
    EXPECT_EQ(server.getRoomInfoJson(CITY, 123456), EMPTY);
}

TEST_F(HexWebServerCityViewsTest, FarmPlotsGiveOneListPerPlotAndTraceEachType) {
    addCity(CITY);
    HexFarmPlotManager* plots = world.getFarmPlotManager();
    // Plot types are ids of texts: the JSON must show the name, while the trace shows the number.
    const uint64_t field = HexStringLibrary::getInstance()->addString("wheat_field");
    const uint64_t fallow = HexStringLibrary::getInstance()->addString("fallow_field");
    const uint64_t soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    plots->addFarmPlotType(CITY, field, soil, 1000, 0);
    plots->addFarmPlotType(CITY, fallow, soil, 1000, 0);
    const uint64_t plot = plots->createNewPlot(CITY, field, at(4, 4));
    plots->addToPlot(plot, at(4, 5));
    plots->addToPlot(plot, at(5, 4));
    const uint64_t single = plots->createNewPlot(CITY, fallow, at(9, 9));

    // Only the view call runs under capture. It must end before the checks, or their failure
    // messages would be captured too.
    testing::internal::CaptureStdout();
    const std::string json = server.getFarmPlotsInfoJson(CITY);
    const std::string trace = testing::internal::GetCapturedStdout();
    const auto plotKey = [](uint64_t id) {
        // The quote before the id makes the match exact: the key of plot 5 cannot be found inside
        // that of plot 15.
        std::string key = "\"";
        key += std::to_string(id);
        key += "\":[";
        return key;
    };
    // Every tile has its own record and repeats the plot type; the tiles come in coordinate order.
    const std::string list = plotKey(plot) + "\n" + record({{"plot_type", "wheat_field"}, {"tile", "(4,4,1)"}}) +
                             ",\n" + record({{"plot_type", "wheat_field"}, {"tile", "(4,5,1)"}}) + ",\n" +
                             record({{"plot_type", "wheat_field"}, {"tile", "(5,4,1)"}}) + "\n]";
    EXPECT_TRUE(contains(json, list)) << json;
    EXPECT_TRUE(contains(json, plotKey(single))) << json;
    // The number after the method name is matched as fixed text, so the trace has to keep it.
    EXPECT_TRUE(contains(trace, "HexWebServer:getFarmPlotsInfoJson:1268")) << trace;
    // The space after the id is part of the match, so id 12 is not found in 123.
    EXPECT_TRUE(contains(trace, "farm_plot_type_id: " + std::to_string(field) + " ")) << trace;
    EXPECT_TRUE(contains(trace, "farm_plot_id: " + std::to_string(plot) + " ")) << trace;
    EXPECT_TRUE(contains(trace, "p: (5,4,1) ")) << trace;
}
