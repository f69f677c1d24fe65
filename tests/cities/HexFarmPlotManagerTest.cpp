/*
 * Grows farm plots for cities from the tiles a crawler finds. A city first registers a plot type
 * with a tile list, a maximum area and a maximum distance; each delivered tile that passes these
 * checks starts a plot, joins a neighbouring one or merges several. Some tests run the crawler,
 * others hand over tiles one by one to control their order and distance.
 */
#include "cities/HexFarmPlotManager.h"

#include "CityWorldFixture.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using flat_world::EFFECTIVE;
using flat_world::tileId;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

constexpr uint64_t FIELD = 4242; // a farm plot type id

// Adds the farm plot manager and the id of the soil list to the city world; each test registers
// the plot type with limits of its own.
class HexFarmPlotManagerTest : public CityWorldTest {
protected:
    void SetUp() override {
        CityWorldTest::SetUp();
        plots = world.getFarmPlotManager();
        ASSERT_NE(plots, nullptr);
        soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    }
    // Collects the tiles of all plots of the type, so a test can check the area without knowing
    // how it is split into plots.
    std::set<HexCoord> allTiles(uint64_t cityId) {
        std::set<HexCoord> tiles;
        for (uint64_t id : plots->getCityFarmPlots(cityId, FIELD)) {
            const auto& plot = plots->getFarmPlot(id).tiles;
            tiles.insert(plot.begin(), plot.end());
        }
        return tiles;
    }
    // Goes round the crawler, so a test decides the distance itself. The default of 100 is one
    // step, since a limit of 3 means distances below 300.
    void deliver(uint64_t cityId, const HexCoord& tile, int32_t distance = 100) {
        plots->processCrawlerTile(cityId, FIELD, tile, 0, distance);
    }

    HexFarmPlotManager* plots = nullptr;
    uint64_t soil = 0;
};

TEST_F(HexFarmPlotManagerTest, CrawledTilesOfTheListGrowPlotsNearTheCity) {
    HexCity* city = addCity(800, at(8, 8));
    plots->addFarmPlotType(800, FIELD, soil, 1000, 3);
    EXPECT_TRUE(plots->getCityFarmPlotTypes(800).empty()) << "no plot before the first delivery";
    crawlAndDeliver(city);
    ASSERT_EQ(plots->getCityFarmPlots(800, FIELD).size(), 1u) << "connected grass makes one plot";
    const std::set<HexCoord> tiles = allTiles(800);
    EXPECT_EQ(tiles.size(), 18u) << "the grass within crawl distance 299: six at 100 and twelve at 200";
    EXPECT_FALSE(tiles.contains(at(8, 8))) << "the start is never inspected";
    // (10,6) is two steps from (8,8), distance 200, and 200 / 100 is below 3. (11,5) is three
    // steps away, and 300 / 100 is not.
    EXPECT_TRUE(tiles.contains(at(10, 6)));
    EXPECT_FALSE(tiles.contains(at(11, 5)));
    EXPECT_EQ(plots->getCityFarmPlotTypes(800), std::vector<uint64_t>{FIELD});
}

TEST_F(HexFarmPlotManagerTest, NeighboursJoinWithinOneLevelAndABridgingTileMergesIntoTheSmallerId) {
    addCity(800, at(8, 8));
    plots->addFarmPlotType(800, FIELD, soil, 1000, 0);
    // Builds a step of two levels, so that (5,5,3) is a neighbour of (4,5,1) on the map but too
    // high to join its plot.
    terrain->setTile(at(5, 5, 2), tileId("grass")); // a column two levels higher beside (4,5,1)
    terrain->setTile(at(5, 5, 3), tileId("grass"));
    deliver(800, at(3, 5));
    deliver(800, at(4, 5)); // side by side, same height
    ASSERT_EQ(plots->getCityFarmPlots(800, FIELD).size(), 1u);
    deliver(800, at(5, 5, 3)); // next to (4,5,1) but two levels higher
    EXPECT_EQ(plots->getCityFarmPlots(800, FIELD).size(), 2u);

    deliver(800, at(8, 5));
    // (8,5) and (10,5) have one cell between them, so they start two plots of their own beside the
    // two from before.
    deliver(800, at(10, 5));
    ASSERT_EQ(plots->getCityFarmPlots(800, FIELD).size(), 4u);
    const std::set<uint64_t> before = plots->getCityFarmPlots(800, FIELD);
    // The set is sorted by id and newer plots have greater ids, so the third and fourth entries
    // are the plots of (8,5) and (10,5). The smaller id must survive the merge.
    const uint64_t left = *std::next(before.begin(), 2);
    const uint64_t right = *std::next(before.begin(), 3);
    deliver(800, at(9, 5)); // between (8,5) and (10,5)
    EXPECT_EQ(plots->getCityFarmPlots(800, FIELD).size(), 3u);
    EXPECT_EQ(plots->getFarmPlot(left).tiles, (std::set<HexCoord>{at(8, 5), at(9, 5), at(10, 5)}));
    EXPECT_FALSE(plots->getCityFarmPlots(800, FIELD).contains(right));
    EXPECT_TRUE(plots->getFarmPlot(right).tiles.empty()) << "the merged plot is gone";

    deliver(800, at(9, 5));
    EXPECT_EQ(plots->getFarmPlot(left).tiles.size(), 3u) << "a tile delivered again changes nothing";
    deliver(800, at(12, 12, 4)); // air: not walkable
    // Far beyond any distance a crawl would give, to show that a maximum of 0 switches the check
    // off.
    deliver(800, at(12, 12), 1000000);
    EXPECT_TRUE(allTiles(800).contains(at(12, 12))) << "maximum distance 0: no limit";
    EXPECT_FALSE(allTiles(800).contains(at(12, 12, 4)));
}

TEST_F(HexFarmPlotManagerTest, GrowthStopsForGoodOnceTheAreaHasPassedTheMaximum) {
    addCity(800, at(8, 8));
    plots->addFarmPlotType(800, FIELD, soil, 3, 4);
    deliver(800, at(2, 2), 400);
    EXPECT_TRUE(allTiles(800).empty()) << "distance 400 / 100 is not below 4";
    // The division drops the remainder: 399 / 100 is 3, which is below 4, so the tile one short of
    // 400 is taken.
    deliver(800, at(2, 2), 399);
    // Eight tiles in a row are offered in all. The area is compared before a tile is added, and
    // growth ends once it is above 3: the fourth tile comes at a total of 3, the fifth at 4 and
    // closes the plot type, and the last three are ignored.
    for (int q = 3; q <= 9; ++q) deliver(800, at(q, 2), 399);
    EXPECT_EQ(allTiles(800).size(), 5u) << "maximum area 3: the tile seen at a total of 4 is the last";
    EXPECT_FALSE(plots->isGrowing(800, FIELD));
}

TEST_F(HexFarmPlotManagerTest, TwoCitiesUsingTheSamePlotTypeEachGrowTheirOwnPlots) {
    HexCity* first = addCity(800, at(3, 3));
    HexCity* second = addCity(801, at(12, 12));
    // Both cities register the same type id with a limit of 2, so each reaches only the ring of
    // six tiles around its start. State kept per type alone would mix the two.
    plots->addFarmPlotType(800, FIELD, soil, 1000, 2);
    plots->addFarmPlotType(801, FIELD, soil, 1000, 2);
    crawlAndDeliver(first);
    crawlAndDeliver(second);
    EXPECT_EQ(allTiles(800).size(), 6u);
    EXPECT_EQ(allTiles(801).size(), 6u);
    EXPECT_TRUE(allTiles(800).contains(at(4, 3)));
    EXPECT_TRUE(allTiles(801).contains(at(13, 12)));
    EXPECT_TRUE(plots->isGrowing(800, FIELD));
    EXPECT_TRUE(plots->isGrowing(801, FIELD));

    plots->addFarmPlotType(999, FIELD, soil, 1000, 2); // no such city: the placeholder never crawls
    EXPECT_TRUE(plots->getCityFarmPlotTypes(999).empty());
    // Asking for an unknown plot or merging an empty set gives 0 instead of creating a plot.
    EXPECT_EQ(plots->getFarmPlot(123456).plotTypeId, 0u);
    EXPECT_EQ(plots->mergePlots({}, 800, FIELD), 0u);
}

} // namespace
