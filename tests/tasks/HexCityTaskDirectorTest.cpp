// The city task library reads the task sets from the city task files, and
// the city task director gives every city a pool filled from its type's set.
#include "cities/CityWorldFixture.h"

#include "HexStringLibrary.h"
#include "TemporaryFolder.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCityTaskLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/city_tasks/HuntCreatures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

uint64_t setId(const std::string& name) { return HexStringLibrary::getInstance()->addString(name); }

// The entry names of a stored set.
std::vector<std::string> entryNames(const HexCityTaskLibrary& library, const std::string& name) {
    std::vector<std::string> names;
    if (const HexCityTaskLibrary::TaskSet* set = library.getTaskSet(setId(name))) {
        for (const auto& [entry, pairs] : *set) names.push_back(entry);
    }
    return names;
}

TEST(HexCityTaskLibraryTest, EachFileIsOneSetNamedByItsFirstTwoPartEntryName) {
    TemporaryFolder folder;
    folder.write("a.txt", "x: LIB_SET_A\n{\n}\nold_task\n{\n type: StockList\n}\n");
    folder.write("b.txt", "no_colon\n{\n}\nthree: parts: here\n{\n}\n");
    folder.write("c.txt", "b: LIB_SET_FIRST\n{\n}\nc: LIB_SET_SECOND\n{\n}\n");
    folder.write("d.txt", "  y   :   LIB_SET_A  \n{\n}\nnew_task\n{\n type: StockList\n}\n");
    folder.write("e.txt", "z: lib_set_a\n{\n}\n");

    HexCityTaskLibrary library;
    testing::internal::CaptureStdout();
    library.loadCityTasks(folder.path().string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading city type LIB_SET_A\nLoading city type LIB_SET_FIRST\nLoading city type LIB_SET_A\n"
              "Loading city type lib_set_a\n");

    EXPECT_EQ(library.getAllTaskSets().size(), 3u) << "b.txt names no set";
    EXPECT_EQ(entryNames(library, "LIB_SET_A"), (std::vector<std::string>{"new_task", "y   :   LIB_SET_A"}))
        << "the later file replaces the earlier one as a whole";
    EXPECT_EQ(entryNames(library, "LIB_SET_FIRST"), (std::vector<std::string>{"b: LIB_SET_FIRST", "c: LIB_SET_SECOND"}));
    EXPECT_EQ(library.getTaskSet(setId("LIB_SET_SECOND")), nullptr);
    EXPECT_NE(library.getTaskSet(setId("lib_set_a")), nullptr) << "names match with their case";

    // Only the first initialize loads (this one from a folder beside a program that has none).
    HexCityTaskLibrary fresh;
    std::string program = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[] = {program.data()};
    EXPECT_THROW(fresh.initialize(1, argv), std::filesystem::filesystem_error);
    std::filesystem::create_directories(folder.path() / "data" / "city_tasks");
    folder.write("data/city_tasks/g.txt", "x: LIB_SET_G\n{\n}\n");
    testing::internal::CaptureStdout();
    fresh.initialize(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fresh.getAllTaskSets().empty());
}

// The shipped sets in the process-wide library, once.
void loadShippedCityTasks() {
    static const bool loaded = [] {
        testing::internal::CaptureStdout();
        HexCityTaskLibrary::getInstance()->loadCityTasks(std::string(QUILLMARSH_SOURCE_DIR) + "/data/city_tasks");
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}

class HexCityTaskDirectorTest : public CityWorldTest {
protected:
    void SetUp() override {
        loadShippedCityLibrary();
        loadShippedCityTasks();
        CityWorldTest::SetUp();
        director = world.getCityTaskDirector();
        ASSERT_NE(director, nullptr);
    }
    // A city of the type, handed to the world; its creation is announced.
    HexCity* typedCity(uint64_t id, uint64_t typeId, const HexCoord& floor) {
        auto made = std::make_unique<HexCity>(&world, id);
        made->setTypeId(typeId);
        made->addToFloors(floor);
        HexCity* raw = made.get();
        world.getCityManager()->addCity(std::move(made));
        drain();
        return raw;
    }
    HexCityTaskDirector* director = nullptr;
};

TEST_F(HexCityTaskDirectorTest, CitiesGetPoolsFromInitializeOnAndNotBefore) {
    const uint64_t human = HexCityLibrary::getInstance()->getCityTypeId("human_city");
    const uint64_t orcs = HexCityLibrary::getInstance()->getCityTypeId("orc_village");
    ASSERT_NE(human, 0u);
    ASSERT_NE(orcs, 0u);
    typedCity(7001, human, {3, 3, 1});
    HexCityTaskManager* placeholder = director->getCityTaskManager(7001);
    EXPECT_EQ(placeholder->getCityId(), 0u) << "a city created before initialize has no pool yet";
    EXPECT_EQ(director->getCityTaskManager(123456), placeholder);

    testing::internal::CaptureStdout();
    director->initialize();
    typedCity(7002, orcs, {9, 9, 1});
    typedCity(7003, 0, {12, 12, 1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the shipped sets load without a fault";

    HexCityTaskManager* humans = director->getCityTaskManager(7001);
    HexCityTaskManager* orcPool = director->getCityTaskManager(7002);
    HexCityTaskManager* untyped = director->getCityTaskManager(7003);
    EXPECT_EQ(humans->getCityId(), 7001u);
    EXPECT_EQ(orcPool->getCityId(), 7002u);
    EXPECT_FALSE(humans->getTaskCreators().empty());
    EXPECT_FALSE(orcPool->getTaskCreators().empty());
    EXPECT_EQ(untyped->getTaskCreators().size(), humans->getTaskCreators().size())
        << "a city without a type works as a human city";
    EXPECT_NE(humans->getTaskCreators().size(), orcPool->getTaskCreators().size());
}

TEST_F(HexCityTaskDirectorTest, ACityInitializedAgainGetsNewCreators) {
    const uint64_t human = HexCityLibrary::getInstance()->getCityTypeId("human_city");
    typedCity(7001, human, {3, 3, 1});
    testing::internal::CaptureStdout();
    director->initialize();
    testing::internal::GetCapturedStdout();
    std::set<uint64_t> firstIds;
    for (const auto& [id, creator] : director->getCityTaskManager(7001)->getTaskCreators()) firstIds.insert(id);

    director->initializeCity(7001);
    std::set<uint64_t> secondIds;
    for (const auto& [id, creator] : director->getCityTaskManager(7001)->getTaskCreators()) secondIds.insert(id);
    EXPECT_EQ(secondIds.size(), firstIds.size());
    EXPECT_LT(*firstIds.rbegin(), *secondIds.begin()) << "every creator is built anew";
    EXPECT_EQ(director->getAllCityTaskManagers().size(), 1u);
}

TEST_F(HexCityTaskDirectorTest, TheFirstCrawlOfAStartingWorldReachesTheCitysCreators) {
    // Cities the world holds when it starts (loaded ones), each with an
    // alpaca beside its floor that its hunters look for. With several cities
    // a crawler started before its city's creators exist has long finished
    // its first slice when they subscribe.
    const uint64_t human = HexCityLibrary::getInstance()->getCityTypeId("human_city");
    const auto alpacaType = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId("alpaca"));
    ASSERT_NE(alpacaType, 0);
    const std::vector<HexCoord> floors = {{3, 3, 1}, {3, 12, 1}, {12, 3, 1}, {12, 12, 1}};
    for (std::size_t i = 0; i < floors.size(); ++i) {
        typedCity(7010 + i, human, floors[i]);
        HexCreature* alpaca = addCreature(7020 + i, floors[i] + HexCoord(1, 0, 0));
        for (auto kind : {HexCreature::BASE_PROPERTIES, HexCreature::EFFECTIVE_PROPERTIES}) {
            alpaca->setProperty(HexCreature::TYPE, alpacaType, kind);
        }
    }
    drain();

    testing::internal::CaptureStdout();
    world.initializeWithEvents();
    testing::internal::GetCapturedStdout();
    // A crawler's first slice runs on its own thread as soon as it starts and
    // then waits for a tick; the first tick hands out what it found.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runTick(now() + 1);

    for (std::size_t i = 0; i < floors.size(); ++i) {
        const HuntCreatures* hunters = nullptr;
        for (const auto& [id, creator] : director->getCityTaskManager(7010 + i)->getTaskCreators()) {
            if (const auto* hunt = dynamic_cast<const HuntCreatures*>(creator.get())) hunters = hunt;
        }
        ASSERT_NE(hunters, nullptr) << i;
        EXPECT_TRUE(hunters->getCandidates().isKnownOrHeld(7020 + i))
            << "the first crawl's alpaca reached no hunter of city " << i;
    }
}

TEST_F(HexCityTaskDirectorTest, ASetTheLibraryDoesNotHoldLeavesThePoolEmpty) {
    // A type id the shipped library does not know reads an empty definition,
    // whose task set has no name.
    typedCity(7004, 999, {3, 3, 1});
    testing::internal::CaptureStdout();
    director->initialize();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(director->getCityTaskManager(7004)->getCityId(), 7004u);
    EXPECT_TRUE(director->getCityTaskManager(7004)->getTaskCreators().empty());
}

} // namespace
