#include "pathfinding/HexSuperPathFinder.h"

#include "PathTerrain.h"
#include "terrain/HexRopeManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace path_terrain;

class HexSuperPathFinderThreadsTest : public PathTerrainTest {};

// Four threads search with every special move allowed while the main thread
// opens and closes a door, moves items on and off an item tile, and publishes
// new rope links. A search never crashes, and the part of the terrain that
// never changes always gives the path the main thread finds.
TEST_F(HexSuperPathFinderThreadsTest, SearchesRunWhileTheMainThreadChangesDoorsItemsAndRopes) {
    draw({"################", "#...D...I..H...#", "#.............##", "################"});
    Finder::PathFindConfig config = exact();
    config.opens_doors = true;
    config.closes_doors = true;
    config.moves_items = true;
    config.uses_ladders = true;
    config.uses_ropes = true;
    config.rope_step_height = 3;
    const Steps fixed = Finder::findPath(&world, at(1, 2), at(12, 2), config);
    ASSERT_FALSE(fixed.empty());

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> searches{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            while (!done) {
                Finder::findPath(&world, at(1, 1), at(14, 1), config);
                Finder::findMultiPathCosts(&world, at(2, 1), {at(9, 1), at(13, 1)}, config);
                if (t == 0 && Finder::findPath(&world, at(1, 2), at(12, 2), config) != fixed) {
                    ++mismatches;
                }
                ++searches;
            }
        });
    }
    const uint64_t closed = flat_world::tileId("wooden_door_closed");
    const uint64_t open = flat_world::tileId("wooden_door_open");
    for (int round = 0; round < 200 || searches < 40; ++round) {
        const uint64_t door = round % 2 == 0 ? open : closed;
        terrain->setTile(at(4, 1, 2), door);
        terrain->setTile(at(4, 1, 3), door);
        const uint64_t item = 1000 + static_cast<uint64_t>(round);
        const bool unmovable = round % 3 == 0;
        putItem(item, at(8, 1), unmovable ? static_cast<int32_t>(HexItem::UNMOVABLE) : 0, unmovable ? 7 : 0);
        if (round % 2 == 1) {
            terrain->removeItemFromTile(at(8, 1), item - 1);
        }
        world.getRopeManager()->publishRopeLinks({{at(3, 1), {at(4, 1, 4), at(4, 0, 4)}}});
        drain();
    }
    done = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
