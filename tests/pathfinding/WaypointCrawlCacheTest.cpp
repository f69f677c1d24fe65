// The crawl's kept steps: a crawl that takes them from the cache finds what a
// crawl without one finds, also after tiles changed, and a change forgets
// exactly the positions in or beside the changed column.
#include "pathfinding/WaypointCrawlCache.h"

#include "WaypointTerrain.h"
#include "pathfinding/WaypointGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace waypoint_terrain;
using Nodes = std::map<HexCoord, WaypointGenerator::CrawlStepNode>;

class WaypointCrawlCacheTest : public WaypointTerrainTest {
protected:
    // The crawl's nodes and, for the generator's later steps, its walking neighbours.
    struct Crawl {
        Nodes nodes;
        std::map<HexCoord, std::vector<HexCoord>> walking;
    };
    Crawl crawl(const std::vector<HexCoord>& starts, WaypointCrawlCache* cache) {
        WaypointGenerator generator(world.get(), cache);
        generator.initializeFrontier(starts);
        generator.crawlTerrain();
        Crawl result{generator.getCrawlNodes(), {}};
        for (const auto& entry : result.nodes) {
            generator.collectWalkingNeighbours(entry.first, result.walking[entry.first]);
        }
        return result;
    }
    static void expectSame(const Crawl& cached, const Crawl& fresh) {
        ASSERT_EQ(cached.nodes.size(), fresh.nodes.size());
        for (const auto& [position, node] : fresh.nodes) {
            SCOPED_TRACE(position.toStr());
            ASSERT_EQ(cached.nodes.count(position), 1u);
            const WaypointGenerator::CrawlStepNode& other = cached.nodes.at(position);
            EXPECT_EQ(other.distance, node.distance);
            EXPECT_EQ(other.previous, node.previous);
            EXPECT_EQ(other.one_way, node.one_way);
        }
        EXPECT_EQ(cached.walking, fresh.walking);
    }
};

TEST_F(WaypointCrawlCacheTest, CrawlsWithKeptStepsMatchFreshCrawlsAsTheTerrainChanges) {
    // Ground, a stair, a ledge, a ladder to an upper floor, a door and an item
    // lying as a tile; the rock at q = 9 .. 10 parts two rooms.
    build(20, {"....#.....#.........",
               ".23m#.....#.........",
               "....D.....#..uuuu...",
               "..I.#.....#.Huuuu...",
               "....#.....#.........",
               "....#.....#........."});
    WaypointCrawlCache cache;
    const std::vector<HexCoord> starts{at(0, 0)};
    expectSame(crawl(starts, &cache), crawl(starts, nullptr));
    EXPECT_GT(cache.size(), 40u);
    // Again on the same terrain, every step from the cache.
    const std::size_t kept = cache.size();
    expectSame(crawl(starts, &cache), crawl(starts, nullptr));
    EXPECT_EQ(cache.size(), kept);

    // Digging through the rock joins the far room; a stone on the ground
    // and the stair's top removed change the steps beside them.
    for (int z = 2; z <= ROCK_TOP; ++z) {
        terrain->setTile(at(10, 2, z), flat_world::tileId("air"));
        terrain->setTile(at(9, 2, z), flat_world::tileId("air"));
    }
    terrain->setTile(at(6, 4, 2), flat_world::tileId("stone"));
    terrain->setTile(at(2, 1, 3), flat_world::tileId("air"));
    drain();
    expectSame(crawl(starts, &cache), crawl(starts, nullptr));
    // A start in the far room, crawling back through the opening.
    expectSame(crawl({at(15, 5)}, &cache), crawl({at(15, 5)}, nullptr));
}

TEST_F(WaypointCrawlCacheTest, AChangedColumnForgetsItsOwnAndItsNeighboursPositions) {
    build(20, picture(20, {{0, 19, 0, 19, '.'}}));
    WaypointCrawlCache cache;
    crawl({at(5, 5)}, &cache);
    terrain->setTile(at(5, 5, 6), flat_world::tileId("stone")); // far above the ground, but a change all the same
    drain();
    cache.refresh(terrain);
    EXPECT_EQ(cache.find(at(5, 5)), nullptr);
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(d);
        EXPECT_EQ(cache.find(at(5 + step.q, 5 + step.r)), nullptr) << d;
    }
    EXPECT_NE(cache.find(at(7, 5)), nullptr);
    EXPECT_NE(cache.find(at(5, 3)), nullptr);
    EXPECT_EQ(cache.find(HexCoord(-1, 5, 1)), nullptr) << "off the grid";
    // A terrain of another size starts over.
    world.reset();
    build(16, picture(16, {{0, 15, 0, 15, '.'}}));
    cache.refresh(terrain);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
