#include "pathfinding/WaypointGenerator.h"

#include "WaypointTerrain.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace waypoint_terrain;
using Coords = std::vector<HexCoord>;

// The next value of the shared generator after the given seed and `draws`
// draws in 0..1, to tell how many draws a step made.
int32_t valueAfter(uint32_t seed, int draws) {
    HexRandom::seed(seed);
    for (int i = 0; i < draws; ++i) {
        HexRandom::getUniformInt(0, 1);
    }
    return HexRandom::getUniformInt(0, 1000000);
}

// Two rooms joined by a one-wide corridor of 20 cells (q 10 to 29 on r = 4).
std::vector<Box> twoRooms(int corridorEnd) {
    return {{1, 8, 1, 8, '.'}, {9, corridorEnd, 4, 4, '.'}, {corridorEnd + 1, corridorEnd + 10, 1, 8, '.'}};
}

class WaypointGeneratorTest : public WaypointTerrainTest {
protected:
    WaypointGenerator& crawl(const Coords& starts) {
        generator = std::make_unique<WaypointGenerator>(world.get());
        generator->initializeFrontier(starts);
        generator->crawlTerrain();
        return *generator;
    }
    const WaypointGenerator::CrawlStepNode& node(const HexCoord& p) { return generator->getCrawlNodes().at(p); }

    std::unique_ptr<WaypointGenerator> generator;
};

TEST_F(WaypointGeneratorTest, CrawlRecordsTheCheapestStepOfEachKind) {
    build(16, {"################",
               "#.....##########",
               "#...mm##########",
               "#.HuuD.#########",
               "#.I.J###########"});
    crawl({at(1, 1)});
    struct Case {
        HexCoord position;
        int distance;
        HexCoord previous;
        bool oneWay;
    };
    const std::vector<Case> cases = {
        {at(1, 1), 0, at(1, 1), false},         // the start
        {at(2, 2), 200, at(2, 1), false},       // walking
        {at(2, 3), 300, at(2, 2), false},       // the ladder's base...
        {at(2, 3, 8), 300, at(2, 2), false},    // ...and its top, both one special step away
        {at(3, 3, 8), 400, at(2, 3, 8), false}, // walking on the upper floor
        {at(4, 2, 4), 100300, at(4, 1), true},  // a long step up three levels
        {at(2, 4), 1000300, at(1, 4), true},    // through an item lying as a tile
        {at(3, 4), 1000400, at(2, 4), false},   // walking on from there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.toStr());
        ASSERT_EQ(generator->getCrawlNodes().count(c.position), 1u);
        EXPECT_EQ(node(c.position).distance, c.distance);
        EXPECT_EQ(node(c.position).previous, c.previous);
        EXPECT_EQ(node(c.position).one_way, c.oneWay);
    }
    // An item with rock above it opens no way, and the door leads from ground
    // the crawl never reaches.
    EXPECT_EQ(generator->getCrawlNodes().count(at(4, 4)), 0u);
    EXPECT_EQ(generator->getCrawlNodes().count(at(6, 3)), 0u);
}

TEST_F(WaypointGeneratorTest, AWalkingRouteBeatsALongStepAndADoorIsOneStep) {
    build(16, {"################",
               "#.23m###########",
               "#.##############",
               "#.D.############"});
    crawl({at(1, 1)});
    EXPECT_EQ(node(at(4, 1, 4)).distance, 300) << "up the stair, not the long step";
    EXPECT_FALSE(node(at(4, 1, 4)).one_way);
    EXPECT_EQ(node(at(2, 3)).distance, 300) << "the door's floor";
    EXPECT_EQ(node(at(3, 3)).distance, 400);
}

TEST_F(WaypointGeneratorTest, ATileWithoutWalkSpeedIsNotCrossed) {
    constexpr uint64_t STILL = 203;
    HexTile::PropertyRow still{};
    still[HexTile::TYPE_ID] = static_cast<int32_t>(STILL);
    still[HexTile::VALID] = 1;
    still[HexTile::PASSABLE_CREATURES] = 1;
    still[HexTile::WALK_SPEED] = 0;
    HexTile::setTypeProperties(STILL, still);
    build(16, {"################", "#.....##########"});
    setType(at(3, 1, 2), STILL);
    crawl({at(1, 1)});
    HexTile::setTypeProperties(STILL, HexTile::PropertyRow{});
    EXPECT_EQ(generator->getCrawlNodes().count(at(2, 1)), 1u);
    for (int q = 3; q <= 5; ++q) {
        EXPECT_EQ(generator->getCrawlNodes().count(at(q, 1)), 0u) << q;
    }
}

TEST_F(WaypointGeneratorTest, StartsAreCrawledOnceAndNoStartCrawlsNothing) {
    build(16, {"################", "#.....##########"});
    const int32_t untouched = valueAfter(9, 0);
    HexRandom::seed(9);
    WaypointGenerator empty(world.get());
    EXPECT_TRUE(empty.calculateDeadEnds({}).empty());
    EXPECT_TRUE(empty.getCrawlNodes().empty());
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), untouched) << "no draw";

    crawl({at(2, 1), at(2, 1), at(5, 1)});
    EXPECT_EQ(generator->getStartPositions(), (Coords{at(2, 1), at(5, 1)}));
    EXPECT_EQ(node(at(5, 1)).distance, 0);
    EXPECT_EQ(node(at(4, 1)).distance, 100);
}

TEST_F(WaypointGeneratorTest, DeadEndsAreTipsWithFewNeighboursNoneFarther) {
    // A corridor from an open room; its tip has one crawled neighbour.
    build(24, picture(24, {{1, 6, 1, 6, '.'}, {7, 14, 3, 3, '.'}}));
    crawl({at(3, 3)});
    generator->findDeadEnds();
    const Coords& deadEnds = generator->getDeadEnds();
    EXPECT_NE(std::find(deadEnds.begin(), deadEnds.end(), at(14, 3)), deadEnds.end());
    // Corridor cells have a farther neighbour; room cells have more than three neighbours.
    for (const HexCoord& p : {at(10, 3), at(3, 3), at(4, 4)}) {
        EXPECT_EQ(std::find(deadEnds.begin(), deadEnds.end(), p), deadEnds.end()) << p;
    }
    // The room's acute corners have two or three neighbours, all nearer.
    EXPECT_NE(std::find(deadEnds.begin(), deadEnds.end(), at(1, 1)), deadEnds.end());
    EXPECT_NE(std::find(deadEnds.begin(), deadEnds.end(), at(6, 6)), deadEnds.end());
}

TEST_F(WaypointGeneratorTest, DeadEndsFollowTheRuleOnEveryKindOfCell) {
    // Rooms against the grid's edges, corridors, caves, ledges, stairs, a
    // ladder to an upper floor and a door: every crawled position is judged
    // by the rule itself, its 18 surrounding positions looked up one by one.
    build(24, {"......#..c..............",
               "......#..c..mm..........",
               "..23..#..c..m...........",
               "..32..D..c......###.....",
               "......#.......#Huuu#....",
               "......#.......#uuuu#....",
               "####.###......######....",
               "........................",
               ".#######################",
               ".####33#################",
               "......3#################",
               "####33##################"});
    crawl({at(2, 0), at(7, 7)});
    // The corridor's tip, ringed by stairs two levels up that the crawl
    // reaches but the rule does not count.
    ASSERT_NE(generator->getCrawlNodes().count(at(6, 10, 3)), 0u);
    generator->findDeadEnds();
    Coords expected;
    for (const auto& [p, node] : generator->getCrawlNodes()) {
        int count = 0;
        bool farther = false;
        for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
            for (int h = -1; h <= 1; ++h) {
                const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(d);
                auto found = generator->getCrawlNodes().find(HexCoord(p.q + step.q, p.r + step.r, p.z + h));
                if (found != generator->getCrawlNodes().end()) {
                    ++count;
                    farther = farther || found->second.distance > node.distance;
                }
            }
        }
        if (count <= 3 && !farther) {
            expected.push_back(p);
        }
    }
    EXPECT_EQ(generator->getDeadEnds(), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), at(5, 10)), expected.end());
}

TEST_F(WaypointGeneratorTest, SamplesAreEveryCrawledLevelOfEveryTenthColumn) {
    build(25, picture(25, {{0, 24, 0, 24, '.'}, {10, 10, 10, 10, 'm'}}));
    crawl({at(12, 12)});
    generator->findDeadEnds();
    EXPECT_EQ(generator->getSamplePositions(),
              (Coords{at(0, 0), at(0, 10), at(0, 20), at(10, 0), at(10, 10, 4), at(10, 20), at(20, 0), at(20, 10),
                      at(20, 20)}));
}

TEST_F(WaypointGeneratorTest, NearbyDeadEndsKeepTheFirstAfterTheShuffle) {
    // Two corridor tips five steps apart, and no other dead end.
    build(24, picture(24, {{1, 12, 3, 3, '.'}, {10, 10, 4, 6, '.'}}));
    crawl({at(1, 3)});
    generator->findDeadEnds();
    ASSERT_EQ(generator->getDeadEnds(), (Coords{at(10, 6), at(12, 3)}));
    std::set<HexCoord> firsts;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        WaypointGenerator g(world.get());
        HexRandom::seed(seed);
        const Coords kept = g.calculateDeadEnds({at(1, 3)});
        // Replay the draws: the survivor among the tips is the one the shuffle put first.
        Coords order = [&] {
            WaypointGenerator replay(world.get());
            replay.initializeFrontier({at(1, 3)});
            replay.crawlTerrain();
            replay.findDeadEnds();
            Coords all = replay.getDeadEnds();
            HexRandom::seed(seed);
            HexRandom::shuffle(all.begin(), all.end());
            return all;
        }();
        EXPECT_EQ(kept, Coords{order.front()});
        firsts.insert(order.front());
    }
    EXPECT_EQ(firsts.size(), 2u) << "the seeds chosen give both orders";
}

TEST_F(WaypointGeneratorTest, OneDeadEndMakesNoDraw) {
    build(16, {"################", "#.....##########"});
    const int32_t untouched = valueAfter(11, 0);
    HexRandom::seed(11);
    WaypointGenerator g(world.get());
    EXPECT_EQ(g.calculateDeadEnds({at(1, 1)}), (Coords{at(5, 1)}));
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), untouched);
}

TEST_F(WaypointGeneratorTest, SpaceReachedOnlyByLongStepsGetsItsOwnStart) {
    // A ledge three levels above the room, reached only by long steps; a
    // second ledge far from the first.
    build(24, picture(24, {{1, 8, 1, 8, '.'}, {9, 12, 2, 5, 'm'}, {1, 4, 9, 11, 'm'}}));
    crawl({at(3, 3)});
    generator->findRegionStarts();
    const Coords& starts = generator->getStartPositions();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], at(3, 3));
    // Each ledge's start is its long-step cell with the lowest distance, the first in coordinate order among equals.
    for (const HexCoord& extra : {starts[1], starts[2]}) {
        EXPECT_EQ(extra.z, 4);
        EXPECT_TRUE(node(extra).one_way);
        for (const auto& [p, n] : generator->getCrawlNodes()) {
            if (p.z == 4 && n.one_way && (p.r >= 9) == (extra.r >= 9)) {
                EXPECT_TRUE(n.distance > node(extra).distance || (n.distance == node(extra).distance && !(p < extra)))
                    << p << " before " << extra;
            }
        }
    }
    EXPECT_LT(starts[1], starts[2]) << "added in coordinate order of their groups' roots";
}

TEST_F(WaypointGeneratorTest, RouteCountsIncludeRoutesFromAddedStarts) {
    // A ledge with a long arm, reached from the room only by long steps.
    build(32, picture(32, {{1, 6, 1, 6, '.'}, {7, 9, 3, 3, 'm'}, {10, 25, 3, 3, 'm'}}));
    crawl({at(3, 3)});
    generator->findRegionStarts();
    generator->findDeadEnds();
    generator->calculatePaths();
    const auto& counts = generator->getPathCounts();
    ASSERT_EQ(generator->getStartPositions().size(), 2u);
    EXPECT_EQ(generator->getStartPositions()[1], at(7, 3, 4));
    // The ledge's far tip is counted on the route from the ledge's own start.
    ASSERT_EQ(counts.count(at(25, 3, 4)), 1u);
    EXPECT_GE(counts.at(at(20, 3, 4)), 1);
}

TEST_F(WaypointGeneratorTest, ForkOfTwoRoutesIsABranch) {
    // A trunk along r = 5 that forks at (6, 5): one arm goes on along r = 5,
    // the other down along q = 6.
    build(24, picture(24, {{1, 10, 5, 5, '.'}, {6, 6, 6, 9, '.'}}));
    crawl({at(1, 5)});
    generator->findDeadEnds();
    ASSERT_EQ(generator->getDeadEnds(), (Coords{at(6, 9), at(10, 5)}));
    generator->calculatePaths();
    EXPECT_EQ(generator->getPathCounts().at(at(5, 5)), 2);
    EXPECT_EQ(generator->getPathCounts().at(at(6, 5)), 2);
    EXPECT_EQ(generator->getPathCounts().at(at(7, 5)), 1);
    generator->findPathBranches();
    EXPECT_EQ(generator->getWaypoints(), Coords{at(6, 5)});
}

TEST_F(WaypointGeneratorTest, SingleRoutePicksOneRouteCellWithOneDraw) {
    build(16, {"################", "#........#######"});
    crawl({at(1, 1)});
    generator->findDeadEnds();
    generator->calculatePaths();
    ASSERT_EQ(generator->getPathCounts().size(), 8u);
    HexRandom::seed(21);
    generator->findPathBranches();
    HexRandom::seed(21);
    const int32_t j = HexRandom::getUniformInt(0, 7);
    EXPECT_EQ(generator->getWaypoints(), Coords{at(1 + j, 1)});

    // No route at all: nothing to pick and no draw.
    WaypointGenerator none(world.get());
    const int32_t untouched = valueAfter(22, 0);
    HexRandom::seed(22);
    none.findPathBranches();
    EXPECT_TRUE(none.getWaypoints().empty());
    EXPECT_EQ(HexRandom::getUniformInt(0, 1000000), untouched);
}

TEST_F(WaypointGeneratorTest, LongCorridorGetsALandingAtEachMouthAndTheyBecomeTheWaypoints) {
    build(48, picture(48, twoRooms(30)));
    HexRandom::seed(5);
    WaypointGenerator g(world.get());
    const Coords waypoints = g.generateWaypoints({at(3, 3)});
    EXPECT_EQ(g.getCorridorLandings(), (Coords{at(8, 5), at(31, 3)}));
    EXPECT_EQ(waypoints, (Coords{at(8, 5), at(31, 3)})) << "the start is no waypoint";
    // A landing has at least four walking neighbours on its level, the corridor's cells two.
    EXPECT_GE(g.countSameHeightNeighbours(at(8, 5)), 4);
    EXPECT_EQ(g.countSameHeightNeighbours(at(20, 4)), 2);

    WaypointGenerator again(world.get());
    EXPECT_EQ(again.calculateCorridorLandings({at(3, 3)}), g.getCorridorLandings());
}

TEST_F(WaypointGeneratorTest, ShortClosedOrPocketedPassagesGetNoLanding) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        HexCoord start;
    };
    // A hex ring of radius 3 around (8, 8): corridor cells only.
    std::vector<Box> ring;
    for (const HexCoord2d& c : HexCoord2d::generateRingCoords(3, HexCoord2d(8, 8))) {
        ring.push_back({c.q, c.q, c.r, c.r, '.'});
    }
    const std::vector<Case> cases = {
        {"a passage of one corridor cell", twoRooms(11), at(3, 3)},
        {"a passage into a closed pocket", {{1, 8, 1, 8, '.'}, {9, 20, 4, 4, '.'}}, at(3, 3)},
        {"a ring", ring, at(5, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(32, picture(32, c.boxes));
        WaypointGenerator g(world.get());
        EXPECT_TRUE(g.calculateCorridorLandings({c.start}).empty());
    }
}

TEST_F(WaypointGeneratorTest, BranchesNearAnEarlierWaypointAreDropped) {
    // The fork of a Y lies nine steps from the start, which removes it; the
    // fork of a Y far from the start stays.
    struct Case {
        int trunkLength;
        bool kept;
    };
    for (const Case& c : {Case{9, false}, Case{25, true}}) {
        SCOPED_TRACE(c.trunkLength);
        const int fork = 1 + c.trunkLength;
        build(64, picture(64, {{1, fork + 10, 5, 5, '.'}, {fork, fork, 6, 16, '.'}}));
        crawl({at(1, 5)});
        generator->findDeadEnds();
        generator->calculatePaths();
        generator->findPathBranches();
        ASSERT_EQ(generator->getWaypoints(), Coords{at(fork, 5)});
        generator->findCorridors();
        generator->filterBranches();
        EXPECT_EQ(generator->getWaypoints(), c.kept ? Coords{at(fork, 5)} : Coords{});
    }
}

TEST_F(WaypointGeneratorTest, DebugMarkersWriteTheFindingsAsTiles) {
    build(24, picture(24, {{1, 10, 5, 5, '.'}, {6, 6, 6, 9, '.'}}));
    crawl({at(1, 5)});
    generator->findDeadEnds();
    generator->calculatePaths();
    generator->findPathBranches();
    generator->markPaths();
    generator->markDeadEnds();
    generator->markBranches();
    drain();
    auto typeAt = [&](const HexCoord& p) { return terrain->getTile(p).getTypeId(); };
    EXPECT_EQ(typeAt(at(10, 5)), flat_world::tileId("hole_dirt"));
    EXPECT_EQ(typeAt(at(6, 9)), flat_world::tileId("hole_dirt"));
    EXPECT_EQ(typeAt(at(6, 5)), flat_world::tileId("yellow_marker"));
    EXPECT_EQ(typeAt(at(3, 5)), flat_world::tileId("red_dirt"));
    EXPECT_EQ(typeAt(at(3, 4, 2)), flat_world::tileId("stone")) << "nothing else changes";
}

} // namespace
