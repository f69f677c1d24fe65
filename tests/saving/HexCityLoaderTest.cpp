// "cities.txt": a hand-made city with a room, a plot, an inhabitant and a
// stock tile written to exact bytes and read back (ids kept, the plot under
// a new id, inhabitant events before the city's), and the values that stop
// a load.
#include "saving/HexCityLoader.h"

#include "../TemporaryFolder.h"
#include "../cities/CityWorldFixture.h"
#include "../cities/ShippedCityDefinitions.h"
#include "SavingTestSupport.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"

#include <gtest/gtest.h>

namespace {

using flat_world::tileId;

// Fixture for the city tests. Saves and loads go through real files in a temporary folder, so the
// tests can compare exact bytes and can feed the loader hand-written text.
class HexCityLoaderTest : public CityWorldTest {
protected:
    void SetUp() override {
        CityWorldTest::SetUp();
        helmet = item_world::itemType("leather_helmet");
    }
    // Takes the world as a parameter because the round trip saves a second world too. A failed
    // save is reported without ending the test, and the bytes found in the file are returned for
    // comparison.
    std::string save(HexWorld& from, const std::string& name) {
        EXPECT_TRUE(HexCityLoader(&from).saveCitiesToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    // Leaves the queued events undelivered, so a test that cares about them must call drain()
    // itself. An exception from the loader passes straight through, which is what errorText relies
    // on in the damage cases.
    void load(const std::string& text) { HexCityLoader(&world).loadCitiesFromDisk(folder.write("cities.txt", text)); }
    const std::map<uint64_t, std::unique_ptr<HexCity>>& cities() { return world.getCityManager()->getAllCities(); }

    // City 30 with room 40 (one floor cell), a plot, inhabitant 500 in the
    // room, a road with a negative width and a stock tile of helmets.
    void buildCity() {
        // A type of the library: a saved city of no type the library holds is refused.
        loadShippedCityLibrary();
        // The city is filled while it still belongs to this function and is handed to the manager
        // at the end. After that move the local pointer is empty, so tests fetch the city again by
        // its id, 30.
        auto city = std::make_unique<HexCity>(&world, 30);
        city->setTypeId(humanCityTypeId());
        city->setGroundType(tileId("grass"));
        city->setRoadType(tileId("dirt"));
        city->setArea({HexCoord(2, 2, 1), HexCoord(3, 2, 1)});
        city->addToFloors(HexCoord(2, 2, 1));
        city->addToFloors(HexCoord(3, 2, 1));
        city->setRoadTiles({HexCoord(3, 2, 1)});
        // Written as seven numbers: both end points and then the width, here 3,2,1,3,-2,1,-1. The
        // negative coordinate and the negative width check that signs survive the round trip.
        city->addRoad(HexCoord(3, 2, 1), HexCoord(3, -2, 1), -1);
        city->addPlot({HexCoord(6, 6, 1), HexCoord(6, 7, 1)}, "wheat_field");
        auto room = std::make_unique<HexRoom>(&world);
        room->setId(40);
        room->setType("bedroom");
        room->setShape({HexCoord(2, 2, 1), HexCoord(2, 2, 2)});
        room->addToFloors(HexCoord(2, 2, 1));
        room->addToWalkways(HexCoord(2, 2, 2));
        room->addToFurnitureSpots(HexCoord(2, 2, 2));
        room->addDoor(HexCoord(2, 3, 1));
        room->addWindow(HexCoord(1, 2, 2));
        // A room's stock is written as the numeric item type id, while the stock tile of the city
        // below is written with the type's name. The expected text in the first test depends on
        // this difference.
        room->addStockedItem(helmet);
        city->addRoom(std::move(room));
        city->addInhabitant(500);
        city->setInhabitantRoom(500, 40);
        city->getStockManager()->addStockTile(helmet, HexCoord(3, 2, 1), true);
        world.getCityManager()->addCity(std::move(city));
        // Delivers the events that building has queued, so that a recorder started later in a test
        // does not pick them up.
        drain();
    }

    uint64_t helmet = 0;
    TemporaryFolder folder;
};

} // namespace

TEST_F(HexCityLoaderTest, ACityItsRoomAndItsPlotAreWrittenAndReadBack) {
    // A world without cities still saves successfully and leaves an empty file.
    EXPECT_EQ(save(world, "none.txt"), "");
    buildCity();
    HexCity* city = world.getCityManager()->getCity(30);
    // The plot's id is handed out at run time, so it is read back here and built into the expected
    // text instead of being fixed like 30 and 40.
    const uint64_t plotId = city->getAllPlots().begin()->first;
    const std::string helmetId = std::to_string(helmet);
    // Keyed by the id as text because the file lists its sections in text order. The plot's place
    // therefore depends on its digits: an id of 100 would come before "30", an id of 5 after "40".
    std::map<std::string, std::string> sections = {
        {"30", "30\n{\n    type: city\n    city_type_id: " + std::to_string(humanCityTypeId()) +
                   "\n    ground_tile_id: " + std::to_string(tileId("grass")) +
                   "\n    road_tile_id: " + std::to_string(tileId("dirt")) +
                   "\n    area: 2,2,1\n    area: 3,2,1\n    floor: 2,2,1\n    floor: 3,2,1\n    road: 3,2,1\n"
                   "    road_def: 3,2,1,3,-2,1,-1\n    plot: " + std::to_string(plotId) +
                   "\n    room: 40\n    inhabitant: 500,40\n    stock: 3,2,1,leather_helmet\n}\n"},
        {"40", "40\n{\n    type: room\n    room_type: bedroom\n    shape: 2,2,1\n    shape: 2,2,2\n    floor: 2,2,1\n"
               "    walkway: 2,2,2\n    furniture: 2,2,2\n    door: 2,3,1\n    window: 1,2,2\n    stock: " +
                   helmetId + "\n}\n"},
        {std::to_string(plotId), std::to_string(plotId) +
                                     "\n{\n    type: plot\n    plot_type: wheat_field\n    tile: 6,6,1\n    tile: 6,7,1\n}\n"}};
    std::string expected;
    for (const auto& [name, text] : sections) expected += text;
    const std::string text = save(world, "city.txt");
    EXPECT_EQ(text, expected);

    // Read into another world: the same city under its id, its room under
    // its id, its plot under a new one; the inhabitant's events come first.
    HexWorld other(16, true, "other_world", 0, nullptr);
    // Keeps what the initialization prints out of the test output. The capture has to be ended
    // before another one can start.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // Empties the queue of what the new world's initialization left there, so the recorder below
    // sees the events of the load alone.
    drain();
    flat_world::EventRecorder recorder(
        {HexEvent::CITY_ASSIGNED_EVENT, HexEvent::ROOM_ASSIGNED_EVENT, HexEvent::CITY_CREATED_EVENT});
    HexCityLoader(&other).loadCitiesFromDisk(folder.file("city.txt"));
    drain();
    EXPECT_EQ(recorder.takeTypes(), (std::vector<HexEvent::EventType>{HexEvent::CITY_ASSIGNED_EVENT,
                                                                      HexEvent::ROOM_ASSIGNED_EVENT,
                                                                      HexEvent::CITY_CREATED_EVENT}));
    HexCity* loaded = other.getCityManager()->getCity(30);
    // Stops the test here if the city is missing, since the comparisons below would otherwise run
    // against a placeholder.
    ASSERT_FALSE(loaded->isPlaceholder());
    EXPECT_EQ(loaded->getArea(), city->getArea());
    EXPECT_EQ(loaded->getFloors(), city->getFloors());
    EXPECT_EQ(loaded->getRoadTiles(), city->getRoadTiles());
    ASSERT_EQ(loaded->getRoads().size(), 1u);
    EXPECT_EQ(loaded->getRoads()[0].width, -1);
    EXPECT_EQ(loaded->getAllInhabitantsRooms(), (std::map<uint64_t, uint64_t>{{500, 40}}));
    EXPECT_EQ(loaded->getPosRoom(HexCoord(2, 2, 1)), 40u);
    // The static search must agree with the city's own lookup. Tile 2,2,1 is a floor of room 40,
    // while 3,2,1 is a floor of the city outside the room and gives 0.
    EXPECT_EQ(HexCityLoader::findPosRoom(*loaded, HexCoord(2, 2, 1)), 40u);
    EXPECT_EQ(HexCityLoader::findPosRoom(*loaded, HexCoord(3, 2, 1)), 0u);
    EXPECT_EQ(loaded->getRoom(40)->getWindows(), city->getRoom(40)->getWindows());
    EXPECT_EQ(loaded->getRoom(40)->getStockedItems(), (std::set<uint64_t>{helmet}));
    ASSERT_EQ(loaded->getAllPlots().size(), 1u);
    const uint64_t newPlot = loaded->getAllPlots().begin()->first;
    // The new id is wanted: a plot is made afresh on loading, so its tiles and type are compared
    // while its id must differ.
    EXPECT_NE(newPlot, plotId);
    EXPECT_EQ(loaded->getPlot(newPlot), city->getPlot(plotId));
    EXPECT_EQ(loaded->getPlotType(newPlot), "wheat_field");
    EXPECT_EQ(loaded->getStockManager()->getAllStockTiles(), city->getStockManager()->getAllStockTiles());
    EXPECT_EQ(other.getCityTileTracker()->getTileCity(HexCoord(3, 2, 1)), 30u) << "floors registered";

    // Saved again, only the plot's id differs.
    std::string again = save(other, "again.txt");
    // The plot's section is removed and added under its new id instead of being edited in place,
    // because the new id may sort to another position in the file.
    sections.erase(std::to_string(plotId));
    sections[std::to_string(newPlot)] =
        std::to_string(newPlot) + "\n{\n    type: plot\n    plot_type: wheat_field\n    tile: 6,6,1\n    tile: 6,7,1\n}\n";
    // The 6 is the length of "plot: ", so the replaced span covers the key and the digits of the
    // old id. For an id of 12 that is 6 + 2 = 8 characters.
    sections["30"].replace(sections["30"].find("plot: " + std::to_string(plotId)),
                           6 + std::to_string(plotId).size(), "plot: " + std::to_string(newPlot));
    expected.clear();
    for (const auto& [name, text] : sections) expected += text;
    EXPECT_EQ(again, expected);
}

TEST_F(HexCityLoaderTest, PlotsAreCopiedRoomsTakenOnceAndUnnamedOnesDropped) {
    // City 10 and city 11 both name plot 7, and city 11 does so before its type line, so the order
    // of lines within a section must not matter. Room 8 has no room_type, and room 9 is valid but
    // unclaimed.
    load("7\n{\n    type: plot\n    plot_type: a\n    plot_type: b\n    tile: 1,1,1\n}\n"
         "8\n{\n    type: room\n}\n"
         "9\n{\n    type: room\n    room_type: hall\n}\n"
         "10\n{\n    type: city\n    plot: 7\n    room: 8\n    stock: 1,1,1,no_such_item\n}\n"
         "11\n{\n    plot: 7\n    type: city\n}\n");
    ASSERT_EQ(cities().size(), 2u);
    const HexCity& first = *cities().at(10);
    const HexCity& second = *cities().at(11);
    ASSERT_EQ(first.getAllPlots().size(), 1u);
    ASSERT_EQ(second.getAllPlots().size(), 1u);
    // Two cities naming the same plot section each receive a plot of their own. Sharing one id
    // would tie the two cities to a single plot.
    EXPECT_NE(first.getAllPlots().begin()->first, second.getAllPlots().begin()->first);
    EXPECT_EQ(first.getPlotType(first.getAllPlots().begin()->first), "b") << "the later plot_type wins";
    EXPECT_EQ(first.getAllRooms().size(), 1u);
    EXPECT_EQ(first.getRoom(8)->getType(), "");
    EXPECT_TRUE(second.getAllRooms().empty()) << "room 9 is named by no city";
    EXPECT_EQ(first.getStockManager()->getAllStockTiles().count(0), 1u) << "an unknown item type is type 0";
    // Without a city_type_id line the type stays 0, and the load still accepts the city.
    EXPECT_EQ(first.getTypeId(), 0u);
}

TEST_F(HexCityLoaderTest, DamagedValuesStopTheLoadAndEarlierCitiesStay) {
    // A valid room section, appended to the cases where the room exists and the fault is that it
    // is claimed twice.
    const std::string room = "40\n{\n    type: room\n}\n";
    // Rooms 42 and 43 as ids have no section at all. The next faults are short lists: a stock
    // needs four parts, a road_def seven, an inhabitant two and a coord three. In the last case
    // the section name "farm" is not a number, so the message is the one std::stoull gives.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1\n{\n    type: city\n    room: 42\n}\n", "Error: invalid room id: 42."},
        {"1\n{\n    type: city\n    plot: 43\n}\n", "Error: invalid plot id: 43."},
        {"1\n{\n    type: city\n    room: 40\n    room: 40\n}\n" + room, "Error: room listed twice: 40."},
        {"1\n{\n    type: city\n    room: 40\n}\n2\n{\n    type: city\n    room: 40\n}\n" + room,
         "Error: room listed twice: 40."},
        {"1\n{\n    type: city\n    stock: 1,1,leather_helmet\n}\n", "Error: invalid stock: 1,1,leather_helmet."},
        {"1\n{\n    type: city\n    road_def: 1,1,1,2,2,2\n}\n", "Error: invalid road_def: 1,1,1,2,2,2."},
        {"1\n{\n    type: city\n    inhabitant: 500\n}\n", "Error: invalid inhabitant: 500."},
        {"1\n{\n    type: city\n    floor: 1,1\n}\n", "Error: invalid coord: 1,1."},
        {"1\n{\n    type: city\n}\nfarm\n{\n    type: plot\n}\n", "stoull"},
    };
    // The cases share one world and nothing is cleared between them, so the count after the loop
    // speaks for all of them together.
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(errorText([&] { load(text); }), error) << text;
    }
    // The first city of the fourth case was added before the second failed.
    EXPECT_EQ(cities().size(), 1u);
    // Together with the count this shows that city 2, which asked for the room already taken by
    // city 1, was not added.
    EXPECT_EQ(cities().count(1), 1u);
}
