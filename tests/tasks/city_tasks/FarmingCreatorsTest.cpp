/*
 * Checks the two creators behind farming: one declares a plot type for the city and makes no
 * tasks, the other plants seeds from the stock on the city's plots. Planting needs a seed total
 * learned from stock updates, unclaimed seeds in stock and at least one plantable plot tile. A
 * pass then makes one job that picks whole stacks first and uses the seeds on the tiles
 * afterwards. Seeds remain marked as used until their pick task ends.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "cities/HexFarmPlotManager.h"
#include "events/EventHandler.h"
#include "tasks/city_tasks/ManageFarmPlots.h"
#include "tasks/city_tasks/PlantSeeds.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using creator_world::OTHER_CITY;
using item_world::itemType;
using T = HexTask;

constexpr uint64_t FIELD = 9101; // the plot type planted

class FarmingCreatorsTest : public CreatorWorldTest {
protected:
    // Gives the city a single stock tile for seeds. The tile type to plant on is read from the
    // flat ground itself, so plots laid on the surface match it.
    void SetUp() override {
        CreatorWorldTest::SetUp();
        seed = itemType("wheat_seed");
        addRoom("granary", {at(1, 1)}, {seed});
        ASSERT_EQ(city->getStockManager()->getStockTiles(seed).size(), 1u);
        grass = terrain->getTile(at(6, 6)).getTypeId();
        plots = world.getFarmPlotManager();
        ASSERT_NE(plots, nullptr);
    }
    std::unique_ptr<PlantSeeds> make() {
        return std::make_unique<PlantSeeds>(itemList({"wheat_seed"}), grass, FIELD, HAULING, &world, CITY,
                                            pool.get());
    }
    // A plot of the city made of the columns' grass.
    uint64_t field(const std::vector<HexCoord>& tiles) {
        // The list must not be empty: the first tile founds the plot and the others are added to
        // it.
        const uint64_t plot = plots->createNewPlot(CITY, FIELD, tiles.front());
        for (std::size_t i = 1; i < tiles.size(); ++i) plots->addToPlot(plot, tiles[i]);
        return plot;
    }
    // (seed, tile) of the job's use tasks, in order.
    std::vector<std::pair<uint64_t, HexCoord>> plantings(uint64_t jobId) const {
        // The pick tasks fail the cast and are skipped, which leaves the plantings in the order
        // they would be carried out.
        std::vector<std::pair<uint64_t, HexCoord>> found;
        for (uint64_t id : job(jobId)->getAllTasks()) {
            if (const auto* use = dynamic_cast<const HexUseItemOnTerrainTask*>(tasks->getTask(id))) {
                found.emplace_back(use->itemId, use->targetPos);
            }
        }
        return found;
    }
    uint64_t seed = 0;
    uint64_t grass = 0;
    HexFarmPlotManager* plots = nullptr;
};

TEST_F(FarmingCreatorsTest, APlotTypeIsDeclaredAndNothingElseHappens) {
    const uint64_t soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    ManageFarmPlots creator(FIELD, soil, 30, 4, &world, CITY);
    // Fails the test if it is ever asked, so the 500 ticks below also prove that this creator does
    // not evaluate its conditions.
    creator.conditions.push_back([] {
        ADD_FAILURE() << "never evaluated";
        return false;
    });
    // Read before any tick has run: the declaration is made by the constructor.
    const HexFarmPlotManager::FarmPlotTypeDef* declared = plots->getFarmPlotType(CITY, FIELD);
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->tileListId, soil);
    EXPECT_EQ(declared->maxArea, 30);
    EXPECT_EQ(declared->maxDistance, 4);
    ticks(500);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(FarmingCreatorsTest, SeedsArePickedWholeThenPlantedOnTheTilesFound) {
    const std::vector<HexCoord> tiles = {at(6, 6), at(6, 7), at(6, 8), at(6, 9), at(6, 10)};
    field(tiles);
    auto creator = make();
    // The stacks are placed after the creator is built, so it hears the stock updates they cause:
    // 4 + 8 = 12.
    const HexItem* four = itemOn("wheat_seed", at(1, 1), 4);
    const HexItem* eight = itemOn("wheat_seed", at(1, 1, 2), 8);
    EXPECT_EQ(creator->getSeedStockTotal(), 12);

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    // Twelve seeds, and ten positions found: the five random tries and the
    // walk each find one of the five plantable tiles.
    std::vector<T::TaskType> expected = {T::PICK_ITEM, T::PICK_ITEM};
    expected.insert(expected.end(), 10, T::USE_ITEM_ON_TERRAIN);
    EXPECT_EQ(kinds(made), expected);
    EXPECT_FALSE(job(made)->areTasksIndependent());
    EXPECT_EQ(subtask<HexPickItemTask>(made, 0)->itemId, four->getId());
    EXPECT_EQ(subtask<HexPickItemTask>(made, 0)->amount, 4);
    EXPECT_EQ(subtask<HexPickItemTask>(made, 1)->itemId, eight->getId());
    EXPECT_EQ(subtask<HexPickItemTask>(made, 1)->amount, 8);
    const auto planted = plantings(made);
    ASSERT_EQ(planted.size(), 10u);
    // Plantings 0 to 3 use up the stack of four and the other six come from the stack of eight, of
    // which two seeds are picked but not planted.
    for (std::size_t i = 0; i < planted.size(); ++i) {
        EXPECT_EQ(planted[i].first, i < 4 ? four->getId() : eight->getId()) << i;
        EXPECT_TRUE(std::find(tiles.begin(), tiles.end(), planted[i].second) != tiles.end());
    }
    EXPECT_EQ(creator->getUsedSeeds(), (std::set<uint64_t>{four->getId(), eight->getId()}));

    // While the picks hold the seeds the next passes find none; when a pick
    // ends its seed is offered again.
    creator->createTasks();
    EXPECT_EQ(jobs().size(), 1u);
    // The first subtask is the pick of the stack of four; ending it alone frees that stack while
    // the stack of eight stays held.
    end(job(made)->getAllTasks()[0]);
    EXPECT_EQ(creator->getUsedSeeds(), std::set<uint64_t>{eight->getId()});
}

TEST_F(FarmingCreatorsTest, NothingIsPlantedBeforeAStockUpdateOrWithoutAPlantableTile) {
    itemOn("wheat_seed", at(1, 1), 3); // lies in stock before the creator
    auto creator = make();
    EXPECT_EQ(creator->getSeedStockTotal(), 0);
    field({at(6, 6)});
    // Seeds and a plantable tile are both present, so the total of 0 is what stops the pass.
    creator->createTasks();
    EXPECT_TRUE(jobs().empty()) << "no stock update heard yet";

    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(OTHER_CITY, seed, 7));
    drain();
    EXPECT_EQ(creator->getSeedStockTotal(), 0) << "another city's stock";
    // Makes the city count its seeds again and announce the result, which is how the creator
    // learns of the stack that was there before it.
    city->getStockManager()->updateCurrentStock(seed);
    drain();
    EXPECT_EQ(creator->getSeedStockTotal(), 3);

    // The plot's only tile is covered: nothing is plantable.
    terrain->setTile(at(6, 6, 2), terrain->getTile(at(6, 6)).getTypeId());
    drain();
    // The seed total is now known, so the lack of a tile is the one thing that stops this pass,
    // and the seeds must not stay marked as used.
    creator->createTasks();
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(creator->getUsedSeeds().empty());
}

TEST_F(FarmingCreatorsTest, APlotTileIsPlantableOnlyOfTheTileTypeUnderAirAndFoundAgainWhenFoundAgain) {
    auto creator = make();
    EXPECT_TRUE(creator->findAvailablePlotTiles(10).empty()) << "no plot";
    // Three tiles of one column: only the middle height has both the right type and air above it,
    // so it must be the single position returned.
    field({at(6, 6), at(6, 6, 0), at(6, 6, 2)}); // grass under air; dirt under grass; air
    // Five random tries and the walk may each find the grass.
    const std::vector<HexCoord> found = creator->findAvailablePlotTiles(10);
    // The random tries may all miss, but the walk still finds the tile once; if all five hit, the
    // result is 5 + 1 = 6 entries.
    EXPECT_GE(found.size(), 1u);
    EXPECT_LE(found.size(), 6u);
    for (const HexCoord& tile : found) EXPECT_EQ(tile, at(6, 6));

    field({at(9, 9)});
    // With two plantable tiles available, the limit passed in caps the result.
    EXPECT_EQ(creator->findAvailablePlotTiles(1).size(), 1u);
}

} // namespace
