/*
 * Runs the city builder on a small flat world and reads back what it leaves behind: tiles in the
 * terrain, and floors in the city and its rooms. A test first describes the city (area, roads,
 * plots or rooms) and then calls the builder, which works from what the city already holds. City,
 * builder and terrain share the fixture's world, so the writes can be checked directly. Expected
 * heights are worked out from a cell's base level, the storey height and the number of storeys.
 */
#include "FlatWorldFixture.h"
#include "cities/HexCity.h"
#include "cities/HexCityBuilder.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using flat_world::tileId;

HexCoord at(int q, int r, int z) { return HexCoord(q, r, z); }

// The flat world's dirt lies at level 0, its grass at 1; the builder works on it.
class HexCityBuilderTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        flat_world::FlatWorldTest::SetUp();
        city = std::make_unique<HexCity>(&world);
    }
    std::string tileAt(const HexCoord& cell) {
        const uint64_t type = terrain->getTile(cell).getTypeId();
        return HexTileLibrary::getInstance()->getTileName(type);
    }
    // Adds a house whose doors and stairs the caller still has to fill in. The raw pointer is
    // taken before the move, as the room then belongs to the city; it is good for as long as the
    // city keeps that room.
    HexRoom* addHouse(const std::set<HexCoord>& shape, int32_t storeyHeight, int32_t storeys) {
        auto room = std::make_unique<HexRoom>(&world);
        room->setType("house");
        room->setShape(shape);
        room->setFloorHeight(storeyHeight);
        room->setNumFloors(storeys);
        HexRoom* raw = room.get();
        city->addRoom(std::move(room));
        return raw;
    }

    std::unique_ptr<HexCity> city;
    HexCityBuilder builder{&world};
};

TEST_F(HexCityBuilderTest, RegisteringFloorsCoversTheFloorAndFourLevelsAbove) {
    city->addToFloors(at(1, 2, 10));
    HexCityBuilder::registerCityFloors(*city, &world);
    HexCityTileTracker* tiles = world.getCityTileTracker();
    for (int z = 10; z <= 14; ++z) EXPECT_EQ(tiles->getTileCity(at(1, 2, z)), city->getId()) << z;
    EXPECT_EQ(tiles->getTileCity(at(1, 2, 15)), 0u);
    EXPECT_EQ(tiles->getTileCity(at(1, 2, 9)), 0u);
}

TEST_F(HexCityBuilderTest, GroundFillsDownToTheFirstOpaqueTileAndClearsAbove) {
    const uint64_t stone = tileId("stone_floor");
    // An id of 0 would match an empty tile, so the comparisons below mean something only with a
    // real one.
    ASSERT_NE(stone, 0u);
    city->setGroundType(stone);
    terrain->setTile(at(3, 3, 6), tileId("grass")); // something above the ground cell
    city->setArea({at(3, 3, 4)});
    builder.buildCityGround(*city);
    EXPECT_EQ(terrain->getTile(at(3, 3, 4)).getTypeId(), stone);
    EXPECT_EQ(tileAt(at(3, 3, 6)), "air");
    EXPECT_EQ(city->getFloors(), std::set<HexCoord>{at(3, 3, 4)});
    // Down to the first opaque tile: the flat world's grass at level 1 stops it
    // when grass is opaque, otherwise everything down to 0 is ground.
    const bool grassOpaque = terrain->getTile(at(4, 4, 1)).getProperty(HexTile::OPAQUE) != 0;
    // Opacity was read from column (4,4), which is outside the area and so untouched by the build.
    // Levels 3 and 2 held only air, so the fill from 4 passes through both whichever way grass
    // answers.
    EXPECT_EQ(terrain->getTile(at(3, 3, 3)).getTypeId(), stone);
    EXPECT_EQ(terrain->getTile(at(3, 3, 2)).getTypeId(), stone);
    EXPECT_EQ(terrain->getTile(at(3, 3, 1)).getTypeId() == stone, !grassOpaque);
}

TEST_F(HexCityBuilderTest, RoadsWriteRowsInsideTheAreaAndRefuseAnEndOffTheirLine) {
    const uint64_t road = tileId("stone_floor");
    city->setRoadType(road);
    std::set<HexCoord> area;
    for (int q = 0; q < 10; ++q)
        for (int r = 0; r < 10; ++r) area.insert(at(q, r, 1));
    // A hole in the area: a road cell that falls on it must stay unwritten, which the expected set
    // allows for.
    area.erase(at(4, 3, 1));
    city->setArea(area);
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(0));
    const HexCoord2d side = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(1));
    const HexCoord start = at(3, 3, 1);
    // Two steps from the start, so the road has three rows counting both ends, each two cells
    // wide: at most six cells.
    const HexCoord end = at(3 + 2 * step.q, 3 + 2 * step.r, 1);
    city->addRoad(start, end, 2);
    city->addRoad(at(1, 8, 1), at(1 + 3 * step.q, 8 + 3 * step.r, 1), 0); // width 0: nothing written
    // Here q changes by 1 and r by 2. A straight hex line needs one of them unchanged or the two
    // changes opposite.
    city->addRoad(at(6, 6, 1), at(7, 8, 1), 1);                           // not on a straight line
    builder.buildCityRoads(*city);
    std::set<HexCoord> written;
    // Scans past the area's last row and column, 9, so that a cell written outside would show up
    // as an extra one.
    for (int q = 0; q < 16; ++q)
        for (int r = 0; r < 16; ++r)
            if (terrain->getTile(at(q, r, 1)).getTypeId() == road) written.insert(at(q, r, 1));
    std::set<HexCoord> expected;
    for (int k = 0; k <= 2; ++k)
        for (int i = 0; i < 2; ++i) {
            const HexCoord cell(start.q + k * step.q + i * side.q, start.r + k * step.r + i * side.r, 1);
            if (area.contains(cell)) expected.insert(cell);
        }
    EXPECT_EQ(written, expected);
}

// The two grass plots lie at level 3, above the world's own grass, so grass found there came from
// the builder. The market plot lies at level 1, where grass was, so type 0 shows that it was
// cleared.
TEST_F(HexCityBuilderTest, PlotsAreGrassForRoomAndFarmPlotsAndEmptyOtherwise) {
    city->addPlot({at(2, 2, 3)}, "farm_plot");
    city->addPlot({at(3, 3, 3)}, "room_plot");
    city->addPlot({at(4, 4, 1)}, "market");
    builder.buildCityPlots(*city);
    EXPECT_EQ(tileAt(at(2, 2, 3)), "grass");
    EXPECT_EQ(tileAt(at(3, 3, 3)), "grass");
    EXPECT_EQ(terrain->getTile(at(4, 4, 1)).getTypeId(), 0u);
}

TEST_F(HexCityBuilderTest, AHouseGetsFloorsStoreysWallsARoofDoorsStairsAndSpots) {
    const std::set<HexCoord> shape = [] {
        std::set<HexCoord> cells;
        for (const HexCoord& c : HexCoord::generateAreaCoords(3, at(7, 7, 2))) cells.insert(c);
        return cells;
    }();
    HexRoom* house = addHouse(shape, 3, 2);
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, border);
    // The set is ordered, so the door falls on the same border cell in each run.
    const HexCoord door = *border.begin();
    house->addDoor(door);
    house->addStairs({at(7, 7, 2), HexCoord2d::HexDirection(0), 0});
    // A fixed seed makes whatever the build draws at random repeatable.
    HexRandom::seed(5);
    builder.buildCityHouseRoom(*city, house->getId());

    for (const HexCoord& cell : shape) EXPECT_EQ(tileAt(cell), "wood") << cell;
    for (const HexCoord& cell : border) {
        EXPECT_FALSE(house->getFloors().contains(cell));
        // Two storeys of height 3 make six wall levels, 3 to 8 over the base at 2. The door takes
        // the lowest two, 3 and 4, and the wall closes the column above it.
        for (int level = 1; level <= 6; ++level) {
            const HexCoord wall = at(cell.q, cell.r, cell.z + level);
            if (cell == door && level < 3) {
                EXPECT_EQ(tileAt(wall), "wood_door");
            } else {
                EXPECT_EQ(tileAt(wall), "wall_white") << wall;
            }
        }
        EXPECT_EQ(tileAt(at(cell.q, cell.r, 9)), "red_dirt"); // roof edge at storeys x height + 1
    }
    // The roof starts at 9 over the border and rises one level for each ring inward: the centre,
    // three rings in, is at 9 + 3 = 12.
    EXPECT_EQ(tileAt(at(7, 7, 12)), "red_dirt"); // the top of the pyramid
    // The straight stair: three steps up from the foot, floors and walkways.
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(0));
    // The steps are at levels 3, 4 and 5, the last one a storey height above the base. A step
    // replaces the floor beneath it, and no floor may remain one level above it, where it would
    // close the way up.
    for (int k = 0; k < 3; ++k) {
        const HexCoord stair(7 + k * step.q, 7 + k * step.r, 3 + k);
        EXPECT_EQ(tileAt(stair), "wood") << stair;
        EXPECT_TRUE(house->getWalkways().contains(stair));
        EXPECT_TRUE(house->getFloors().contains(stair));
        EXPECT_FALSE(house->getFloors().contains(at(stair.q, stair.r, stair.z - 1)));
        EXPECT_FALSE(city->getFloors().contains(at(stair.q, stair.r, stair.z + 1)));
    }
    // The upper storey, except where the stair cut through it.
    for (const HexCoord& cell : inner) {
        EXPECT_TRUE(house->getFloors().contains(cell) || house->getWalkways().contains(at(cell.q, cell.r, 3)));
    }
    EXPECT_EQ(house->getFloors(), city->getFloors());
    // The loop would pass on an empty set, hence the separate check after it.
    for (const HexCoord& spot : house->getFurnitureSpots()) {
        EXPECT_TRUE(house->getFloors().contains(spot));
        EXPECT_FALSE(house->getWalkways().contains(spot));
    }
    EXPECT_FALSE(house->getFurnitureSpots().empty());
}

// A one-cell shape is its own border, so it gets walls but no floor. From base level 1 with one
// storey of 3, the walls fill 2 to 4 and the roof is at 1 + 3 + 1 = 5, with nothing higher since
// no ring lies further in.
TEST_F(HexCityBuilderTest, ASingleCellHouseIsAllBorderAndOtherRoomsAreLeftAlone) {
    HexRoom* hut = addHouse({at(3, 3, 1)}, 3, 1);
    auto farm = std::make_unique<HexRoom>(&world);
    farm->setType("farm");
    farm->setShape({at(9, 9, 1), at(9, 10, 1)});
    // Read before the move, which leaves the local pointer empty.
    const uint64_t farmId = farm->getId();
    city->addRoom(std::move(farm));
    builder.buildCityRooms(*city);
    EXPECT_EQ(tileAt(at(3, 3, 1)), "wood");
    EXPECT_TRUE(hut->getFloors().empty());
    for (int level = 2; level <= 4; ++level) EXPECT_EQ(tileAt(at(3, 3, level)), "wall_white");
    EXPECT_EQ(tileAt(at(3, 3, 5)), "red_dirt");
    EXPECT_EQ(tileAt(at(3, 3, 6)), "air");
    EXPECT_EQ(tileAt(at(9, 9, 1)), "grass");
    EXPECT_TRUE(city->getRoom(farmId)->getFloors().empty());

    // The farm had no floors after buildCityRooms, so it is this direct call that adds its cells
    // to the room's floors and the city's.
    builder.buildFarmRoom(*city, farmId);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(city->getRoom(farmId)->getFloors(), (std::set<HexCoord>{at(9, 9, 1), at(9, 10, 1)}));
    EXPECT_TRUE(city->getFloors().contains(at(9, 10, 1)));
    EXPECT_EQ(tileAt(at(9, 9, 1)), "grass");
}

} // namespace
