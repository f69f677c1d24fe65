#include "pathfinding/HexGlobalPathFinder.h"

#include "WaypointTerrain.h"
#include "random/HexRandom.h"
#include "terrain/HexRopeManager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace waypoint_terrain;
using Coords = std::vector<HexCoord>;

// Three rooms in a row joined by two long corridors: a landing at each
// corridor mouth gives the four waypoints (8, 5), (31, 3), (38, 5), (56, 3).
const std::vector<Box> CHAIN = {{1, 8, 1, 8, '.'},
                                {9, 30, 4, 4, '.'},
                                {31, 38, 1, 8, '.'},
                                {39, 55, 4, 4, '.'},
                                {56, 62, 1, 8, '.'}};
const Coords CHAIN_WAYPOINTS = {at(8, 5), at(31, 3), at(38, 5), at(56, 3)};

class HexGlobalPathFinderThreadsTest : public WaypointTerrainTest {
protected:
    void TearDown() override {
        if (world && finder()) {
            finder()->stop();
        }
        WaypointTerrainTest::TearDown();
    }

    HexGlobalPathFinder* finder() { return world->getGlobalPathFinder(); }


    static HexSuperPathFinder::PathFindConfig walker(int32_t limit) {
        HexSuperPathFinder::PathFindConfig config;
        config.clearance_height = 2;
        config.step_height = 1;
        config.search_limit = limit;
        config.stop_distance = 1;
        config.vertical_stop_distance = 1;
        config.uses_ladders = true;
        config.opens_doors = true;
        return config;
    }
};

TEST_F(HexGlobalPathFinderThreadsTest, LinksJoinEveryWaypointALocalSearchReachesWithItsCost) {
    build(64, picture(64, CHAIN));
    startAndLink({at(3, 3)});
    EXPECT_EQ(finder()->getWaypointList(), CHAIN_WAYPOINTS);
    auto view = finder()->getWaypoints();
    ASSERT_EQ(view.links.size(), 4u);
    for (const HexCoord& w : CHAIN_WAYPOINTS) {
        SCOPED_TRACE(w.toStr());
        const auto& links = view.links.at(w);
        EXPECT_EQ(links.size(), 4u) << "every waypoint reaches every other";
        EXPECT_EQ(links.at(w), 0);
    }
    // Costs follow the walking distance and are the same both ways on open ground.
    EXPECT_LT(view.links.at(at(31, 3)).at(at(38, 5)), view.links.at(at(31, 3)).at(at(8, 5)));
    EXPECT_EQ(view.links.at(at(8, 5)).at(at(56, 3)), view.links.at(at(56, 3)).at(at(8, 5)));
}

TEST_F(HexGlobalPathFinderThreadsTest, RoutesPreferChainsOfShortLinksAndRunFromTheEndBack) {
    build(64, picture(64, CHAIN));
    startAndLink({at(3, 3)});
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), at(56, 3), false),
              (Coords{at(56, 3), at(38, 5), at(31, 3), at(8, 5)}));
    EXPECT_EQ(finder()->findWaypointPath(at(38, 5), at(31, 3), false), (Coords{at(31, 3), at(38, 5)}));
    EXPECT_EQ(finder()->findWaypointPath(at(31, 3), at(31, 3), false), Coords{at(31, 3)});
    // A start that is no waypoint has no links to leave by, unless it is the end.
    EXPECT_TRUE(finder()->findWaypointPath(at(20, 4), at(31, 3), false).empty());
    EXPECT_EQ(finder()->findWaypointPath(at(20, 4), at(20, 4), false), Coords{at(20, 4)});
}

TEST_F(HexGlobalPathFinderThreadsTest, AWaypointReachedAgainMoreCheaplyCostsOneExpansion) {
    // From (56, 3) the link to (31, 3) is first reached directly, then more
    // cheaply by way of (38, 5); the direct entry comes up before (8, 5)
    // does. Expanding it again would change nothing, and the route still
    // takes three expansions: (56, 3), (38, 5), (31, 3).
    build(64, picture(64, CHAIN));
    finder()->setRouteExpansionLimit(3);
    startAndLink({at(3, 3)});
    const Coords back = {at(8, 5), at(31, 3), at(38, 5), at(56, 3)};
    EXPECT_EQ(finder()->findWaypointPath(at(56, 3), at(8, 5), false), back);
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), at(56, 3), false),
              (Coords{at(56, 3), at(38, 5), at(31, 3), at(8, 5)}));
}

TEST_F(HexGlobalPathFinderThreadsTest, NearbyWaypointIsTheFirstReachableInTheNearestCells) {
    build(64, picture(64, CHAIN));
    startAndLink({at(3, 3)});
    HexSuperPathFinder::PathFindConfig config = walker(200);
    EXPECT_EQ(finder()->findPathToWaypoint(at(2, 2), config), at(8, 5));
    EXPECT_EQ(finder()->findPathFromWaypoint(at(60, 5), config), at(56, 3)) << "found from the neighbouring cell";
    // (40, 4) lies in the cell of (56, 3), although (38, 5) is two steps away.
    EXPECT_EQ(finder()->findPathToWaypoint(at(40, 4), config), at(56, 3));
    // A search too short to get to (56, 3) goes on to the next cells.
    config.search_limit = 5;
    EXPECT_EQ(finder()->findPathToWaypoint(at(40, 4), config), at(38, 5));
    // Standing within the stop distance of a waypoint counts as reaching it.
    config.search_limit = 1;
    EXPECT_EQ(finder()->findPathToWaypoint(at(9, 5), config), at(8, 5));
    // A caller being stopped gets nothing without a search.
    const std::atomic<bool> stopped{false};
    const std::atomic<bool> going{true};
    EXPECT_EQ(finder()->findPathToWaypoint(at(9, 5), config, &stopped), std::nullopt);
    EXPECT_EQ(finder()->findPathFromWaypoint(at(9, 5), config, &going), at(8, 5));
    // Nothing reachable: rock, or above the terrain in the grid's top level.
    config.search_limit = 200;
    EXPECT_EQ(finder()->findPathToWaypoint(at(20, 20), config), std::nullopt);
    EXPECT_EQ(finder()->findPathFromWaypoint(at(3, 3, 70), config), std::nullopt);
}

TEST_F(HexGlobalPathFinderThreadsTest, RopeEndsBecomeWaypointsAndRopeLinksServeOnlyWhenAllowed) {
    // A room on the ground and an upper floor no step reaches.
    build(32, picture(32, {{1, 8, 1, 8, '.'}, {12, 20, 12, 20, 'u'}}));
    HexRopeManager::RopeLinks ropes;
    // Only the first higher end of an anchor counts; an end that already is
    // a waypoint is not added again.
    ropes[at(6, 6)] = {at(5, 5), at(14, 14, 8), at(16, 16, 8)};
    ropes[at(7, 6)] = {at(14, 14, 8)};
    ropes[at(14, 14, 8)] = {at(15, 15, 8)};
    world->getRopeManager()->publishRopeLinks(ropes);
    startAndLink({at(3, 3)});
    const Coords& waypoints = finder()->getWaypointList();
    ASSERT_GE(waypoints.size(), 3u);
    EXPECT_EQ(Coords(waypoints.end() - 3, waypoints.end()), (Coords{at(6, 6), at(14, 14, 8), at(7, 6)}));
    EXPECT_EQ(std::count(waypoints.begin(), waypoints.end(), at(16, 16, 8)), 0);

    EXPECT_TRUE(finder()->findWaypointPath(at(7, 6), at(14, 14, 8), false).empty()) << "no rope without the ability";
    // (7, 6) walks to (6, 6) and climbs its rope.
    EXPECT_EQ(finder()->findWaypointPath(at(7, 6), at(14, 14, 8), true), (Coords{at(14, 14, 8), at(7, 6)}));
    // A rope to a position that is no waypoint leads nowhere.
    EXPECT_TRUE(finder()->findWaypointPath(at(14, 14, 8), at(15, 15, 8), true).empty());
}

TEST_F(HexGlobalPathFinderThreadsTest, RopeEndsAreLinkedOnlyWithinTheRopeLinkBudget) {
    // Five ropes from the ground room up to the upper floor: ten rope ends,
    // each of whose searches reaches several waypoints.
    HexRopeManager::RopeLinks ropes;
    for (int i = 0; i < 5; ++i) {
        ropes[at(2 + i, 6)] = {at(13 + i, 14, 8)};
    }
    struct Case {
        std::size_t budget;
        std::size_t linkedRopeEnds;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{HexGlobalPathFinder::ROPE_LINK_BUDGET, 10}}) {
        SCOPED_TRACE(c.budget);
        build(32, picture(32, {{1, 8, 1, 8, '.'}, {12, 20, 12, 20, 'u'}}));
        world->getRopeManager()->publishRopeLinks(ropes);
        finder()->setRopeLinkBudget(c.budget);
        startAndLink({at(3, 3)});
        const Coords& waypoints = finder()->getWaypointList();
        const std::size_t generated = finder()->getGeneratorWaypointCount();
        ASSERT_EQ(waypoints.size(), generated + 10);
        auto view = finder()->getWaypoints();
        for (std::size_t i = 0; i < generated; ++i) {
            EXPECT_FALSE(view.links.at(waypoints[i]).empty()) << "generator waypoints are always linked";
        }
        // Rope ends are linked in list order until the budget is spent; the
        // rest keep their empty entries, pass after pass.
        for (std::size_t i = generated; i < waypoints.size(); ++i) {
            EXPECT_EQ(view.links.at(waypoints[i]).empty(), i - generated >= c.linkedRopeEnds) << waypoints[i];
        }
    }
}

TEST_F(HexGlobalPathFinderThreadsTest, ARouteStartsAtTheNearestWaypointWithLinksOfItsOwn) {
    // The chain with an upper floor north of its second corridor and a rope
    // from the corridor at (42, 4) up to it. Without a rope link budget both
    // rope ends keep empty entries.
    std::vector<Box> rooms = CHAIN;
    rooms.push_back({44, 50, 12, 18, 'u'});
    build(64, picture(64, rooms));
    HexRopeManager::RopeLinks ropes;
    ropes[at(42, 4)] = {at(46, 14, 8)};
    world->getRopeManager()->publishRopeLinks(ropes);
    finder()->setRopeLinkBudget(0);
    startAndLink({at(3, 3)});
    ASSERT_TRUE(finder()->getWaypoints().links.at(at(42, 4)).empty());
    EXPECT_TRUE(finder()->findWaypointPath(at(42, 4), at(8, 5), false).empty()) << "no link leaves it";

    // From (40, 4) a short search misses (56, 3), first in its cell, and
    // reaches the rope end two steps away; the walk goes on to (38, 5),
    // from which the route exists.
    const HexSuperPathFinder::PathFindConfig config = walker(5);
    const std::optional<HexCoord> first = finder()->findPathToWaypoint(at(40, 4), config);
    ASSERT_EQ(first, at(38, 5));
    EXPECT_EQ(finder()->findWaypointPath(*first, at(8, 5), false), (Coords{at(8, 5), at(31, 3), at(38, 5)}));

    // As the last waypoint the unlinked rope end serves: others link to it.
    const std::optional<HexCoord> last = finder()->findPathFromWaypoint(at(41, 4), config);
    ASSERT_EQ(last, at(42, 4));
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), *last, false).front(), at(42, 4));

    // With the budget, the rope end has links and is the nearest start again.
    build(64, picture(64, rooms));
    world->getRopeManager()->publishRopeLinks(ropes);
    startAndLink({at(3, 3)});
    EXPECT_EQ(finder()->findPathToWaypoint(at(40, 4), config), at(42, 4));
}

TEST_F(HexGlobalPathFinderThreadsTest, UnlinkedRopeEndsSpendNoRouteExpansionsExceptForTheirRopes) {
    // Four unlinked ropes from the first room up to the upper floor. Their
    // lower ends lie closer to (8, 5) than any other waypoint.
    std::vector<Box> rooms = CHAIN;
    rooms.push_back({12, 20, 12, 20, 'u'});
    HexRopeManager::RopeLinks ropes;
    for (int i = 0; i < 4; ++i) {
        ropes[at(2 + i, 6)] = {at(13 + i, 14, 8)};
    }
    auto prepare = [&](int routeExpansionLimit) {
        build(64, picture(64, rooms));
        world->getRopeManager()->publishRopeLinks(ropes);
        finder()->setRopeLinkBudget(0);
        finder()->setRouteExpansionLimit(routeExpansionLimit);
        startAndLink({at(3, 3)});
    };
    // The route along the chain takes three expansions, (56, 3) ending it.
    prepare(3);
    ASSERT_TRUE(finder()->getWaypoints().links.at(at(8, 5)).contains(at(2, 6)));
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), at(56, 3), false),
              (Coords{at(56, 3), at(38, 5), at(31, 3), at(8, 5)}));

    // A walker with ropes finds it within the same three: every one of these
    // ropes joins two unlinked ends, so none of them leads anywhere.
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), at(56, 3), true),
              (Coords{at(56, 3), at(38, 5), at(31, 3), at(8, 5)}));

    // Unlinked rope ends still end a route, and with ropes they lead on by theirs.
    prepare(HexGlobalPathFinder::ROUTE_EXPANSION_LIMIT);
    EXPECT_EQ(finder()->findWaypointPath(at(31, 3), at(3, 6), false), (Coords{at(3, 6), at(8, 5), at(31, 3)}));
    EXPECT_EQ(finder()->findWaypointPath(at(8, 5), at(14, 14, 8), true), (Coords{at(14, 14, 8), at(3, 6), at(8, 5)}));
}

// Each linking search looks only at the waypoints of the cells around its
// reach; the links must be those of a search over the whole list, across cell
// borders in columns and in levels (rope ends on the upper floor).
TEST_F(HexGlobalPathFinderThreadsTest, LinksFromNearbyCellsAreThoseOfTheWholeList) {
    std::vector<Box> rooms = CHAIN;
    rooms.push_back({12, 20, 12, 20, 'u'});
    build(64, picture(64, rooms));
    HexRopeManager::RopeLinks ropes;
    ropes[at(6, 6)] = {at(14, 14, 8)};
    ropes[at(34, 6)] = {at(19, 19, 8)};
    world->getRopeManager()->publishRopeLinks(ropes);
    startAndLink({at(3, 3)});
    const Coords& waypoints = finder()->getWaypointList();
    ASSERT_EQ(waypoints.size(), CHAIN_WAYPOINTS.size() + 4);
    auto view = finder()->getWaypoints();
    for (const HexCoord& w : waypoints) {
        SCOPED_TRACE(w.toStr());
        std::map<HexCoord, int> expected;
        for (const auto& [target, cost] :
             HexSuperPathFinder::findMultiPathCosts(world.get(), w, waypoints, HexGlobalPathFinder::linkingConfig())) {
            expected[target] = static_cast<int>(cost);
        }
        EXPECT_FALSE(expected.empty());
        const WaypointLinkList& linked = view.links.at(w);
        EXPECT_EQ((std::map<HexCoord, int>(linked.begin(), linked.end())), expected);
    }

    struct Case {
        HexCoord low;
        HexCoord high;
        Coords found;
    };
    const std::vector<Case> cases = {
        {at(8, 5), at(8, 5), {at(8, 5)}},
        {at(-10, -10, -10), at(31, 6), {at(8, 5), at(31, 3), at(6, 6)}},
        {at(9, 0, 0), at(37, 9, 1), {at(31, 3), at(34, 6)}},
        {at(0, 0, 2), at(63, 63, 100), {at(14, 14, 8), at(19, 19, 8)}},
        {at(39, 0), at(55, 63), {}},
        {at(40, 40), at(30, 30), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
        Coords found = finder()->getWaypointsInBox(c.low, c.high);
        std::sort(found.begin(), found.end());
        Coords expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(HexGlobalPathFinderThreadsTest, CellsClampPositionsIntoTheGrid) {
    build(48, picture(48, {{1, 8, 1, 8, '.'}, {9, 30, 4, 4, '.'}, {31, 38, 1, 8, '.'}}));
    startAndLink({at(3, 3)});
    EXPECT_EQ(finder()->getGridSize(), (HexGlobalPathFinder::CellIndex{3, 3, 17}));
    struct Case {
        HexCoord position;
        HexGlobalPathFinder::CellIndex cell;
    };
    for (const Case& c : {Case{HexCoord(-5, -5, -5), {0, 0, 0}}, Case{HexCoord(19, 20, 3), {0, 1, 0}},
                          Case{HexCoord(47, 47, 63), {2, 2, 15}}, Case{HexCoord(100, 40, 64), {2, 2, 16}},
                          Case{HexCoord(40, 0, 200), {2, 0, 16}}}) {
        EXPECT_EQ(finder()->getCellIndex(c.position), c.cell) << c.position;
    }
    EXPECT_TRUE(finder()->checkCellIndexBounds({2, 2, 16}));
    EXPECT_FALSE(finder()->checkCellIndexBounds({3, 0, 0}));
    EXPECT_FALSE(finder()->checkCellIndexBounds({0, -1, 0}));
    EXPECT_FALSE(finder()->checkCellIndexBounds({0, 0, 17}));
    for (const HexCoord& w : finder()->getWaypointList()) {
        const Coords& cell = finder()->getCell(finder()->getCellIndex(w));
        EXPECT_NE(std::find(cell.begin(), cell.end(), w), cell.end()) << w;
    }
}

TEST_F(HexGlobalPathFinderThreadsTest, CellOffsetsGoOutwardRingByRingAndLevelByLevel) {
    const std::vector<HexCoord>& order = HexGlobalPathFinder::getCellOffsetSearchOrder();
    ASSERT_EQ(order.size(), 71u);
    EXPECT_EQ(std::set<HexCoord>(order.begin(), order.end()).size(), 71u);
    EXPECT_EQ(Coords(order.begin(), order.begin() + 9),
              (Coords{HexCoord(0, 0, 0), HexCoord(-1, 0, 0), HexCoord(0, -1, 0), HexCoord(1, -1, 0), HexCoord(1, 0, 0),
                      HexCoord(0, 1, 0), HexCoord(-1, 1, 0), HexCoord(0, 0, 1), HexCoord(0, 0, -1)}));
    EXPECT_EQ(order[9], HexCoord(-1, 0, 1));
    EXPECT_EQ(order[21], HexCoord(-2, 0, 0)) << "ring 2 after ring 1 above and below";
    EXPECT_EQ(order[57], HexCoord(0, 0, 2));
    EXPECT_EQ(order[58], HexCoord(0, 0, -2));
    EXPECT_EQ(order.back(), HexCoord(-1, 1, -2));
}

TEST_F(HexGlobalPathFinderThreadsTest, NoWaypointEndsLinkingAtOnceAndStopEndsItPromptly) {
    build(32, picture(32, {{1, 8, 1, 8, '.'}}));
    // No region start: no waypoint; the linking thread ends without a pass.
    finder()->start();
    finder()->stop();
    EXPECT_TRUE(finder()->getWaypointList().empty());
    EXPECT_FALSE(finder()->isInitialized());
    EXPECT_TRUE(finder()->findWaypointPath(at(3, 3), at(4, 4), false).empty());

    // Rebuilt with a start on a larger space; stopped mid-pass, the thread
    // installs the search in progress, counts as initialized and ends.
    build(64, picture(64, CHAIN));
    terrain->setRegionStarts({at(3, 3)});
    HexRandom::seed(5);
    finder()->resetWaypoints();
    EXPECT_EQ(finder()->getWaypointList(), CHAIN_WAYPOINTS);
    const auto began = std::chrono::steady_clock::now();
    finder()->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    EXPECT_TRUE(finder()->isInitialized());
    // The graph stays readable.
    EXPECT_EQ(finder()->getWaypoints().links.size(), 4u);
}

// The niceness of each thread of the process named "waypoint-links".
std::vector<int> linkingThreads() {
    std::vector<int> niceness;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "waypoint-links") continue;
        // The fields after the name in parentheses: state is the third of
        // the line, niceness the nineteenth.
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        niceness.push_back(std::stoi(field));
    }
    return niceness;
}

// The linking thread can be told apart in the process's thread list (where
// its share of the processor is read), it runs at a lower priority than the
// tick's threads, so that it yields them the processors where they are short,
// and it is gone once stopped.
TEST_F(HexGlobalPathFinderThreadsTest, TheLinkingThreadIsNamedAndNiceWhileItRuns) {
    build(64, picture(64, CHAIN));
    startAndLink({at(3, 3)});
    const std::vector<int> running = linkingThreads();
    ASSERT_EQ(running.size(), 1u);
    // Niceness 10, unless the tests already run nicer than that: a thread
    // may not raise its priority without the right to.
    if (::getpriority(PRIO_PROCESS, 0) <= 10) {
        EXPECT_EQ(running[0], 10);
    }
    finder()->stop();
    EXPECT_TRUE(linkingThreads().empty());
}

// A world ends its linking thread with it, stopped or not: the thread reads
// the world's terrain and the process's tile types, so it must not outlive
// the world (a world kept to the end of a benchmark run waited for good).
TEST_F(HexGlobalPathFinderThreadsTest, TheLinkingThreadEndsWithItsWorld) {
    build(64, picture(64, CHAIN));
    startAndLink({at(3, 3)});
    ASSERT_EQ(linkingThreads().size(), 1u) << "passes go on while the finder runs";
    world.reset();
    EXPECT_TRUE(linkingThreads().empty());
}

} // namespace
