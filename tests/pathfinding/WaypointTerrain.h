// Hand-made terrains for the waypoint tests: a server world of a chosen size
// (not only the 16 x 16 of the flat fixture), drawn row by row (rows are r,
// characters q). Every column starts as rock whose top (20) no creature can
// climb to; the picture then opens it:
//   '#' rock                          '.' ground: stands on the grass at 1
//   'c' cave: ground under a roof at 4 (two levels of headroom)
//   'm' ledge: stands at 4, three levels above the ground (long steps only)
//   'u' upper floor: stands at 8, out of reach of any step from the ground
//   'H' ladder from the ground (base at 1) to its top at 8, beside upper floor
//   'D' a closed door two tiles high on the ground
//   '2', '3' a stone stair: stands at 2 or at 3
//   'I' an item lying as a tile above the grass, room above it
//   'J' the same with rock above the item (nothing to clear a way through)
// Positions are (q, r, z); at(q, r) is a ground cell.
#pragma once

#include "TestPaths.h"
#include "HexWorld.h"
#include "FlatWorldFixture.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace waypoint_terrain {

inline constexpr int ROCK_TOP = 20;
inline constexpr uint64_t ITEM_TILE_TYPE = 202;

inline HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// An opening of a picture: columns q0..q1 of rows r0..r1 drawn as c.
struct Box {
    int q0, q1, r0, r1;
    char c;
};

class WaypointTerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        flat_world::loadShippedTiles();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        HexTile::PropertyRow itemTile{};
        itemTile[HexTile::TYPE_ID] = static_cast<int32_t>(ITEM_TILE_TYPE);
        itemTile[HexTile::VALID] = 1;
        itemTile[HexTile::ITEM_TILE] = 1;
        itemTile[HexTile::WALK_SPEED] = 100;
        HexTile::setTypeProperties(ITEM_TILE_TYPE, itemTile);
    }
    void TearDown() override {
        world.reset();
        HexTile::setTypeProperties(ITEM_TILE_TYPE, HexTile::PropertyRow{});
        EventHandler::getInstance()->reset();
    }

    static void drain() { EventHandler::getInstance()->processEvents(); }

    // A flat server world of the size, drawn from the picture.
    HexWorld* build(int size, const std::vector<std::string>& rows) {
        world = std::make_unique<HexWorld>(size, true, "test_world", 0, nullptr);
        testing::internal::CaptureStdout();
        const bool built = world->initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built);
        terrain = world->getTerrain();
        const uint64_t stone = flat_world::tileId("stone");
        for (int q = 0; q < size; ++q) {
            for (int r = 0; r < size; ++r) {
                char c = '#';
                if (r < static_cast<int>(rows.size()) && q < static_cast<int>(rows[r].size())) {
                    c = rows[r][q];
                }
                auto fill = [&](int from, int to, uint64_t type) {
                    for (int z = from; z <= to; ++z) {
                        terrain->setTile(at(q, r, z), type);
                    }
                };
                switch (c) {
                case '.': break;
                case 'c': fill(4, ROCK_TOP, stone); break;
                case 'm': fill(2, 4, stone); break;
                case '2': fill(2, 2, stone); break;
                case '3': fill(2, 3, stone); break;
                case 'u': fill(2, 8, stone); break;
                case 'H': fill(2, 8, flat_world::tileId("ladder")); break;
                case 'D': fill(2, 3, flat_world::tileId("wooden_door_closed")); break;
                case 'I': setType(at(q, r, 2), ITEM_TILE_TYPE); break;
                case 'J':
                    setType(at(q, r, 2), ITEM_TILE_TYPE);
                    fill(3, ROCK_TOP, stone);
                    break;
                default: fill(2, ROCK_TOP, stone); break;
                }
            }
        }
        drain();
        return world.get();
    }

    static std::vector<std::string> picture(int size, const std::vector<Box>& boxes) {
        std::vector<std::string> rows(static_cast<std::size_t>(size), std::string(static_cast<std::size_t>(size), '#'));
        for (const Box& box : boxes) {
            for (int r = box.r0; r <= box.r1; ++r) {
                for (int q = box.q0; q <= box.q1; ++q) {
                    rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(q)] = box.c;
                }
            }
        }
        return rows;
    }

    void setType(const HexCoord& cell, uint64_t type) {
        terrain->getColumn(HexCoord2d(cell)).setTileType(cell.z, static_cast<unsigned char>(type));
    }

    // Generates the waypoints from the region starts (random seed 5) and
    // waits, a minute at most, for the linking thread's first pass.
    void startAndLink(const std::set<HexCoord>& regionStarts) {
        terrain->setRegionStarts(regionStarts);
        HexRandom::seed(5);
        HexGlobalPathFinder* finder = world->getGlobalPathFinder();
        finder->start();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finder->isInitialized() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(finder->isInitialized());
    }

    std::unique_ptr<HexWorld> world;
    HexTerrain* terrain = nullptr;
};

} // namespace waypoint_terrain
