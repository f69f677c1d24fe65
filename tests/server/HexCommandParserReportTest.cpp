// The console's read-only reports on a flat server world: "pos", "info",
// "pop" / "population", "stocks" and "tasks", with cities, creature types and
// tasks of its own.
#include "server/HexCommandParser.h"

#include "FlatWorldFixture.h"
#include "HexStringLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexPopulationManager.h"
#include "creatures/ShippedCreatureTypes.h"
#include "items/ItemWorldFixture.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace flat_world;

namespace {

// A task with a fixed place (or none) and description.
class PlainTask : public HexTask {
public:
    // In the initialisers the bracketed pos and description are the parameters, so the move
    // empties the argument and not the member. USE_TILE and "DIG" are fixed here and come back as
    // the first two words of a printed task line.
    PlainTask(HexWorld* world, std::optional<HexCoord> pos, std::string description)
        : HexTask(USE_TILE, HexStringLibrary::getInstance()->addString("DIG"), 0, world), pos(pos),
          description(std::move(description)) {}
    // An empty position makes the report print "N/A" in place of a cell.
    std::optional<HexCoord> getTaskPos() const override { return pos; }
    std::string getDescription() const override { return description; }

private:
    std::optional<HexCoord> pos;
    std::string description;
};

// Reports are read back as the text they print. Cities and tasks made by the helpers belong to the
// world's managers, and tests refer to them by borrowed pointer or by id.
class HexCommandParserReportTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCreatureTypes();
        item_world::ItemWorldTest::SetUp();
        // The input stream is empty, so the reader queues nothing and the lines a test passes to
        // processCommand are the ones that run.
        parser = std::make_unique<HexCommandParser>(&world, nullptr, std::make_shared<std::istringstream>(""));
    }
    void TearDown() override {
        // The parser was given the world's address, so it goes before the base fixture takes its
        // part down.
        parser.reset();
        item_world::ItemWorldTest::TearDown();
    }
    // Draining inside the capture makes output from event handlers part of the result. GoogleTest
    // allows one stdout capture at a time, so this must not be called while a test holds its own.
    std::string run(const std::string& line) {
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        drain();
        return testing::internal::GetCapturedStdout();
    }
    // A city whose centre is its smallest road tile.
    HexCity* addCity(const HexCoord& center) {
        auto city = std::make_unique<HexCity>(&world);
        // The second tile is one step along q: for a centre of (3,-2,1) it is (4,-2,1), which
        // leaves the given cell the smaller.
        city->setRoadTiles({center, HexCoord(center.q + 1, center.r, center.z)});
        // The plain pointer is taken before the move, as the unique_ptr is empty afterwards. The
        // manager owns the city from then on, and callers must not delete it.
        HexCity* raw = city.get();
        world.getCityManager()->addCity(std::move(city));
        drain();
        return raw;
    }
    uint64_t addTask(std::optional<HexCoord> pos, const std::string& description) {
        return world.getTaskManager()->addTask(std::make_unique<PlainTask>(&world, pos, description));
    }
    // Takes the ids of tasks already handed to the task manager, so inner tasks are made before
    // the tasks that hold them.
    uint64_t addMultiTask(const std::vector<uint64_t>& subtasks) {
        auto multi = std::make_unique<HexMultiTask>(HexStringLibrary::getInstance()->addString("DIG"), 0, &world, true);
        for (uint64_t subtask : subtasks) multi->addTask(subtask);
        return world.getTaskManager()->addTask(std::move(multi));
    }

    std::unique_ptr<HexCommandParser> parser;
};

} // namespace

TEST_F(HexCommandParserReportTest, PositionOfTheControlledCreature) {
    EXPECT_EQ(run("pos"), "pos: no creature is controlled\n") << "refused like the other commands that need one";
    addCreature(3001, HexCoord(5, 7, 1));
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 3001));
    // What dispatching the control event prints is captured and dropped, which keeps it out of the
    // output.
    testing::internal::CaptureStdout();
    drain();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run("pos"), "pos = (5,7,1)\n");
    EXPECT_EQ(run("pos extra"), "pos = (5,7,1)\n");
}

TEST_F(HexCommandParserReportTest, AWorldWithoutCitiesReportsOnlyItsCounts) {
    addCreature(3001, HexCoord(5, 7, 1));
    addCreature(3002, HexCoord(6, 7, 1));
    // Words after the command are ignored.
    EXPECT_EQ(run("info whatever"), "num_creatures = 2\nnum_brains = 0\n");
    EXPECT_EQ(run("stocks"), "");
    EXPECT_EQ(run("tasks"), "");
    // Creatures of a type without a definition count under the library's name for it.
    EXPECT_EQ(run("pop"), "invalid: 2\n\n");
}

TEST_F(HexCommandParserReportTest, PopulationByTypeNameInByteOrder) {
    HexCreatureLibrary* library = HexCreatureLibrary::getInstance();
    HexPopulationManager* population = world.getPopulationManager();
    // The human is made first and yet is reported second, so the order comes from the names and
    // not from creation or count.
    for (const char* type : {"human", "goblin", "goblin"}) {
        world.createCreature(library->getCreatureId(type), HexCoord(4, 4, 1));
    }
    testing::internal::CaptureStdout();
    drain();
    testing::internal::GetCapturedStdout();
    // The manager's own count is checked first, so a failure here points at the counting and not
    // at the printing.
    ASSERT_EQ(population->getAllPopulations().at(library->getCreatureId("goblin")), 2u);
    const std::string report = run("pop");
    EXPECT_EQ(report, "goblin: 2\nhuman: 1\n\n");
    EXPECT_EQ(run("population"), report);
}

TEST_F(HexCommandParserReportTest, StockLinesSortByteWiseUnderEachCity) {
    HexCity* city = addCity(HexCoord(3, -2, 1));
    const uint64_t bag = item_world::itemType("leather_bag");
    const uint64_t manual = item_world::itemType("adventuring_manual");
    // The city has no stock yet: its heading, its centre and an empty line.
    EXPECT_EQ(run("stocks"), "City " + std::to_string(city->getId()) + ":\npos: (3,-2,1)\n\n");

    // The report reads the city's own stock table.
    city->getStockManager()->addStockTile(bag, HexCoord(3, -2, 1), false);
    // A stock tile without goods is enough to give the type a line, with a count of 0.
    EXPECT_EQ(run("stocks"), "City " + std::to_string(city->getId()) + ":\npos: (3,-2,1)\nleather_bag: 0\n\n");

    testing::internal::CaptureStdout();
    // The bag is listed before the manual, but the lines come out by name. Negative counts print
    // as they are, and 999999 has no definition, so it sorts among the others under "invalid".
    HexCommandParser::printCityStocks(*city, {{bag, 4}, {manual, -3}, {999999, 1}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "City " + std::to_string(city->getId()) +
                  ":\npos: (3,-2,1)\nadventuring_manual: -3\ninvalid: 1\nleather_bag: 4\n\n");
}

TEST_F(HexCommandParserReportTest, TasksOfACityWithMultiTasksIndentedOnce) {
    HexCity* city = addCity(HexCoord(2, 2, 1));
    const uint64_t plain = addTask(HexCoord(4, 5, 1), "Dig here");
    const uint64_t loose = addTask(std::nullopt, "Dig anywhere");
    // This nests two levels deep: outer holds plain and inner, and inner holds "Inner dig". The
    // report still indents the deepest task by a single tab, the same as inner itself. A multi
    // task shows the place of its first subtask, so outer prints (4,5,1) and inner (1,1,1).
    const uint64_t inner = addMultiTask({addTask(HexCoord(1, 1, 1), "Inner dig")});
    const uint64_t outer = addMultiTask({plain, inner});
    const std::string id = std::to_string(city->getId());
    // The tasks are in the world's task manager but not in the city's pool, so the city counts 0.
    EXPECT_EQ(run("info"), "num_creatures = 0\nnum_brains = 0\nCity " + id + " num_tasks = 0\n");
    EXPECT_EQ(run("tasks"), "City " + id + ":\npos: (2,2,1)\nNumber of available tasks: 0\n\n");

    // A separate pool under the same city id is handed to printCityTasks, which lists what it is
    // given. The count of 2 covers outer and loose, not the subtasks.
    HexCityTaskManager pool(&world, city->getId());
    pool.addTask(outer);
    pool.addTask(loose);
    drain();
    testing::internal::CaptureStdout();
    parser->printCityTasks(*city, pool);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "City " + id +
                                                          ":\npos: (2,2,1)\nNumber of available tasks: 2\n"
                                                          "(4,5,1): MULTI_TASK, DIG, HexMultiTask\n"
                                                          "\t(4,5,1): USE_TILE, DIG, Dig here\n"
                                                          "\t(1,1,1): MULTI_TASK, DIG, HexMultiTask\n"
                                                          "\t(1,1,1): USE_TILE, DIG, Inner dig\n"
                                                          "N/A: USE_TILE, DIG, Dig anywhere\n"
                                                          "\n");

    // An id that no task has still prints a full line, made of default values.
    testing::internal::CaptureStdout();
    parser->printTask(987654321);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "N/A: NO_TASK, UNKNOWN_TASK, HexTask\n");
}
