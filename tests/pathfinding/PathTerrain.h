// Hand-drawn terrains for the path-finding tests, on the 16 x 16 flat test
// world (dirt at 0, grass at 1). draw() walls in every column (stone at heights
// 2 to 4, so its top at 4 is out of a one-level step from the grass) and then
// opens the columns of a picture: rows are r, characters q.
//   '#' wall   '.' open grass   'w' shallow water above the grass (walk speed 40)
//   'D' a closed door two tiles high   'H' a ladder from 2 to 4 against nothing
//   'I' an item tile above the grass (type ITEM_TILE_TYPE, drawn by the tests)
//   's' a stone one level up (stands at 2)   'S' two stones (stands at 3)
//   'h' a hole: the grass taken away (stands on the dirt at 0)
// Creatures stand on the grass at height 1 unless a test says otherwise.
#pragma once

#include "FlatWorldFixture.h"
#include "items/HexItem.h"
#include "pathfinding/HexSuperPathFinder.h"

#include <string>
#include <vector>

namespace path_terrain {

using Finder = HexSuperPathFinder;
using Steps = Finder::PathSteps;

// A tile type row the tests define for an item lying as a tile.
inline constexpr uint64_t ITEM_TILE_TYPE = 200;
// A passable tile type whose walk speed is 0.
inline constexpr uint64_t STILL_TILE_TYPE = 201;

inline HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }
inline Finder::PathStep move(int q, int r, int z = 1) { return {Finder::MOVE, at(q, r, z)}; }

class PathTerrainTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        flat_world::FlatWorldTest::SetUp();
        HexTile::PropertyRow itemTile{};
        itemTile[HexTile::TYPE_ID] = static_cast<int32_t>(ITEM_TILE_TYPE);
        itemTile[HexTile::VALID] = 1;
        itemTile[HexTile::ITEM_TILE] = 1;
        itemTile[HexTile::WALK_SPEED] = 100;
        HexTile::setTypeProperties(ITEM_TILE_TYPE, itemTile);
        HexTile::PropertyRow still{};
        still[HexTile::TYPE_ID] = static_cast<int32_t>(STILL_TILE_TYPE);
        still[HexTile::VALID] = 1;
        still[HexTile::PASSABLE_CREATURES] = 1;
        still[HexTile::WALK_SPEED] = 0;
        HexTile::setTypeProperties(STILL_TILE_TYPE, still);
    }
    void TearDown() override {
        HexTile::setTypeProperties(ITEM_TILE_TYPE, HexTile::PropertyRow{});
        HexTile::setTypeProperties(STILL_TILE_TYPE, HexTile::PropertyRow{});
        flat_world::FlatWorldTest::TearDown();
    }

    // Sets a type byte directly: the tile library refuses the types the tests define.
    void setType(const HexCoord& cell, uint64_t type) {
        terrain->getColumn(HexCoord2d(cell)).setTileType(cell.z, static_cast<unsigned char>(type));
    }

    void setColumn(int q, int r, uint64_t z2, uint64_t z3, uint64_t z4) {
        terrain->setTile(at(q, r, 2), z2);
        terrain->setTile(at(q, r, 3), z3);
        terrain->setTile(at(q, r, 4), z4);
    }

    void draw(const std::vector<std::string>& rows) {
        const uint64_t stone = flat_world::tileId("stone");
        const uint64_t air = flat_world::tileId("air");
        for (int q = 0; q < 16; ++q) {
            for (int r = 0; r < 16; ++r) {
                setColumn(q, r, stone, stone, stone);
            }
        }
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            for (int q = 0; q < static_cast<int>(rows[r].size()); ++q) {
                switch (rows[r][q]) {
                case '.': setColumn(q, r, air, air, air); break;
                case 'w': setColumn(q, r, flat_world::tileId("water"), air, air); break;
                case 'D': {
                    const uint64_t door = flat_world::tileId("wooden_door_closed");
                    setColumn(q, r, door, door, air);
                    break;
                }
                case 'H': {
                    const uint64_t ladder = flat_world::tileId("ladder");
                    setColumn(q, r, ladder, ladder, ladder);
                    break;
                }
                case 's': setColumn(q, r, stone, air, air); break;
                case 'S': setColumn(q, r, stone, stone, air); break;
                case 'h':
                    setColumn(q, r, air, air, air);
                    terrain->setTile(at(q, r, 1), air);
                    break;
                case 'I':
                    setColumn(q, r, air, air, air);
                    setType(at(q, r, 2), ITEM_TILE_TYPE);
                    break;
                default: break;
                }
            }
        }
        drain();
    }

    // Clearance 2, step height 1, no special moves, goal reached exactly.
    static Finder::PathFindConfig exact() {
        Finder::PathFindConfig config;
        config.clearance_height = 2;
        config.step_height = 1;
        config.stop_distance = 0;
        config.vertical_stop_distance = 0;
        config.search_limit = 2000;
        return config;
    }

    // The cost of reaching the cell, from one flood.
    int64_t costTo(const HexCoord& start, const HexCoord& target, Finder::PathFindConfig config) {
        config.keep_partial_result = true;
        auto costs = Finder::findMultiPathCosts(&world, start, {target}, config);
        return costs.count(target) ? costs.at(target) : -1;
    }

    // An item on the tile at pos (registered with the world).
    uint64_t putItem(uint64_t id, const HexCoord& pos, int32_t slotType = 0, int32_t tileId = 0) {
        auto item = std::make_unique<HexItem>(id);
        item->setProperty(static_cast<HexItem::Property>(7), slotType);
        item->setProperty(static_cast<HexItem::Property>(9), tileId);
        world.addItem(std::move(item));
        terrain->addItemToTile(pos, id, -1);
        terrain->addItemToColumn(id, HexCoord2d(pos));
        drain();
        return id;
    }
};

} // namespace path_terrain
