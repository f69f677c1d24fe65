// The path views of the debug web server on hand-made terrains: the debug
// path's stages (a local path in walking order, a closed room, a detour too
// long for one search that goes over the waypoint graph), the path logs and
// the global path timings.
#include "webserver/HexWebServer.h"

#include "../pathfinding/WaypointTerrain.h"
#include "behavior/HexCreaturePathLogger.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace waypoint_terrain;

// The expected texts below spell this id out as 3101, in stage results and in links, so a change
// here must be made there too.
constexpr uint64_t WALKER = 3101;

// A large hall whose only way out leads east, down a long corridor and back
// west to a small room below it, and a closed room of its own in the
// north-east corner.
const std::vector<Box> DETOUR = {{1, 30, 1, 40, '.'},  // the hall, 1200 cells
                                 {31, 55, 20, 20, '.'}, // east
                                 {55, 55, 21, 58, '.'}, // south
                                 {10, 54, 58, 58, '.'}, // west
                                 {1, 9, 52, 62, '.'},   // the room
                                 {58, 62, 1, 3, '.'}};  // closed

// One record of the answer, its fields in the order of the keys. The number stays text and is
// compared as such.
struct Stage {
    std::string number, stage, result, detail;
};

// The "path" records of a debug path answer, in order.
std::vector<Stage> stagesOf(const std::string& json) {
    std::vector<Stage> stages;
    // The groups follow the key order exactly. A record with another key, another order or a quote
    // inside a value does not match and is skipped silently, so the tests check the number of
    // stages as well as their contents.
    static const std::regex record(
        "\\{\n\"0_\":\"([0-9]+)\",\n\"1_stage\":\"([^\"]*)\",\n\"2_result\":\"([^\"]*)\",\n\"3_detail\":\"([^\"]*)\"\n\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), record); it != std::sregex_iterator(); ++it) {
        stages.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].str(), (*it)[4].str()});
    }
    return stages;
}

// The waypoints that linking DETOUR yields, as the views print them. It serves where a test
// accepts whichever one the search picked; the closed room has none.
bool isWaypoint(const std::string& text) {
    return text == "(10,20,1)" || text == "(40,20,1)" || text == "(55,57,1)";
}

// Leaves out number and detail, so a whole run of stages can be compared without the counts that
// depend on how the search went.
std::vector<std::string> stageNames(const std::vector<Stage>& stages) {
    std::vector<std::string> names;
    for (const Stage& stage : stages) names.push_back(stage.stage + ": " + stage.result);
    return names;
}

class HexWebServerPathViewsTest : public WaypointTerrainTest {
protected:
    // The server holds a plain pointer to the world and must go first. The path finder is stopped
    // while the world still exists, and the null checks cover a test that ended before its world
    // was built.
    void TearDown() override {
        server.reset();
        if (world && world->getGlobalPathFinder()) {
            world->getGlobalPathFinder()->stop();
        }
        WaypointTerrainTest::TearDown();
    }

    // Must come first in a test: the server takes the finished world, and addWalker needs that
    // world too. The tests pass a cell of the hall as the region start, which the closed room
    // cannot be reached from.
    void buildDetour(const std::set<HexCoord>& regionStarts) {
        build(64, picture(64, DETOUR));
        startAndLink(regionStarts);
        server = std::make_unique<HexWebServer>(world.get(), 0); // never started: views are called directly
    }

    void addWalker(const HexCoord& pos) {
        HexCreature::Properties values{};
        // Value-initialised, so properties not set below keep their default. The step and
        // clearance heights set here come back in the "config" stage.
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MOVE_DELAY] = 10;
        values[HexCreature::STEP_HEIGHT] = 1;
        values[HexCreature::CLEARANCE_HEIGHT] = 2;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        world->addCreature(std::make_unique<HexCreature>(WALKER, values));
        // The unique_ptr was given away on the line before, so the creature is fetched by id.
        // Draining afterwards lets the queued events run before a view reads where the creature
        // stands.
        world->setCreature(world->getCreature(WALKER), pos);
        drain();
    }

    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(HexWebServerPathViewsTest, ALocalPathIsListedStepByStepInWalkingOrder) {
    buildDetour({at(3, 3)});
    addWalker(at(3, 3));
    const std::vector<Stage> stages = stagesOf(server->getDebugPathJson(WALKER, at(3, 3), at(7, 5)));
    // Creature, config, request, local path and at least one step. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_GE(stages.size(), 5u);
    for (std::size_t i = 0; i < stages.size(); ++i) EXPECT_EQ(stages[i].number, std::to_string(i));
    EXPECT_EQ(stages[0].stage, "creature");
    EXPECT_EQ(stages[0].result, std::to_string(WALKER));
    EXPECT_EQ(stages[0].detail, "at (3,3,1), city 0, room 0");
    EXPECT_EQ(stages[1].stage, "config");
    EXPECT_EQ(stages[1].result, "move profile 0");
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // path costs open.
    EXPECT_EQ(stages[1].detail.rfind("clearance 2, step 1, search size 1000, doors 0, items 0, ladders 0, ropes 0, "
                                     "path costs ",
                                     0),
              0u)
        << stages[1].detail;
    EXPECT_EQ(stages[2].stage, "request");
    EXPECT_EQ(stages[2].result, "from (3,3,1) to (7,5,1)");
    // Both offsets point the same way on the hex axes, 4 in q and 2 in r, so they add up to 6.
    EXPECT_EQ(stages[2].detail, "distance 6, height difference 0");
    EXPECT_EQ(stages[3].stage, "local path");
    EXPECT_EQ(stages[3].result, "found");
    // Everything after the four fixed stages is a step, and the count named in the "local path"
    // detail must agree with that.
    const std::size_t steps = stages.size() - 4;
    EXPECT_EQ(stages[3].detail.rfind(std::to_string(steps) + " steps, expanded ", 0), 0u) << stages[3].detail;

    // Walking order: from the start, each step beside the one before, the
    // last within the stop distance of the target.
    HexCoord previous = at(3, 3);
    for (std::size_t i = 4; i < stages.size(); ++i) {
        EXPECT_EQ(stages[i].stage, "step");
        EXPECT_EQ(stages[i].result, "move");
        const std::regex pattern("\\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(stages[i].detail, match, pattern)) << stages[i].detail;
        const HexCoord cell(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]));
        // Starts from the requested start, so the first step is checked like the others. A
        // distance of 0 is accepted as well, should the list begin with the start cell.
        EXPECT_LE(previous.getDistance2d(cell), 1) << stages[i].detail;
        previous = cell;
    }
    EXPECT_LE(previous.getDistance2d(at(7, 5)), 1);
    // The target is 6 from the start and the path may stop 1 short of it, so the end lies at least
    // 5 away; the bound of 3 is a loose check that the walker really moved.
    EXPECT_GE(previous.getDistance2d(at(3, 3)), 3);
}

TEST_F(HexWebServerPathViewsTest, AClosedRoomAndATooLongDetourReportEveryStage) {
    buildDetour({at(3, 3)});
    // Pins the coordinates that isWaypoint and the expected details repeat, so a change in
    // waypoint placement fails here first and not in the stage texts.
    ASSERT_EQ(world->getGlobalPathFinder()->getWaypointList(),
              (std::vector<HexCoord>{at(10, 20), at(40, 20), at(55, 57)}));
    addWalker(at(60, 2));

    // From the closed room: the search runs out of tiles, no waypoint can be
    // walked to, and no global route is tried.
    std::vector<Stage> stages = stagesOf(server->getDebugPathJson(WALKER, at(60, 2), at(4, 58)));
    // The target's side is still examined and reported after the start's side has failed, which
    // keeps the answer at seven stages.
    EXPECT_EQ(stageNames(stages),
              (std::vector<std::string>{"creature: 3101", "config: move profile 0", "request: from (60,2,1) to (4,58,1)",
                                        "local path: not found", "waypoint near start: none reachable",
                                        "waypoint near target: found", "global path: not attempted"}));
    ASSERT_EQ(stages.size(), 7u);
    EXPECT_EQ(stages[2].detail, "distance 56, height difference 0");
    // Expansion counts are left open. The closest cell must lie in row 3, the room's edge towards
    // the target: (58,3) is 55 from (4,58), while the start is 56 away.
    EXPECT_TRUE(std::regex_match(stages[3].detail,
                                 std::regex("explored every tile it could reach, expanded [0-9]+, reached [0-9]+ tiles, "
                                            "got closest at \\((58|59|60),3,1\\), forbidden tiles in the way 0")))
        << stages[3].detail;
    EXPECT_EQ(stages[4].detail, "no waypoint could be walked to from the start");
    EXPECT_TRUE(isWaypoint(stages[5].detail)) << stages[5].detail;
    EXPECT_EQ(stages[6].detail, "both ends need a waypoint before a global route can be searched");

    // Only the start has a waypoint.
    stages = stagesOf(server->getDebugPathJson(WALKER, at(4, 58), at(60, 2)));
    ASSERT_EQ(stages.size(), 7u);
    EXPECT_EQ(stages[4].stage + ": " + stages[4].result, "waypoint near start: found");
    EXPECT_EQ(stages[5].stage + ": " + stages[5].result, "waypoint near target: none reachable");
    // The two ends are worded by walking direction: from the start to a waypoint, but from a
    // waypoint to the target.
    EXPECT_EQ(stages[5].detail, "no waypoint could walk to the target");
    EXPECT_EQ(stages[6].result, "not attempted");

    // Across the hall to the far room: past the search limit, then over the
    // waypoint graph leg by leg, each leg starting where the one before ended.
    stages = stagesOf(server->getDebugPathJson(WALKER, at(3, 3), at(4, 58)));
    // Seven fixed stages, at least one leg and the last leg. Without this many, the iterator
    // begin() + 7 below would be invalid.
    ASSERT_GE(stages.size(), 9u);
    const std::vector<std::string> names = stageNames(stages);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"creature: 3101", "config: move profile 0", "request: from (3,3,1) to (4,58,1)",
                                        "local path: not found", "waypoint near start: found",
                                        "waypoint near target: found", "global path: found"}));
    // The search size from the "config" stage is the limit. The hall alone has 30 x 40 = 1200
    // cells, more than the 1000 that may be expanded.
    EXPECT_EQ(stages[3].detail.rfind("hit the search limit of 1000 expansions, expanded 1000, reached ", 0), 0u)
        << stages[3].detail;
    EXPECT_EQ(stages[4].detail, "(10,20,1)") << "the waypoint by the hall's door";
    EXPECT_TRUE(isWaypoint(stages[5].detail)) << stages[5].detail;
    // Takes off the seven fixed stages and the closing "last leg to target". A route over three
    // waypoints, for instance, gives 11 stages and so 3 legs.
    const std::size_t legs = stages.size() - 8;
    EXPECT_EQ(stages[6].detail, std::to_string(legs) + " waypoints");
    std::string from = "(3,3,1)";
    for (std::size_t i = 7; i < 7 + legs; ++i) {
        EXPECT_EQ(stages[i].stage.rfind("leg to (", 0), 0u) << stages[i].stage;
        EXPECT_EQ(stages[i].result, "found") << stages[i].stage;
        // Each leg's detail names where it began, which must be the waypoint the previous leg
        // reached; the first begins at the requested start.
        EXPECT_NE(stages[i].detail.find(" steps from " + from), std::string::npos) << stages[i].detail;
        // "leg to " is 7 characters long, so what remains is the waypoint, such as "(10,20,1)".
        from = stages[i].stage.substr(7);
    }
    EXPECT_EQ(stages[7].stage, "leg to (10,20,1)");
    EXPECT_EQ(from, stages[5].detail) << "the last leg ends at the waypoint near the target";
    EXPECT_EQ(stages.back().stage + ": " + stages.back().result, "last leg to target: found");
    // After the loop "from" holds the last waypoint, where the final stretch to the target has to
    // begin.
    EXPECT_NE(stages.back().detail.find(" steps from " + from), std::string::npos) << stages.back().detail;
}

TEST_F(HexWebServerPathViewsTest, AnUnknownCreatureOrAPositionOffTheTerrainStopsTheSearch) {
    buildDetour({at(3, 3)});
    // No creature has been added yet. The unknown id ends the answer after one stage, before any
    // config or request is listed.
    EXPECT_EQ(server->getDebugPathJson(987654, at(3, 3), at(5, 5)),
              "{\n\"path\":[\n{\n\"0_\":\"0\",\n\"1_stage\":\"creature\",\n\"2_result\":\"invalid\",\n"
              "\"3_detail\":\"no creature with id 987654\"\n}\n]\n}");
    addWalker(at(3, 3));
    // Positions from a request may be anything: far off the terrain, or at
    // the integer limits where distances would overflow.
    for (const auto& [start, target, reason] :
         std::vector<std::tuple<HexCoord, HexCoord, std::string>>{
             {at(3, 3), HexCoord(2147483647, -2147483647 - 1, 1), "the target (2147483647,-2147483648,1)"},
             {HexCoord(-2147483647 - 1, 3, 2147483647), at(3, 3), "the start (-2147483648,3,2147483647)"},
             {at(3, 3), HexCoord(3, 3, 64), "the target (3,3,64)"}}) {
        const std::vector<Stage> stages = stagesOf(server->getDebugPathJson(WALKER, start, target));
        // The "request" stage comes twice: stages[2] describes the two positions and their
        // distance, stages[3] rejects one of them, and no search stage follows.
        ASSERT_EQ(stages.size(), 4u) << reason;
        EXPECT_EQ(stages[3].stage + ": " + stages[3].result, "request: invalid");
        EXPECT_EQ(stages[3].detail, reason + " is off the terrain");
    }
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int. With
    // both ends off the terrain, the test leaves open which one is named.
    const std::vector<Stage> far = stagesOf(
        server->getDebugPathJson(WALKER, HexCoord(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1),
                                 HexCoord(2147483647, 2147483647, 2147483647)));
    ASSERT_EQ(far.size(), 4u);
    // The distance is worked out in 64 bits.
    EXPECT_EQ(far[2].detail, "distance 12884901885, height difference 4294967295");
}

TEST_F(HexWebServerPathViewsTest, PathLogsStartTheLoggerAndListTheNewestEntriesOldestFirst) {
    buildDetour({at(3, 3)});
    HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    ASSERT_FALSE(logger->isRunning());
    // The first request switches the logger on and returns an empty object, so a log can be seen
    // only from a later request.
    EXPECT_EQ(server->getCreaturePathLogJson(WALKER), "{\n}") << "nothing logged before the first request";
    EXPECT_TRUE(logger->isRunning());

    // Entries carry the tick at which they were added, so it is set before the first one.
    TickHandler::getInstance()->setTick(4242);
    logger->addPathLog(WALKER, 0, "Brain: idle -> go");
    logger->addPathLog(WALKER, 77, "Path with size 4 found");
    // Takes order 3, since the counter is shared by the creatures. That is why the expected list
    // for WALKER goes 1, 2, 4.
    logger->addPathLog(WALKER + 1, 77, "another creature");
    logger->addPathLog(WALKER, 78, "Target reached");
    // An entry of mover 0 shows an empty mover_id; the others link to the view of that single
    // mover.
    EXPECT_EQ(server->getCreaturePathLogJson(WALKER),
              "{\n\"path_log\":[\n"
              "{\n\"_order_count\":\"1\",\n\"info\":\"Brain: idle -> go\",\n\"mover_id\":\"\",\n\"tick\":\"4242\"\n},\n"
              "{\n\"_order_count\":\"2\",\n\"info\":\"Path with size 4 found\",\n\"mover_id\":\"__link__show_info.html?"
              "type=creature_mover_path_log&creature_id=3101&mover_id=77__name__77\",\n\"tick\":\"4242\"\n},\n"
              "{\n\"_order_count\":\"4\",\n\"info\":\"Target reached\",\n\"mover_id\":\"__link__show_info.html?"
              "type=creature_mover_path_log&creature_id=3101&mover_id=78__name__78\",\n\"tick\":\"4242\"\n}\n"
              "]\n}");
    // In the view of one mover the id is plain text, without a link, and the order numbers stay
    // those of the full log.
    EXPECT_EQ(server->getSingleMoverCreaturePathLogJson(WALKER, 77),
              "{\n\"path_log\":[\n"
              "{\n\"_order_count\":\"2\",\n\"info\":\"Path with size 4 found\",\n\"mover_id\":\"77\",\n"
              "\"tick\":\"4242\"\n}\n]\n}");
    // Mover 0 is the brain's own entries.
    EXPECT_EQ(server->getSingleMoverCreaturePathLogJson(WALKER, 0),
              "{\n\"path_log\":[\n"
              "{\n\"_order_count\":\"1\",\n\"info\":\"Brain: idle -> go\",\n\"mover_id\":\"0\",\n"
              "\"tick\":\"4242\"\n}\n]\n}");
    // A mover without entries gives an empty object, not an empty list.
    EXPECT_EQ(server->getSingleMoverCreaturePathLogJson(WALKER, 5), "{\n}");

    // A wrapped log: exactly the newest 1000, in rising order.
    for (int i = 0; i < 1000; ++i) logger->addPathLog(WALKER, 0, "line " + std::to_string(i));
    // The four entries above used orders 1 to 4, so these lines have 5 to 1004. The creature's
    // three older entries must have dropped out of the answer.
    const std::string wrapped = server->getCreaturePathLogJson(WALKER);
    std::vector<uint64_t> orders;
    static const std::regex order("\"_order_count\":\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(wrapped.begin(), wrapped.end(), order); it != std::sregex_iterator(); ++it) {
        orders.push_back(std::stoull((*it)[1].str()));
    }
    // Has to stop the test on a wrong count, as front() and back() are undefined on an empty
    // vector.
    ASSERT_EQ(orders.size(), 1000u);
    EXPECT_EQ(orders.front(), 5u);
    EXPECT_EQ(orders.back(), 1004u);
    for (std::size_t i = 1; i < orders.size(); ++i) EXPECT_EQ(orders[i], orders[i - 1] + 1);
}

TEST_F(HexWebServerPathViewsTest, GlobalPathTimingsStartTheProfilerAndShowItsFinishedWindow) {
    buildDetour({at(3, 3)});
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    ASSERT_FALSE(profiler->isRunning());
    // The first request starts the profiler. Without a finished window the data list is empty, but
    // the row of total times is still there with zeros.
    EXPECT_EQ(server->getCreaturesGlobalPathsJson(),
              "{\n\"profile_data\":[\n]"
              ",\n\"total_time\":[\n{\n\"blocked_time\":\"0.000000\",\n\"total_time\":\"0.000000\"\n}\n]\n}");
    EXPECT_TRUE(profiler->isRunning());

    // Creature 12 is never added to the world: the view shows the id as reported. Of the waypoints
    // their number alone appears, as the sizes 4 and 6.
    HexGlobalPathThreader::PathResultDef result;
    result.creature_id = 12;
    result.search_time = 0.25;
    result.waypoints.assign(4, at(1, 1));
    profiler->reportPathResult(result);
    result.search_time = 0.5;
    result.waypoints.assign(6, at(1, 1));
    profiler->reportPathResult(result);
    profiler->reportBlockedTime(1.5);
    // The window being recorded is not shown until it is finished.
    EXPECT_NE(server->getCreaturesGlobalPathsJson().find("\"profile_data\":[\n]"), std::string::npos);
    // Tick and event carry the same number, and the event takes effect once drain has delivered
    // it. That finishes the window holding the two results.
    TickHandler::getInstance()->setTick(2000);
    EventHandler::addEvent(HexEvent::makeTickEvent(2000));
    drain();
    // The two searches give an average of (0.25 + 0.5) / 2 = 0.375 and a total of 0.75. Blocked
    // time is kept apart and not added to that total.
    EXPECT_EQ(server->getCreaturesGlobalPathsJson(),
              "{\n\"profile_data\":[\n{\n\"average_time\":\"0.375000\",\n\"creature_id\":\"12\",\n"
              "\"max_size\":\"6\",\n\"max_time\":\"0.500000\",\n\"min_size\":\"4\",\n\"min_time\":\"0.250000\",\n"
              "\"num_paths\":\"2\"\n}\n]"
              ",\n\"total_time\":[\n{\n\"blocked_time\":\"1.500000\",\n\"total_time\":\"0.750000\"\n}\n]\n}");
}
