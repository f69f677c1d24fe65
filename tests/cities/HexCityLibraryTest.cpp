/*
 * Checks how city definitions are read from text files, how they get their ids and what becomes of
 * bad entries. SetUp loads the libraries whose names the city files use; a test then writes small
 * files into a temporary folder, or points at the shipped data, and loads them into its own
 * library. A bad entry does not stop the loading: it is left out and a line is printed, so the
 * tests compare the printed text as well as the definitions. Unknown names give id 0, and unknown
 * ids give an empty definition, which lets a test show that a failed city cannot be reached.
 */
#include "ShippedCityDefinitions.h"
#include "SkippedEntryLines.h"
#include "TemporaryFolder.h"
#include "cities/HexCityLibrary.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These helpers ask the shared libraries at the moment of the call, so they give useful ids only
// after SetUp has run.
uint64_t item(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }
uint64_t job(const std::string& name) { return HexJobLibrary::getInstance()->getJobId(name); }

class HexCityLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { loadShippedCityDependencies(); }

    // Loads the folder into the test's own library; returns what it printed.
    std::string load() {
        // The capture surrounds only the loading, so an empty result means that no entry was
        // reported.
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }

    TemporaryFolder folder;
    // A separate object for each test, so ids start again at 1 and no definitions carry over.
    HexCityLibrary library;
};

TEST_F(HexCityLibraryTest, ShippedCitiesLoadCleanlyWithTheirRoomsAndCitizens) {
    testing::internal::CaptureStdout();
    library.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/cities");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const uint64_t human = library.getCityTypeId("human_city");
    ASSERT_NE(human, 0u);
    ASSERT_NE(library.getCityTypeId("orc_village"), 0u);
    EXPECT_EQ(library.getCityDef(human).tasksType, "HUMAN_CITY");
    for (const char* room : {"house", "tavern", "workshop", "magic_tower", "barracks", "storehouse"}) {
        // An unknown room comes back as a definition with an empty name, so comparing the name
        // proves that the room was found.
        EXPECT_EQ(library.getRoomDef(human, room).name, room);
    }
    const HexCityLibrary::RoomDef& house = library.getRoomDef(human, "house");
    ASSERT_EQ(house.citizens.size(), 1u);
    EXPECT_EQ(house.citizens[0].creatureType, HexCreatureLibrary::getInstance()->getCreatureId("villager"));
    EXPECT_EQ(house.citizens[0].furnitureType, item("wooden_bed_top"));
    EXPECT_EQ(house.jobs, (std::vector<uint64_t>{job("farmer"), job("hauler")}));
    EXPECT_NE(house.nameList, 0u);
    EXPECT_NE(house.floorTiles, 0u);
    EXPECT_NE(house.spawnItems, 0u);
    EXPECT_TRUE(house.allFurniture.contains(item("wooden_bed_bot")));
    // A citizen's unknown creature or furniture name is stored as 0 without a message. The empty
    // output above would not reveal a misspelt name in the shipped files, so the ids are checked
    // here.
    for (const auto& [typeId, city] : library.getAllCities()) {
        for (const HexCityLibrary::RoomDef& room : city.rooms) {
            for (const HexCityLibrary::CitizenDef& citizen : room.citizens) {
                EXPECT_NE(citizen.creatureType, 0u) << room.name;
                EXPECT_NE(citizen.furnitureType, 0u) << room.name;
            }
        }
    }
}

TEST_F(HexCityLibraryTest, EveryShippedHumanCitizenBringsABagAndTheTavernTheFirstSeed) {
    // A villager has no pocket: without a bag in one hand, what it picks up
    // finds no place once its tool fills the other. Sowing needs seed in stock.
    testing::internal::CaptureStdout();
    library.loadFolder(std::string(QUILLMARSH_SOURCE_DIR) + "/data/cities");
    // Ends the capture and drops the text, since this test looks only at the loaded content.
    testing::internal::GetCapturedStdout();
    const uint64_t human = library.getCityTypeId("human_city");
    const HexItemListLibrary* lists = HexItemListLibrary::getInstance();
    for (const HexCityLibrary::RoomDef& room : library.getCityDef(human).rooms) {
        // A room without citizens has nobody who needs a bag, so its spawn list is not checked.
        if (room.citizens.empty()) continue;
        EXPECT_TRUE(lists->getItemList(room.spawnItems).contains(item("leather_bag"))) << room.name;
    }
    EXPECT_TRUE(lists->getItemList(library.getRoomDef(human, "tavern").spawnItems).contains(item("wheat_seed")));
}

TEST_F(HexCityLibraryTest, TypeIdsFollowPathThenByteOrderOfNames) {
    // The file that sorts last is written first, to show that the order of writing does not
    // matter. Within a.txt, Upper comes second but gets id 1, because capital letters have lower
    // byte values than small ones. The city second follows with 3, since b.txt comes after a.txt.
    folder.write("b.txt", "second\n{\n    TYPE: CITY\n}\n");
    folder.write("a.txt", "lower\n{\n    TYPE: CITY\n}\nUpper\n{\n    TYPE: CITY\n}\n");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(library.getCityTypeId("Upper"), 1u);
    EXPECT_EQ(library.getCityTypeId("lower"), 2u);
    EXPECT_EQ(library.getCityTypeId("second"), 3u);
    EXPECT_EQ(library.getCityTypeId("upper"), 0u) << "names compare with case";
    EXPECT_EQ(library.getCityName(2), "lower");
    EXPECT_EQ(library.getCityName(9), "invalid");
}

TEST_F(HexCityLibraryTest, EveryBadEntryIsReportedInOrderAndLeftOut) {
    // One file with a failed room, a room forbidding its own furniture, a
    // city using each, a bad city value, an unused room, a section of no
    // kind and a good city.
    folder.write("a.txt", "first\n{\n    TYPE: CITY\n}\n");
    // CITIZEN takes five values and bad_citizen gives four. The room greedy both requires and
    // forbids the workbench. The cities city_a and city_b have no fault of their own and fail
    // because the room they name has failed.
    folder.write("b.txt",
                 "bad_citizen\n{\n    TYPE: ROOM\n    CITIZEN: human, 1, workbench, 0\n}\n"
                 "greedy\n{\n    TYPE: ROOM\n    REQUIRED_FURNITURE: workbench\n    FORBIDDEN_FURNITURE: workbench\n}\n"
                 "good_room\n{\n    TYPE: ROOM\n    STOCK: ANY\n}\n"
                 "lonely\n{\n    TYPE: ROOM\n    JOB: no_such_job\n}\n"
                 "first\n{\n    TYPE: ROOM\n    STOCK: apple\n}\n"
                 "city_a\n{\n    TYPE: CITY\n    ROOM: bad_citizen\n}\n"
                 "city_b\n{\n    TYPE: CITY\n    ROOM: greedy\n}\n"
                 "city_c\n{\n    TYPE: CITY\n    USES_ROPES: yes\n}\n"
                 "city_d\n{\n    TYPE: CITY\n    ROOM: good_room\n    ROOM: first\n    COLOUR: red\n}\n"
                 "city_e\n{\n    TYPE: CITY\n    FLOOR_TILES: no_such_list\n}\n"
                 "city_f\n{\n    TYPE: CITY\n    CRAWL_LIMIT: many\n}\n"
                 "city_g\n{\n    TYPE: CITY\n    ROOM: good_room\n    ROOM: first\n}\n"
                 "notes\n{\n    TYPE: NOTE\n}\n");
    // One line per bad entry, the library's message first: the room that
    // failed is not reported again as unused.
    auto room = [](const std::string& entry, const std::string& reason) {
        // The reason carries its own "Error." because the message of the inner failure is placed
        // whole behind that of the entry.
        return skippedLine("HexCityLibrary", "b.txt", entry, "Error. Failed to parse room " + entry + ". " + reason);
    };
    auto city = [](const std::string& entry, const std::string& reason) {
        return skippedLine("HexCityLibrary", "b.txt", entry, "Error. Failed to parse city " + entry + ". " + reason);
    };
    // Failed rooms come first, then the cities, and the duplicate last, although the section first
    // stands before the cities in the file. The section notes has a TYPE that is neither ROOM nor
    // CITY and is passed over without a line.
    EXPECT_EQ(withFileNamesOnly(load()),
              room("bad_citizen", "Error. Wrong number of parameters for CITIZEN.") +
                  room("greedy", "Error. Room greedy forbids its own furniture.") +
                  room("lonely", "Error. Invalid job name no_such_job.") +
                  city("city_a", "Error. Unknown room bad_citizen.") + city("city_b", "Error. Unknown room greedy.") +
                  city("city_c", notANumber("stoi")) + city("city_d", "Error. Unknown property COLOUR.") +
                  city("city_e", "Error. Invalid tile_list_id no_such_list.") + city("city_f", notANumber("stoul")) +
                  skippedLine("HexCityLibrary", "b.txt", "first", "Error. Duplicate city name first."));

    // The failed cities' names resolve to no city.
    EXPECT_EQ(library.getAllCities().size(), 2u);
    EXPECT_EQ(library.getCityTypeId("city_a"), 0u);
    EXPECT_EQ(library.getCityTypeId("city_f"), 0u);
    // Only cities that load take an id: first from a.txt has 1, the six failed cities take none,
    // and city_g gets 2.
    EXPECT_EQ(library.getCityTypeId("city_g"), 2u);
    EXPECT_EQ(library.getCityTypeId("notes"), 0u);
    // A room of the same name as an earlier city still serves its own file.
    const HexCityLibrary::RoomDef& reused = library.getRoomDef(2, "first");
    EXPECT_EQ(reused.stock, std::vector<uint64_t>{item("apple")});
}

// Founding a city by a failed definition's name must not get the next city's
// definition; the name stays taken, so a second section of it is a duplicate.
TEST_F(HexCityLibraryTest, AFailedCitysNameResolvesToNothingAndStaysTaken) {
    folder.write("a.txt", "a1\n{\n    TYPE: CITY\n}\na2\n{\n    TYPE: CITY\n    STOCK_IN_CONTAINERS: x\n}\n"
                          "a3\n{\n    TYPE: CITY\n    TASKS_TYPE: THIRD\n}\n");
    folder.write("b.txt", "a2\n{\n    TYPE: CITY\n    TASKS_TYPE: LATE\n}\n");
    EXPECT_EQ(withFileNamesOnly(load()),
              skippedLine("HexCityLibrary", "a.txt", "a2", "Error. Failed to parse city a2. " + notANumber("stoi")) +
                  skippedLine("HexCityLibrary", "b.txt", "a2", "Error. Duplicate city name a2."));
    EXPECT_EQ(library.getCityTypeId("a1"), 1u);
    EXPECT_EQ(library.getCityTypeId("a2"), 0u);
    // The failed a2 leaves no gap, so a3 has the id that a2 would have had. That is why the name
    // a2 must give 0 and not 2.
    EXPECT_EQ(library.getCityTypeId("a3"), 2u);
    // An empty value shows that a2 reaches neither THIRD from the next city nor LATE from its own
    // second section.
    EXPECT_EQ(library.getCityDef(library.getCityTypeId("a2")).tasksType, "");
    EXPECT_EQ(library.getCityName(2), "a3");
    EXPECT_EQ(library.getAllCities().size(), 2u);
}

TEST_F(HexCityLibraryTest, ARoomOfAnotherFileIsUnknown) {
    // The same room name is used from both files. The city in a.txt finds it, while the one in
    // b.txt does not, even though a.txt is read first.
    folder.write("a.txt", "shared\n{\n    TYPE: ROOM\n}\nowner\n{\n    TYPE: CITY\n    ROOM: shared\n}\n");
    folder.write("b.txt", "borrower\n{\n    TYPE: CITY\n    ROOM: shared\n}\n");
    EXPECT_EQ(withFileNamesOnly(load()), skippedLine("HexCityLibrary", "b.txt", "borrower",
                                                     "Error. Failed to parse city borrower. Error. Unknown room shared."));
    EXPECT_NE(library.getCityTypeId("owner"), 0u);
    // The id of borrower is 0, so these are the rooms of the empty definition.
    EXPECT_TRUE(library.getCityDef(library.getCityTypeId("borrower")).rooms.empty());
}

TEST_F(HexCityLibraryTest, ValuesAreReadAsTheKeysSay) {
    folder.write("a.txt",
                 "hall\n{\n    TYPE: ROOM\n    REQUIRED_FURNITURE: workbench\n    OPTIONAL_FURNITURE: furnace\n"
                 "    OPTIONAL_FURNITURE: furnace\n    FORBIDDEN_FURNITURE: cauldron\n    STOCK: ANY\n"
                 "    STOCK: no_such_item\n    STOCK: apple\n    STOCK_LIST: no_such_list\n    STOCK_LIST: carnivore_food\n"
                 "    FLOOR_TILES: no_such_tiles\n    SPAWN_ITEMS: no_such_items\n"
                 "    CITIZEN: human, 2, workbench, 10, 5,\n    CITIZEN: nobody, 1, nothing, -3, 7\n"
                 "    JOB: cook\n    JOB: cook\n}\n"
                 "town\n{\n    TYPE: CITY\n    ROOM: hall\n    ROOM: hall\n    USES_ROPES: 2\n    CRAWL_LIMIT: 250 tiles\n"
                 "    STOCK_IN_CONTAINERS: 0\n    TASKS_TYPE: first\n    TASKS_TYPE: TOWN\n    FLOOR_TILES: floors\n}\n"
                 "plain\n{\n    TYPE: CITY\n    USES_ROPES: 0\n    CRAWL_LIMIT: -1\n}\n");
    // Unknown names for a room's stock, lists, floor tiles, spawn items and citizens pass without
    // a message. An unknown job, or unknown floor tiles of a city, would make the entry fail
    // instead.
    EXPECT_EQ(load(), "");
    const HexCityLibrary::CityDef& town = library.getCityDef(library.getCityTypeId("town"));
    // The value is 2, so any number other than 0 has to count as yes, not just 1.
    EXPECT_TRUE(town.usesRopes);
    EXPECT_FALSE(town.stockInContainers);
    // Reading stops at the first character that is no digit, so "250 tiles" gives 250. A value
    // that starts with no number, like "many", fails the city.
    EXPECT_EQ(town.crawlLimit, 250u);
    // A repeated single value keeps the last one, here TOWN over first, while a repeated ROOM adds
    // another room.
    EXPECT_EQ(town.tasksType, "TOWN");
    EXPECT_EQ(town.floorTiles, HexTileListLibrary::getInstance()->getTileListId("floors"));
    ASSERT_EQ(town.rooms.size(), 2u);

    const HexCityLibrary::CityDef& plain = library.getCityDef(library.getCityTypeId("plain"));
    EXPECT_FALSE(plain.usesRopes);
    EXPECT_EQ(plain.crawlLimit, 4294967295u) << "a minus sign wraps";

    const HexCityLibrary::RoomDef& hall = library.getRoomDef(library.getCityTypeId("town"), "hall");
    // Compares addresses, not contents: the two halls are equal, so only this shows which of them
    // the lookup returns.
    EXPECT_EQ(&hall, &town.rooms[0]) << "the first copy";
    // Required and optional furniture end up in one set, so the furnace listed twice appears once.
    EXPECT_EQ(hall.allFurniture, (std::set<uint64_t>{item("workbench"), item("furnace")}));
    EXPECT_EQ(hall.forbiddenFurniture, std::set<uint64_t>{item("cauldron")});
    // Stock keeps the order of the file. ANY and no_such_item each add a 0, then comes the apple;
    // no_such_list adds nothing, and carnivore_food adds its items one by one.
    std::vector<uint64_t> stock = {0, 0, item("apple")};
    for (uint64_t meat : HexItemListLibrary::getInstance()->getItemList(
             HexItemListLibrary::getInstance()->getItemListId("carnivore_food"))) {
        stock.push_back(meat);
    }
    EXPECT_EQ(hall.stock, stock);
    EXPECT_EQ(hall.floorTiles, 0u);
    EXPECT_EQ(hall.spawnItems, 0u);
    // The comma after the 5 in the first line does not count as a sixth value, and the unknown
    // names in the second do not drop that citizen.
    ASSERT_EQ(hall.citizens.size(), 2u);
    EXPECT_EQ(hall.citizens[0].count, 2);
    EXPECT_EQ(hall.citizens[0].minExperience, 10);
    EXPECT_EQ(hall.citizens[0].maxExperience, 5) << "bounds are not checked";
    EXPECT_EQ(hall.citizens[1].creatureType, 0u);
    EXPECT_EQ(hall.citizens[1].furnitureType, 0u);
    // Jobs are a list, not a set, so naming cook twice keeps both entries.
    EXPECT_EQ(hall.jobs, (std::vector<uint64_t>{job("cook"), job("cook")}));
}

TEST_F(HexCityLibraryTest, LookUpsOfUnknownIdsAndNamesGiveTheEmptyDefinitions) {
    folder.write("a.txt", "hall\n{\n    TYPE: ROOM\n}\ntown\n{\n    TYPE: CITY\n    ROOM: hall\n}\n");
    EXPECT_EQ(load(), "");
    // One city is loaded, with id 1. The ids tried are the one below it, the one just past it and
    // one far away.
    for (uint64_t unknown : {0ull, 2ull, 77ull}) {
        const HexCityLibrary::CityDef& none = library.getCityDef(unknown);
        EXPECT_EQ(none.crawlLimit, 0u);
        EXPECT_TRUE(none.rooms.empty());
        EXPECT_EQ(library.getRoomDef(unknown, "hall").name, "");
    }
    // Equal addresses show that the lookup refers to the stored definition and does not build a
    // new one for each call.
    EXPECT_EQ(&library.getCityDef(1), &library.getCityDef(1));
    // A city that gives no CRAWL_LIMIT gets the default, whereas the empty definition has 0.
    EXPECT_EQ(library.getCityDef(1).crawlLimit, HexCityLibrary::DEFAULT_CRAWL_LIMIT);
    EXPECT_EQ(library.getRoomDef(1, "Hall").name, "");
}

TEST_F(HexCityLibraryTest, AnEmptyFolderGivesAnEmptyLibraryAndASecondInitializeDoesNothing) {
    EXPECT_EQ(load(), "");
    EXPECT_TRUE(library.getAllCities().empty());

    HexCityLibrary missing;
    // The program's path lies in a folder that was never created, so the first initialize finds no
    // data to load and throws.
    std::string program = folder.file("nowhere/bin/quillmarsh");
    char* argv[] = {program.data()};
    EXPECT_THROW(missing.initialize(1, argv), std::exception);
    // The first call counts as done even though it threw, so this one returns without trying
    // again.
    EXPECT_NO_THROW(missing.initialize(1, argv));
}

} // namespace
