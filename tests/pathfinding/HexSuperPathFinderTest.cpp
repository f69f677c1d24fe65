/*
 * Exercises the path search on small drawn maps: single routes, floods that answer many targets,
 * the cost of standing on a cell, and the choices made for one creature's next step. A typical
 * test draws a map, adjusts the configuration given by exact(), runs a search from a start cell
 * and compares the returned steps, the summed cost or the report. Steps come back last first, so
 * expected lists read from the goal to the start. A cell's z is its floor tile, and the creature's
 * body takes the levels above it.
 */
#include "pathfinding/HexSuperPathFinder.h"

#include "PathTerrain.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexRopeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>

namespace {

using namespace path_terrain;

// A unique corridor: along r = 1 from q = 1 to 6, down q = 6 to r = 3, along r = 3 to q = 9.
const std::vector<std::string> CORRIDOR = {
    "################",
    "#......#########",
    "######.#########",
    "######....######",
};
// Eleven entries for ten steps, because the start cell is listed too.
const Steps CORRIDOR_PATH = {move(9, 3), move(8, 3), move(7, 3), move(6, 3), move(6, 2), move(6, 1),
                             move(5, 1), move(4, 1), move(3, 1), move(2, 1), move(1, 1)};

class HexSuperPathFinderTest : public PathTerrainTest {
protected:
    // The library is shared through getInstance, so a profile outlives the test that defines it.
    // If the name is already taken, the definition is refused with a printed report; the capture
    // hides that text and the look-up by name still finds the first one. Tests that need different
    // entries must therefore use different names.
    uint64_t profile(const std::string& name, const HexFileLoader::Entries& entries) {
        auto* library = HexPathCostProfileLibrary::getInstance();
        testing::internal::CaptureStdout();
        library->definePathCostProfile(name, entries);
        testing::internal::GetCapturedStdout();
        return library->getPathCostProfileId(name);
    }
};

TEST_F(HexSuperPathFinderTest, ShortestPathRunsInReverseWalkingOrderWithExactCostAndReport) {
    draw(CORRIDOR);
    Finder::PathDiagnostics report;
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(9, 3), exact(), &report), CORRIDOR_PATH);
    EXPECT_TRUE(report.found);
    EXPECT_FALSE(report.limit_hit);
    // The corridor has 11 cells. All of them are reached, but the search ends at the goal without
    // expanding it, which leaves 10.
    EXPECT_EQ(report.expanded, 10);
    EXPECT_EQ(report.reached, 11);
    EXPECT_EQ(report.last, at(9, 3));
    EXPECT_EQ(report.closest, at(9, 3));
    EXPECT_FALSE(report.forbidden_in_the_way);
    EXPECT_EQ(costTo(at(1, 1), at(9, 3), exact()), 1000);
}

// A search's tables grow with the cells it reaches, not with its limit: the
// largest limit a configuration can hold used to reserve a table of twice
// that many entries and failed before it searched; now it searches the same
// route and floods as any other.
TEST_F(HexSuperPathFinderTest, TheLargestLimitSearchesLikeAnyOther) {
    draw(CORRIDOR);
    Finder::PathFindConfig config = exact();
    config.search_limit = std::numeric_limits<int32_t>::max();
    Finder::PathDiagnostics report;
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(9, 3), config, &report), CORRIDOR_PATH);
    EXPECT_EQ(report.expanded, 10);
    // A flood for several targets has no goal at which it succeeds, so its result counts as
    // partial and comes back empty unless this is set.
    config.keep_partial_result = true;
    const auto costs = Finder::findMultiPathCosts(&world, at(1, 1), {at(9, 3), at(6, 1)}, config);
    EXPECT_EQ(costs, (std::map<HexCoord, int64_t>{{at(6, 1), 500}, {at(9, 3), 1000}}));
    EXPECT_EQ(Finder::findMultiPath(&world, at(1, 1), {at(9, 3)}, config).at(at(9, 3)), CORRIDOR_PATH);
}

TEST_F(HexSuperPathFinderTest, StepCostsFollowWalkSpeedAndOccupants) {
    draw({"################", "#......#########"});
    // A plain step costs 100, and five of them lead from q = 1 to q = 6.
    EXPECT_EQ(costTo(at(1, 1), at(6, 1), exact()), 500);
    // Water above the grass slows the step onto it to 10000 / 40.
    draw({"################", "#..w...#########"});
    EXPECT_EQ(costTo(at(1, 1), at(6, 1), exact()), 400 + 250);
    // An occupied cell is entered at ten times the cost, not refused.
    draw({"################", "#......#########"});
    // The creature stands in a one-cell-wide passage, so there is no way round it: four plain
    // steps at 100 and one at 1000.
    addCreature(77, at(4, 1));
    EXPECT_EQ(costTo(at(1, 1), at(6, 1), exact()), 400 + 1000);
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(6, 1), exact()).size(), 6u);
}

TEST_F(HexSuperPathFinderTest, WalkingClimbsAndDropsWithinTheStepHeight) {
    // The expected heights show the letters at work: s raises the floor from 1 to 2, S raises it
    // to 3, and h lowers it to 0.
    draw({"################", "#.s..h.#########", "################", "#.S.h.##########"});
    Finder::PathFindConfig config = exact();
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(6, 1), config),
              (Steps{move(6, 1), move(5, 1, 0), move(4, 1), move(3, 1), move(2, 1, 2), move(1, 1)}));
    // Climbing and dropping add nothing to the cost: five steps at 100 each.
    EXPECT_EQ(costTo(at(1, 1), at(6, 1), config), 500);

    config.step_height = 0;
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(6, 1), config).empty()) << "no step changes height";

    // Two levels up onto (2, 3), two down from it, one down into the hole.
    config.step_height = 1;
    EXPECT_TRUE(Finder::findPath(&world, at(1, 3), at(2, 3, 3), config).empty());
    EXPECT_TRUE(Finder::findPath(&world, at(2, 3, 3), at(3, 3), config).empty());
    // The largest change on this row is from 1 to 3 and back, so a step height of 2 opens all of
    // it.
    config.step_height = 2;
    EXPECT_EQ(Finder::findPath(&world, at(1, 3), at(5, 3), config),
              (Steps{move(5, 3), move(4, 3, 0), move(3, 3), move(2, 3, 3), move(1, 3)}));
}

TEST_F(HexSuperPathFinderTest, WalkSpeedZeroBlocksTheStepInsteadOfDividing) {
    draw({"################", "#......#########"});
    // The cost of a step is 10000 divided by the walk speed, so a speed of zero has to be refused
    // before the division. Level 2 is the first level above the floor, where the creature's body
    // would be.
    setType(at(4, 1, 2), STILL_TILE_TYPE);
    Finder::PathDiagnostics report;
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(6, 1), exact(), &report).empty());
    EXPECT_FALSE(report.found);
    // The report still tells how far the creature could get: (3, 1) is the last cell before the
    // blocked one.
    EXPECT_EQ(report.closest, at(3, 1));
}

TEST_F(HexSuperPathFinderTest, DoorsAreOpenedOnlyWhenAllowedAndClosedBehindOnRequest) {
    draw({"################", "#...D...########"});
    Finder::PathFindConfig config = exact();
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(7, 1), config).empty());

    config.opens_doors = true;
    // In walking order, that is from the end of the list, the door is opened before the move onto
    // its cell. It is closed only after the move to (5, 1), once the creature has left the
    // doorway.
    const Finder::PathStep open{Finder::OPEN_DOOR, at(4, 1)};
    const Finder::PathStep close{Finder::CLOSE_DOOR, at(4, 1)};
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(7, 1), config),
              (Steps{move(7, 1), move(6, 1), move(5, 1), move(4, 1), open, move(3, 1), move(2, 1), move(1, 1)}));
    // Two plain steps lead up to the door, the step onto it costs 1000 in place of 100, and three
    // plain steps follow.
    EXPECT_EQ(costTo(at(1, 1), at(7, 1), config), 200 + 1000 + 300);

    config.closes_doors = true;
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(7, 1), config),
              (Steps{move(7, 1), move(6, 1), close, move(5, 1), move(4, 1), open, move(3, 1), move(2, 1),
                     move(1, 1)}));
    // A door on the path's last cell is not closed again.
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(4, 1), config),
              (Steps{move(4, 1), open, move(3, 1), move(2, 1), move(1, 1)}));
}

TEST_F(HexSuperPathFinderTest, DoorsTooLowOrWithoutFloorGiveNoStep) {
    Finder::PathFindConfig config = exact();
    config.opens_doors = true;
    config.clearance_height = 3; // the door is two tiles high
    draw({"################", "#...D...########"});
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(7, 1), config).empty());
    // Back to a clearance the door allows, so that the removed floor is the only reason left to
    // refuse the step.
    config.clearance_height = 2;
    terrain->setTile(at(4, 1, 1), flat_world::tileId("air")); // no floor under the door
    drain();
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(7, 1), config).empty());
}

TEST_F(HexSuperPathFinderTest, LaddersAreClimbedUpToTheTopAndDownToTheBase) {
    draw({"################", "#..H############"});
    Finder::PathFindConfig config = exact();
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(4, 1, 4), config).empty());

    config.uses_ladders = true;
    // The ladder step names the cell where the climb ends, and a move to that same cell follows it
    // in walking order. Going up that is the top at z = 4, going down it is the base at z = 1. The
    // goal (4, 1, 4) is the top of the wall beside the ladder.
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(4, 1, 4), config),
              (Steps{move(4, 1, 4), move(3, 1, 4), {Finder::USE_LADDER, at(3, 1, 4)}, move(2, 1), move(1, 1)}));
    // One step to the foot, 1000 for the climb, and one step off the top.
    EXPECT_EQ(costTo(at(1, 1), at(4, 1, 4), config), 100 + 1000 + 100);
    EXPECT_EQ(Finder::findPath(&world, at(4, 1, 4), at(2, 1), config),
              (Steps{move(2, 1), move(3, 1), {Finder::USE_LADDER, at(3, 1, 1)}, move(4, 1, 4)}));
}

TEST_F(HexSuperPathFinderTest, BlockingItemsAreMovedUnlessAnUnmovableTileItemHoldsThem) {
    draw({"################", "#..I...#########"});
    Finder::PathFindConfig config = exact();
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(5, 1), config).empty());

    config.moves_items = true;
    // This item has no flag against moving it, so the cell can be cleared. The step onto it then
    // costs 1000 instead of 100.
    putItem(501, at(3, 1), 0, 0);
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(5, 1), config),
              (Steps{move(5, 1), move(4, 1), move(3, 1), {Finder::MOVE_ITEMS, at(3, 1)}, move(2, 1), move(1, 1)}));
    EXPECT_EQ(costTo(at(1, 1), at(5, 1), config), 100 + 1000 + 200);

    // Item 501 is still there and could be moved; the unmovable one beside it is enough to refuse
    // the step.
    putItem(502, at(3, 1), HexItem::UNMOVABLE, 5);
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(5, 1), config).empty());
}

TEST_F(HexSuperPathFinderTest, ItemsOneLevelDownNeedRoomAboveThemToBeMoved) {
    // The item tile stands at the creature's own height in a column whose
    // floor is one level lower; clearing it needs the column passable from the
    // floor's clearance to the creature's.
    draw({"################", "#..I...#########"});
    const uint64_t air = flat_world::tileId("air");
    // Builds the column by hand: floor at 0, the item tile at 1 and air at 2, next to a creature
    // whose own floor is at 1.
    setType(at(3, 1, 1), ITEM_TILE_TYPE);
    terrain->setTile(at(3, 1, 2), air);
    terrain->setTile(at(3, 1, 0), flat_world::tileId("dirt"));
    drain();
    Finder::PathFindConfig config = exact();
    config.moves_items = true;
    config.step_height = 1;
    const Finder::PathStep clear{Finder::MOVE_ITEMS, at(3, 1, 0)};
    Steps path = Finder::findPath(&world, at(2, 1), at(3, 1, 0), config);
    EXPECT_EQ(path, (Steps{move(3, 1, 0), clear, move(2, 1)}));
    // Level 3 is above the two levels a body on floor 0 would take, but within those of the
    // creature on floor 1. The goal cell itself would still fit, so only the check for clearing
    // items can refuse here.
    terrain->setTile(at(3, 1, 3), flat_world::tileId("stone")); // blocks the room above
    drain();
    EXPECT_TRUE(Finder::findPath(&world, at(2, 1), at(3, 1, 0), config).empty());
}

TEST_F(HexSuperPathFinderTest, RopeLinksAreFollowedOnlyToTheNextColumnWithinTheRopeStep) {
    draw({"################", "#..#############"});
    // Both links leave from (2, 1) and climb three levels, from 1 to 4. The first ends two columns
    // away and the second in the next column, so only the second may be followed.
    world.getRopeManager()->publishRopeLinks({{at(2, 1), {at(4, 1, 4), at(3, 1, 4)}}});
    Finder::PathFindConfig config = exact();
    EXPECT_TRUE(Finder::findPath(&world, at(2, 1), at(3, 1, 4), config).empty()) << "ropes not used";

    config.uses_ropes = true;
    config.rope_step_height = 3;
    EXPECT_EQ(Finder::findPath(&world, at(2, 1), at(3, 1, 4), config),
              (Steps{move(3, 1, 4), {Finder::USE_ROPE, at(3, 1, 4)}, move(2, 1)}));
    // The rope to (3, 1, 4) costs 1000 and the step on to (4, 1, 4) costs 100. Following the
    // longer link directly would have saved that last step.
    EXPECT_EQ(costTo(at(2, 1), at(4, 1, 4), config), 1100) << "two columns away: walked on from the first";

    config.rope_step_height = 2;
    EXPECT_TRUE(Finder::findPath(&world, at(2, 1), at(3, 1, 4), config).empty());
}

TEST_F(HexSuperPathFinderTest, CostProfilesRefuseNeverCellsAndTakeTheLargestLevelValue) {
    const uint64_t never = profile("test_wet_never", {{"water", "never"}});
    const uint64_t costly = profile("test_wet_costly", {{"water", "5"}, {"grass", "2"}});
    draw({"################", "#.ww...#########"});
    Finder::PathFindConfig config = exact();

    // The standing cost is added to the cost of each step, and the start cell is not charged. A
    // wet cell takes 500 for water plus 250 for the slow step, a plain one 200 plus 100, so the
    // total is 1500 + 600 = 2100.
    config.path_cost_profile_id = costly;
    // Standing costs: grass 200 on the plain cells, water beats grass on the wet ones (not the sum).
    EXPECT_EQ(costTo(at(1, 1), at(5, 1), config), (500 + 250) * 2 + (200 + 100) * 2);

    config.path_cost_profile_id = never;
    Finder::PathDiagnostics report;
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(5, 1), config, &report).empty());
    // The flag tells a route closed by the profile from one closed by walls.
    EXPECT_TRUE(report.forbidden_in_the_way);
    // Starting on forbidden ground, a forbidden cell costs 10000 and the creature can walk out.
    EXPECT_EQ(Finder::findPath(&world, at(2, 1), at(5, 1), config).size(), 4u);
    // The step from (2, 1) to (3, 1) stays in water and pays 10000 + 250. The two grass cells
    // after it are not in this profile and cost a plain 100 each.
    EXPECT_EQ(costTo(at(2, 1), at(5, 1), config), 10000 + 250 + 200);
}

// The levels read run from the cell's z up to z plus the clearance, both included. At z = 1 a
// clearance of 2 reads levels 1 to 3 and a clearance of 1 reads only 1 and 2. The largest value
// found wins, except that one never decides the result as -1.
TEST_F(HexSuperPathFinderTest, StandingCostOverTheClearanceLevels) {
    const auto& library = *HexPathCostProfileLibrary::getInstance();
    const uint64_t id = profile("test_levels", {{"water", "3"}, {"stone", "never"}, {"grass", "1"}});
    const auto& table = library.getPathCostProfile(id);
    draw({"################", "#.w.############"});
    terrain->setTile(at(3, 1, 3), flat_world::tileId("stone"));
    drain();
    struct Case {
        HexCoord cell;
        int clearance;
        int32_t expected;
    };
    const Case cases[] = {
        {at(1, 1), 2, 100},  // grass under air
        {at(2, 1), 2, 300},  // the largest of grass and water
        {at(3, 1), 1, 100},  // the stone at 3 lies above a clearance of 1
        {at(3, 1), 2, -1},   // and within a clearance of 2
        {at(3, 1), -1, 0},   // a negative clearance reads nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Finder::getStandingPathCost(terrain, c.cell, c.clearance, table), c.expected)
            << c.cell.toStr() << " clearance " << c.clearance;
    }
    // Profile 0 is the empty one, so even the cell under the stone costs nothing.
    EXPECT_EQ(Finder::getStandingPathCost(terrain, at(3, 1), 2, library.getPathCostProfile(0)), 0);
}

TEST_F(HexSuperPathFinderTest, GoalKindsStopAtTheirDistance) {
    Finder::PathFindConfig config = exact();
    const HexCoord goal = at(8, 8);

    // Fleeing starts on the goal cell itself and ends once the distance has grown to 3: three
    // steps and the start make four entries.
    config.path_type = Finder::FLEE;
    config.stop_distance = 3;
    Steps flee = Finder::findPath(&world, goal, goal, config);
    ASSERT_EQ(flee.size(), 4u);
    EXPECT_EQ(flee.front().target.getDistance2d(goal), 3);
    EXPECT_EQ(flee.back(), move(8, 8));

    // The start is 6 away and the search ends at 2, so four steps and the start make five entries.
    config.path_type = Finder::AT_DISTANCE;
    config.stop_distance = 2;
    config.vertical_stop_distance = 0;
    Steps near = Finder::findPath(&world, at(2, 8), goal, config);
    ASSERT_EQ(near.size(), 5u);
    EXPECT_EQ(near.front().target.getDistance2d(goal), 2);

    // With a stop distance of 1 the search ends beside the goal, after five of the six steps.
    config.path_type = Finder::REACH;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    Steps reach = Finder::findPath(&world, at(2, 8), goal, config);
    ASSERT_EQ(reach.size(), 6u);
    EXPECT_EQ(reach.front().target, at(7, 8));
}

// A thread's searches reuse one table's room: a search answers the same
// route and report whatever the searches before it reached, found or forgot.
TEST_F(HexSuperPathFinderTest, SearchesInARowAnswerAsTheFirst) {
    draw(CORRIDOR);
    const Finder::PathFindConfig config = exact();
    Finder::PathDiagnostics first;
    // The reference answer, which covers only part of the corridor; the searches below leave
    // larger, smaller or unfinished tables behind before it is asked again.
    const Steps route = Finder::findPath(&world, at(6, 2), at(9, 3), config, &first);
    ASSERT_FALSE(route.empty());

    Finder::PathFindConfig partial = config;
    partial.keep_partial_result = true;
    Finder::PathFindConfig limited = config;
    limited.search_limit = 3;
    const std::pair<Finder::PathFindConfig, std::pair<HexCoord, HexCoord>> before[] = {
        {config, {at(1, 1), at(9, 3)}},   // found, larger
        {config, {at(1, 1), at(12, 1)}},  // not found: every cell reached, then forgotten
        {partial, {at(1, 1), at(12, 1)}}, // not found, kept
        {limited, {at(1, 1), at(9, 3)}},  // the limit hit
    };
    for (const auto& [earlier, ends] : before) {
        Finder::findPath(&world, ends.first, ends.second, earlier);
        // The counts are compared as well as the route, because an entry left over from an earlier
        // search could change them while the route stays the same.
        Finder::PathDiagnostics again;
        EXPECT_EQ(Finder::findPath(&world, at(6, 2), at(9, 3), config, &again), route);
        EXPECT_EQ(again.expanded, first.expanded);
        EXPECT_EQ(again.reached, first.reached);
        EXPECT_EQ(again.last, first.last);
        EXPECT_EQ(again.closest, first.closest);
    }
}

TEST_F(HexSuperPathFinderTest, LimitsStartsThatAreGoalsAndPartialResults) {
    Finder::PathFindConfig config = exact();
    Finder::PathDiagnostics report;
    // The start is tested as a goal before anything is expanded, so the path is that one cell.
    EXPECT_EQ(Finder::findPath(&world, at(3, 3), at(3, 3), config, &report), (Steps{move(3, 3)}));
    EXPECT_TRUE(report.found);
    EXPECT_EQ(report.expanded, 0);

    config.search_limit = 0;
    EXPECT_TRUE(Finder::findPath(&world, at(3, 3), at(6, 3), config, &report).empty());
    EXPECT_TRUE(report.limit_hit);
    EXPECT_EQ(report.expanded, 0);
    // With no expansion allowed, the start is the only cell known, and the partial result is a
    // path to it.
    config.keep_partial_result = true;
    EXPECT_EQ(Finder::findPath(&world, at(3, 3), at(6, 3), config), (Steps{move(3, 3)}));

    draw({"################", "#.....##########"});
    // Starting again from exact() clears both the zero limit and the partial setting used above.
    config = exact();
    EXPECT_TRUE(Finder::findPath(&world, at(1, 1), at(9, 1), config, &report).empty());
    EXPECT_FALSE(report.found);
    EXPECT_FALSE(report.limit_hit) << "it ran out of cells";
    // Cells 1 to 5 are open and the goal lies behind the wall, so the open cell nearest to it is
    // (5, 1). The partial path below ends there.
    EXPECT_EQ(report.closest, at(5, 1));
    config.keep_partial_result = true;
    EXPECT_EQ(Finder::findPath(&world, at(1, 1), at(9, 1), config),
              (Steps{move(5, 1), move(4, 1), move(3, 1), move(2, 1), move(1, 1)}));
}

// A type outside the enumeration is refused before the report is touched, so the 42 put there
// beforehand survives. A caller must not read the report as the outcome of this search.
TEST_F(HexSuperPathFinderTest, InvalidPathTypeSearchesNothing) {
    Finder::PathFindConfig config = exact();
    config.path_type = static_cast<Finder::PathType>(7);
    Finder::PathDiagnostics report;
    report.expanded = 42;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Finder::findPath(&world, at(3, 3), at(6, 3), config, &report).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error. Invalid path_type 7\n");
    EXPECT_EQ(report.expanded, 42);
}

TEST_F(HexSuperPathFinderTest, BrokenTablesYieldNoPathAndADiagnostic) {
    // Each entry holds the cost so far and the cell it was reached from; the start names itself.
    // The path is built by following those cells back from the end until the start is met, so a
    // damaged chain must end in a message and an empty path.
    Finder::VisitedTable visited;
    visited[at(1, 1)] = {0, at(1, 1), 0};
    visited[at(2, 1)] = {100, at(3, 1), 0}; // leads to a cell without an entry
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Finder::calculatePath(visited, {}, at(1, 1), at(2, 1), exact()).empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("HexSuperPathFinder:calculatePath:636"),
              std::string::npos);
    visited[at(2, 1)] = {100, at(3, 1), 0};
    // The two cells now name each other, so the walk back from (2, 1) goes round without meeting
    // (1, 1) and has to be cut off.
    visited[at(3, 1)] = {100, at(2, 1), 0}; // a loop never ends the walk
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Finder::calculatePath(visited, {}, at(1, 1), at(2, 1), exact()).empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to calculate path."), std::string::npos);
}

TEST_F(HexSuperPathFinderTest, MultiTargetFloodsAnswerEveryTargetFromOneSearch) {
    draw(CORRIDOR);
    Finder::PathFindConfig config = exact();
    // The list mixes a repeated target, the start itself, the unreachable (12, 1) and the wall
    // cell (6, 0).
    const std::vector<HexCoord> targets = {at(3, 1), at(9, 3), at(3, 1), at(1, 1), at(12, 1), at(6, 0)};
    EXPECT_TRUE(Finder::findMultiPath(&world, at(1, 1), targets, config).empty());
    EXPECT_TRUE(Finder::findMultiPathCosts(&world, at(1, 1), targets, config).empty());

    config.keep_partial_result = true;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;
    const auto paths = Finder::findMultiPath(&world, at(1, 1), targets, config);
    // Only targets the flood itself reached get a path, and the repeated one counts once. The wall
    // cell gets none, although it does get a cost below.
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths.at(at(1, 1)), (Steps{move(1, 1)}));
    EXPECT_EQ(paths.at(at(3, 1)), (Steps{move(3, 1), move(2, 1), move(1, 1)}));
    EXPECT_EQ(paths.at(at(9, 3)), CORRIDOR_PATH);

    const auto costs = Finder::findMultiPathCosts(&world, at(1, 1), targets, config);
    // A reached target answers with its own cost even when a cheaper cell lies within the stop
    // distance: (3, 1) gives 200, not the 100 of (2, 1). The wall at (6, 0) touches (5, 1) at 400
    // and (6, 1) at 500 and takes the lower.
    EXPECT_EQ(costs, (std::map<HexCoord, int64_t>{{at(1, 1), 0}, {at(3, 1), 200}, {at(9, 3), 1000},
                                                   {at(6, 0), 400}}))
        << "(6, 0) is a wall: it takes the cheapest reached cell around it";

    // Three expansions from (1, 1) reach no further than (4, 1), so (9, 3) is left out of the
    // answer.
    config.search_limit = 3;
    EXPECT_EQ(Finder::findMultiPathCosts(&world, at(1, 1), {at(3, 1), at(9, 3)}, config).count(at(9, 3)), 0u);
}

// The box look-up must give the very costs of the whole list: every cell
// around the corridor is a target, so a box one cell too tight on any side
// loses a wall target that only a reached neighbour answers.
TEST_F(HexSuperPathFinderTest, CostsWithinTheReachedBoxMatchTheCostsOfTheWholeList) {
    draw(CORRIDOR);
    // The list extends past the boxes expected below on all sides, so the look-up really has
    // something to leave out.
    std::vector<HexCoord> everyCell;
    for (int q = -3; q <= 18; ++q) {
        for (int r = -3; r <= 7; ++r) {
            for (int z = -2; z <= 4; ++z) {
                everyCell.push_back(at(q, r, z));
            }
        }
    }
    std::vector<std::pair<HexCoord, HexCoord>> asked;
    // Plays the caller's spatial index: it notes the box it was asked for and returns the targets
    // inside, with both corners included.
    const Finder::TargetsInBox inBox = [&](const HexCoord& low, const HexCoord& high) {
        asked.emplace_back(low, high);
        std::vector<HexCoord> found;
        std::copy_if(everyCell.begin(), everyCell.end(), std::back_inserter(found), [&](const HexCoord& c) {
            return c.q >= low.q && c.q <= high.q && c.r >= low.r && c.r <= high.r && c.z >= low.z && c.z <= high.z;
        });
        return found;
    };
    struct Case {
        int32_t stopDistance;
        int32_t verticalStopDistance;
        int32_t limit;
        HexCoord low;
        HexCoord high;
    };
    // The corridor's cells reach from (1, 1) to (9, 3) on level 1.
    const std::vector<Case> cases = {{1, 1, 1000, at(0, 0, 0), at(10, 4, 2)},
                                     {2, 0, 1000, at(-1, -1, 1), at(11, 5, 1)},
                                     {0, 2, 1000, at(1, 1, -1), at(9, 3, 3)},
                                     {1, 1, 3, at(0, 0, 0), at(5, 2, 2)}};
    // The expected box is that of the reached cells, widened by the stop distance in q and r and
    // by the vertical one in z. For 2/0 the corridor's (1, 1, 1) to (9, 3, 1) becomes (-1, -1, 1)
    // to (11, 5, 1). With a limit of 3 only (1, 1) to (4, 1) are reached, which gives (0, 0, 0) to
    // (5, 2, 2).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stopDistance << "/" << c.verticalStopDistance << " limit "
                                        << c.limit);
        Finder::PathFindConfig config = exact();
        config.keep_partial_result = true;
        config.stop_distance = c.stopDistance;
        config.vertical_stop_distance = c.verticalStopDistance;
        config.search_limit = c.limit;
        asked.clear();
        const auto within = Finder::findMultiPathCostsWithin(&world, at(1, 1), inBox, config);
        EXPECT_EQ(within, Finder::findMultiPathCosts(&world, at(1, 1), everyCell, config));
        EXPECT_FALSE(within.empty());
        // Equal costs would not reveal a box that is too large or asked for in pieces, so the
        // number of requests and the corners are checked too.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, c.low);
        EXPECT_EQ(asked[0].second, c.high);
    }
    // A flood that keeps nothing reaches no target and asks for none.
    Finder::PathFindConfig config = exact();
    asked.clear();
    EXPECT_TRUE(Finder::findMultiPathCostsWithin(&world, at(1, 1), inBox, config).empty());
    EXPECT_TRUE(asked.empty());
}

// The paths handed out one at a time, and the paths of the box look-up,
// are the very paths of the whole list: on a map of doors, a ladder, steps
// and holes, with targets repeated, walled and off the grid, for a flood
// that may reach the whole world (its table is indexed by column) and for
// floods cut short.
TEST_F(HexSuperPathFinderTest, VisitedAndBoxedPathsMatchTheWholeList) {
    draw({
        "################",
        "#..D..s.S...h..#",
        "#.####.####.##.#",
        "#.#H..........D#",
        "#...##..####...#",
        "################",
    });
    std::vector<HexCoord> everyCell;
    for (int q = -2; q <= 17; ++q) {
        for (int r = -2; r <= 7; ++r) {
            for (int z = -1; z <= 5; ++z) {
                everyCell.push_back(at(q, r, z));
            }
        }
    }
    std::vector<HexCoord> targets = everyCell;
    // The repeats are copied from everyCell, not from targets, because an insertion may move the
    // elements of targets and invalidate iterators into it.
    targets.insert(targets.end(), everyCell.begin(), everyCell.begin() + 40); // repeated ones
    // Hands the targets over against their sorted order, so an answer in input order would fail
    // the comparison below.
    std::reverse(targets.begin(), targets.end());
    const Finder::TargetsInBox inBox = [&](const HexCoord& low, const HexCoord& high) {
        std::vector<HexCoord> found;
        std::copy_if(everyCell.begin(), everyCell.end(), std::back_inserter(found), [&](const HexCoord& c) {
            return c.q >= low.q && c.q <= high.q && c.r >= low.r && c.r <= high.r && c.z >= low.z && c.z <= high.z;
        });
        return found;
    };
    for (int32_t limit : {2000, 100, 5}) {
        for (bool closesDoors : {false, true}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " closes doors " << closesDoors);
            Finder::PathFindConfig config = exact();
            config.keep_partial_result = true;
            config.opens_doors = true;
            config.closes_doors = closesDoors;
            config.uses_ladders = true;
            config.search_limit = limit;
            const std::map<HexCoord, Steps> expected = Finder::findMultiPath(&world, at(1, 1), targets, config);
            ASSERT_FALSE(expected.empty());
            std::vector<std::pair<HexCoord, Steps>> visited;
            Finder::visitMultiPaths(&world, at(1, 1), targets, config,
                                    [&](const HexCoord& target, const Steps& steps) { visited.emplace_back(target, steps); });
            // A map iterates in ascending key order with each key once, so this equality also
            // requires the visits to come sorted and without repeats.
            const std::vector<std::pair<HexCoord, Steps>> expectedInOrder(expected.begin(), expected.end());
            EXPECT_EQ(visited, expectedInOrder);
            EXPECT_EQ(Finder::findMultiPathWithin(&world, at(1, 1), inBox, config), expected);
        }
    }
    // A flood that keeps nothing hands out nothing and asks for no box.
    Finder::PathFindConfig config = exact();
    // Both callbacks raise the same counter, so zero at the end shows that neither was called.
    int calls = 0;
    Finder::visitMultiPaths(&world, at(1, 1), targets, config, [&](const HexCoord&, const Steps&) { ++calls; });
    const Finder::TargetsInBox countingBox = [&](const HexCoord& low, const HexCoord& high) {
        ++calls;
        return inBox(low, high);
    };
    EXPECT_TRUE(Finder::findMultiPathWithin(&world, at(1, 1), countingBox, config).empty());
    EXPECT_EQ(calls, 0);
}

TEST_F(HexSuperPathFinderTest, MultiPathTiesResolveToTheSmallerCell) {
    Finder::PathFindConfig config = exact();
    config.keep_partial_result = true;
    // (2, 2) is two steps away by (1, 2) or by (2, 1), at 200 either way, and the smaller cell (1,
    // 2) has to win. Repeating the search shows that the choice does not depend on what an earlier
    // run left behind.
    for (int run = 0; run < 3; ++run) {
        const auto paths = Finder::findMultiPath(&world, at(1, 1), {at(2, 2)}, config);
        EXPECT_EQ(paths.at(at(2, 2)), (Steps{move(2, 2), move(1, 2), move(1, 1)}));
    }
}

// ---------------------------------------------------------------- creature configuration

TEST_F(HexSuperPathFinderTest, CreatureConfigurationComesFromItsEffectiveProperties) {
    HexCreature* creature = addCreature(5, at(4, 4));
    creature->setProperty(HexCreature::OPENS_DOORS, 1, flat_world::EFFECTIVE);
    // An ability counts as present for the value 2 as well as for 1.
    creature->setProperty(HexCreature::USES_LADDERS, 2, flat_world::EFFECTIVE);
    creature->setProperty(HexCreature::MOVE_PROFILE, -1, flat_world::EFFECTIVE);
    drain();
    Finder::PathFindConfig config = Finder::createPathConfig(&world, 5);
    EXPECT_EQ(config.path_type, Finder::REACH);
    EXPECT_EQ(config.move_profile_id, ~uint64_t{0}) << "widened with sign";
    EXPECT_EQ(config.path_cost_profile_id, 0u);
    EXPECT_EQ(config.clearance_height, 2);
    EXPECT_EQ(config.step_height, 1);
    EXPECT_EQ(config.search_limit, 250);
    EXPECT_EQ(config.stop_distance, 1);
    EXPECT_EQ(config.vertical_stop_distance, 1);
    EXPECT_FALSE(config.keep_partial_result);
    EXPECT_TRUE(config.opens_doors);
    EXPECT_FALSE(config.closes_doors);
    EXPECT_FALSE(config.moves_items);
    EXPECT_TRUE(config.uses_ladders);
    EXPECT_FALSE(config.uses_ropes);
    EXPECT_EQ(config.rope_step_height, 0);

    // These values differ from what the creature's properties give, so the refresh shows which
    // fields it overwrites: the rope fields fall back to false and 0, while the limit stays.
    config.search_limit = 9;
    config.uses_ropes = true;
    config.rope_step_height = 4;
    Finder::refreshCreatureConfig(&world, 5, config);
    EXPECT_FALSE(config.uses_ropes);
    EXPECT_EQ(config.rope_step_height, 0);
    EXPECT_EQ(config.search_limit, 9) << "only the profile and the rope ability are read again";
}

TEST_F(HexSuperPathFinderTest, OneStepTestsAndTheRandomDirection) {
    draw({"################", "#...############", "#.##############"});
    addCreature(5, at(2, 1));
    addCreature(6, at(3, 1));
    EXPECT_FALSE(Finder::isMoveForbidden(&world, 5, HexCoord2d::DIRECTION_4)) << "free grass";
    EXPECT_TRUE(Finder::isMoveForbidden(&world, 5, HexCoord2d::DIRECTION_1)) << "occupied";
    EXPECT_TRUE(Finder::isMoveForbidden(&world, 5, HexCoord2d::DIRECTION_5)) << "wall";
    EXPECT_FALSE(Finder::isEnteringForbiddenTile(&world, 5, at(1, 1))) << "no cost profile";

    // Directions 3 (to (1, 2)) and 4 (to (1, 1)) are allowed: one draw picks one.
    HexRandom::seed(99);
    const auto picked = Finder::pickRandomAllowedDirection(&world, 5);
    // Takes the draw that follows the choice. Replaying the seed with a single draw from 0 to 1
    // must predict the direction and then arrive at this same number, which proves that picking
    // uses exactly one draw.
    const int32_t next = HexRandom::getUniformInt(0, 1000);
    HexRandom::seed(99);
    const int32_t index = HexRandom::getUniformInt(0, 1);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, index == 0 ? HexCoord2d::DIRECTION_3 : HexCoord2d::DIRECTION_4);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000), next);

    // Creature 6 is shut in: nothing allowed, nothing drawn.
    terrain->setTile(at(3, 1, 2), flat_world::tileId("air"));
    // Creatures 7 and 8 take (1, 1) and (1, 2), the two cells that were open to creature 5, so it
    // has no direction left to pick.
    addCreature(7, at(1, 1));
    addCreature(8, at(1, 2));
    HexRandom::seed(99);
    EXPECT_FALSE(Finder::pickRandomAllowedDirection(&world, 5).has_value());
    // With the seed set just before the call, this equals the first number of a fresh sequence
    // only if the empty choice drew nothing.
    const int32_t first = HexRandom::getUniformInt(0, 1000);
    HexRandom::seed(99);
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000), first);
}

} // namespace
