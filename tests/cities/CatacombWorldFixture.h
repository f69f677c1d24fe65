// A world of solid stone for the catacomb generator: every column stone from
// level 0 to ROCK_TOP and air above, with the generation's region tracker,
// the shipped tiles, items, loot and biomes loaded, and the event bus closed
// as world generation leaves it. carveExitArea hollows out the chamber that
// the region before would leave as its exit area.
#pragma once

#include "FlatWorldFixture.h"
#include "../terrain_generation/ShippedBiomes.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexColumn.h"
#include "terrain_generation/HexRegionTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace catacomb_world {

using flat_world::tileId;

constexpr int32_t ROCK_TOP = 44;

inline HexCoord up(const HexCoord& cell, int levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

// A world of the given size whose columns are stone from level 0 to ROCK_TOP
// and air above, with the generation's region tracker.
class StoneWorld {
public:
    explicit StoneWorld(unsigned size) : world(size, true, "catacomb_test", 0, nullptr) {
        shipped::loadBiomes();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        testing::internal::CaptureStdout();
        const bool built = world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built);
        terrain = world.getTerrain();
        const auto stone = static_cast<unsigned char>(tileId("stone"));
        for (int q = 0; q < static_cast<int>(size); ++q) {
            for (int r = 0; r < static_cast<int>(size); ++r) {
                terrain->getColumn(HexCoord2d(q, r)).setTileTypes(0, ROCK_TOP + 1, stone);
            }
        }
        EventHandler::getInstance()->processEvents();
        EventHandler::getInstance()->terminate();
    }
    ~StoneWorld() { EventHandler::getInstance()->reset(); }

    // A round chamber: a brick floor at the centre's level and five levels of
    // air above; the area holds all six levels of every column.
    std::set<HexCoord> carveExitArea(const HexCoord& centre, int radius) {
        std::set<HexCoord> area;
        for (const HexCoord& floor : HexCoord::generateAreaCoords(radius, centre)) {
            terrain->setTile(floor, tileId("brick"));
            area.insert(floor);
            for (int level = 1; level <= 5; ++level) {
                terrain->setTile(up(floor, level), HexTileLibrary::getInstance()->getAirTileId());
                area.insert(up(floor, level));
            }
        }
        return area;
    }

    std::string tileName(const HexCoord& cell) {
        return HexTileLibrary::getInstance()->getTileName(terrain->getTile(cell).getTypeId());
    }
    // The names of the items lying on the cell, in stacking order.
    std::vector<std::string> itemsOn(const HexCoord& cell) {
        std::vector<std::string> names;
        for (uint64_t id : terrain->getTile(cell).getItemsCopy()) {
            names.push_back(HexItemLibrary::getInstance()->getItemName(
                    static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE))));
        }
        return names;
    }
    // Every cell of the area that holds an item of the name.
    std::vector<HexCoord> cellsWith(const std::set<HexCoord>& area, const std::string& name) {
        std::vector<HexCoord> found;
        for (const HexCoord& cell : area) {
            const std::vector<std::string> names = itemsOn(cell);
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                found.push_back(cell);
            }
        }
        return found;
    }

    HexWorld world;
    HexTerrain* terrain = nullptr;
    HexRegionTracker tracker;
};

} // namespace catacomb_world
