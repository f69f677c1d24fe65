#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "cities/HexCityFurnitureManager.h"
#include "tasks/city_tasks/ManageFurniture.h"
#include "tasks/city_tasks/ManageRoomFurniture.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using item_world::itemType;
using T = HexTask;

// A human city with a house, whose definition names three furniture types
// (a bed's two halves and a chest), and a cellar stocking all three.
class FurnitureCreatorsTest : public CreatorWorldTest {
protected:
    void SetUp() override {
        CreatorWorldTest::SetUp();
        city->setTypeId(humanCityTypeId());
        furniture = {itemType("wooden_bed_top"), itemType("wooden_bed_bot"), itemType("wooden_chest")};
        addRoom("cellar", {at(1, 1), at(2, 1), at(3, 1)}, {furniture.begin(), furniture.end()});
    }
    // The house, with its furniture spots; the furniture manager counts from now on.
    HexRoom* addHouse(const std::set<HexCoord>& spots) {
        HexRoom* house = addRoom("house", {at(6, 6), at(7, 6), at(8, 6), at(9, 6)});
        for (const HexCoord& spot : spots) house->addToFurnitureSpots(spot);
        city->getFurnitureManager()->initialize();
        return house;
    }
    void stockEveryPiece() {
        for (const std::string name : {"wooden_bed_top", "wooden_bed_bot", "wooden_chest"}) {
            const auto& tiles = city->getStockManager()->getStockTiles(itemType(name));
            ASSERT_FALSE(tiles.empty()) << name;
            itemOn(name, *tiles.begin());
        }
    }
    // Runs task steps until one makes a job (the room is drawn at random
    // among the house and the cellar, which takes no furniture).
    void stepUntilJobs(ManageRoomFurniture& creator) {
        for (int attempt = 0; attempt < 60 && jobs().empty(); ++attempt) creator.createTasks();
    }
    // The item types of the jobs' pick tasks, ascending.
    std::multiset<uint64_t> pickedTypes() const {
        std::multiset<uint64_t> types;
        for (uint64_t id : jobs()) {
            const auto* pick = subtask<HexPickItemTask>(id, 0);
            types.insert(static_cast<uint64_t>(world.getItem(pick->itemId)->getProperty(HexItem::TYPE)));
        }
        return types;
    }
    std::vector<uint64_t> furniture;
};

TEST_F(FurnitureCreatorsTest, EveryMissingFurnitureTypeOfTheDrawnRoomGetsAPieceFromStock) {
    const std::set<HexCoord> spots = {at(6, 6), at(7, 6), at(8, 6)};
    addHouse(spots);
    stockEveryPiece();
    ManageRoomFurniture creator(HAULING, &world, CITY, pool.get());
    stepUntilJobs(creator);

    ASSERT_EQ(jobs().size(), 3u);
    EXPECT_EQ(creator.getOpenTaskCount(), 3);
    EXPECT_EQ(pickedTypes(), std::multiset<uint64_t>(furniture.begin(), furniture.end()));
    for (uint64_t id : jobs()) {
        EXPECT_EQ(kinds(id), (std::vector<T::TaskType>{T::PICK_ITEM, T::DROP_ITEM}));
        EXPECT_FALSE(job(id)->areTasksIndependent());
        EXPECT_EQ(job(id)->getTaskClass(), HAULING);
        const auto* pick = subtask<HexPickItemTask>(id, 0);
        const auto* drop = subtask<HexDropItemsTask>(id, 1);
        EXPECT_EQ(pick->amount, 1);
        EXPECT_EQ(drop->itemId, pick->itemId);
        EXPECT_EQ(drop->amount, 1);
        EXPECT_TRUE(spots.contains(drop->targetPos));
    }

    // Above 2 open jobs the steps make nothing; the end of a subtask does
    // not count, the end of a job does, once.
    for (int pass = 0; pass < 10; ++pass) creator.createTasks();
    EXPECT_EQ(jobs().size(), 3u);
    const uint64_t first = jobs()[0];
    end(job(first)->getAllTasks()[0]);
    EXPECT_EQ(creator.getOpenTaskCount(), 3);
    end(first);
    EXPECT_EQ(creator.getOpenTaskCount(), 2);
}

TEST_F(FurnitureCreatorsTest, AFurnitureTypeAlreadyInTheRoomIsSkipped) {
    itemOn("wooden_bed_top", at(9, 6)); // anywhere in the house, not on a spot
    addHouse({at(6, 6), at(7, 6)});
    stockEveryPiece();
    ManageRoomFurniture creator(HAULING, &world, CITY, pool.get());
    stepUntilJobs(creator);
    EXPECT_EQ(pickedTypes(), (std::multiset<uint64_t>{furniture[1], furniture[2]}));
}

TEST_F(FurnitureCreatorsTest, ARoomWithoutAFreeSpotGetsNothing) {
    itemOn("apple", at(6, 6));
    addHouse({at(6, 6)});
    stockEveryPiece();
    ManageRoomFurniture creator(HAULING, &world, CITY, pool.get());
    for (int attempt = 0; attempt < 60; ++attempt) creator.createTasksForRandomRoom();
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(creator.getOpenTaskCount(), 0);
}

TEST_F(FurnitureCreatorsTest, ACityWithoutRoomsGetsNothingAndTheSingleTypeCreatorOnlyDraws) {
    auto elsewhere = std::make_unique<HexCityTaskManager>(&world, creator_world::OTHER_CITY);
    ManageRoomFurniture roomless(HAULING, &world, creator_world::OTHER_CITY, elsewhere.get());
    roomless.createTasks();
    EXPECT_TRUE(elsewhere->getAllAvailableTasks().empty());

    addHouse({at(6, 6)});
    stockEveryPiece();
    ManageFurniture creator(furniture[2], HAULING, &world, CITY, pool.get());
    creator.createTasks();
    EXPECT_EQ(world.getItem(creator.getLastDrawnItem())->getProperty(HexItem::TYPE),
              static_cast<int32_t>(furniture[2]));
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(creator.getOpenTaskCount(), 0);
}

} // namespace
