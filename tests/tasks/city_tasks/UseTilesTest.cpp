/*
 * Tests the creator that groups reported tiles into jobs of use tasks. A reported tile must meet
 * the creator's room, farm plot or tile-above conditions to become a candidate; a pass then moves
 * the nearest candidates into jobs, and their tiles stay held, and closed to new reports, until
 * the tasks using them end. The tests feed tiles in by hand, run passes directly or by letting
 * ticks go by, and compare the jobs' subtasks with the tiles reported.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "abilities/HexAbilityLibrary.h"
#include "cities/HexFarmPlotManager.h"
#include "tasks/city_tasks/UseTiles.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseTileTask.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using T = HexTask;

class UseTilesTest : public CreatorWorldTest {
protected:
    static uint64_t soil() { return HexTileListLibrary::getInstance()->getTileListId("soil"); }
    // An abilityType of 0 gives plain tile uses without a tool, and a topList of 0 sets no
    // requirement on the tile above.
    std::unique_ptr<UseTiles> make(int32_t maxQueue = 10, uint64_t abilityType = 0, uint64_t topList = 0) {
        return std::make_unique<UseTiles>(soil(), topList, abilityType, HAULING, maxQueue, &world, CITY, pool.get());
    }
    // The grass of the 25 columns of a 5 x 5 square, reported nearest first.
    static std::vector<HexCoord> reportSquare(UseTiles& creator) {
        std::vector<HexCoord> tiles;
        for (int q = 2; q < 7; ++q) {
            for (int r = 2; r < 7; ++r) {
                tiles.push_back(at(q, r));
                // The count after the push serves as the distance, so the tiles get 1 to 25 and
                // the creator's nearest-first order equals the order of the returned vector.
                creator.processCrawlerTile(tiles.back(), 0, static_cast<int32_t>(tiles.size()));
            }
        }
        return tiles;
    }
    // The tiles of the job's use tasks, in order.
    std::vector<HexCoord> usedTiles(uint64_t jobId) const {
        // Other subtasks, such as the tool pick that opens an ability job, are skipped, so the
        // result can be compared directly with a list of tiles.
        std::vector<HexCoord> found;
        for (uint64_t id : job(jobId)->getAllTasks()) {
            const T* task = tasks->getTask(id);
            if (task->getTaskType() == T::USE_TILE) found.push_back(static_cast<const HexUseTileTask*>(task)->targetPos);
            if (task->getTaskType() == T::USE_ABILITY_TYPE_ON_TERRAIN) {
                found.push_back(static_cast<const HexUseAbilityTypeOnTerrainTask*>(task)->targetPos);
            }
        }
        return found;
    }
};

TEST_F(UseTilesTest, WithoutTileConditionsEveryReportedTileIsRecordedOnce) {
    auto creator = make();
    creator->processCrawlerTile(at(3, 3), 0, 5);
    creator->processCrawlerTile(at(3, 3), 0, 5);
    creator->processCrawlerTile(at(9, 9, 0), 0, 8);
    EXPECT_EQ(creator->getKnownTiles(), (std::set<HexCoord>{at(3, 3), at(9, 9, 0)}));
    EXPECT_EQ(creator->getCandidates().size(), 2u);
}

TEST_F(UseTilesTest, TileConditionsOfRoomsFarmPlotsAndTheTileAbove) {
    addRoom("orchard", {at(4, 4), at(4, 5)});
    addRoom("hall", {at(8, 8)});
    const uint64_t plotType = 9001;
    world.getFarmPlotManager()->createNewPlot(CITY, plotType, at(6, 6));
    world.getFarmPlotManager()->createNewPlot(creator_world::OTHER_CITY, plotType, at(7, 7));

    // Each creator gets a single kind of condition, so a wrong result in the table points to one
    // rule.
    auto inOrchard = make();
    inOrchard->addRoomType("orchard");
    auto onPlot = make();
    onPlot->addFarmPlotType(plotType);
    // Only tiles under soil: the dirt below the grass, not the grass under the air.
    auto underSoil = make(10, 0, soil());

    struct Case {
        const char* what;
        UseTiles* creator;
        HexCoord tile;
        bool recorded;
    };
    // The room floors lie at level 1. A tile at level 2, directly above the floor, still counts as
    // in the room, while one at level 3 does not.
    const std::vector<Case> cases = {
        {"on a room's floor", inOrchard.get(), at(4, 4), true},
        {"above a room's floor", inOrchard.get(), at(4, 5, 2), true},
        {"two above a room's floor", inOrchard.get(), at(4, 5, 3), false},
        {"in a room of another type", inOrchard.get(), at(8, 8), false},
        {"in no room", inOrchard.get(), at(10, 10), false},
        {"on the city's plot", onPlot.get(), at(6, 6), true},
        {"on another city's plot", onPlot.get(), at(7, 7), false},
        {"on no plot", onPlot.get(), at(10, 10), false},
        {"dirt under grass", underSoil.get(), at(10, 10, 0), true},
        {"grass under air", underSoil.get(), at(10, 10, 1), false},
    };
    for (const Case& c : cases) {
        c.creator->processCrawlerTile(c.tile, 0, 1);
        EXPECT_EQ(c.creator->getKnownTiles().contains(c.tile), c.recorded) << c.what;
    }
}

TEST_F(UseTilesTest, JobsAreMadeWhileFewerThanTheLimitOfTilesAreHeld) {
    struct Case {
        int32_t limit;
        std::size_t jobs; // made by the first pass
        std::size_t next; // made by the next pass, from the tiles left
    };
    // A job takes up to 10 tiles, and the limit is compared before each job. With limit 10, the
    // first job holds 10 tiles and stops the pass, leaving 15; the next pass again makes one job
    // of 10. With limit 15, 10 held is still below it, so a second job brings the total to 20 and
    // leaves 5, which make one smaller job in the next pass.
    for (const Case& c : {Case{10, 1, 1}, Case{15, 2, 1}}) {
        SCOPED_TRACE(c.limit);
        auto creator = make(c.limit);
        const std::vector<HexCoord> tiles = reportSquare(*creator);
        creator->createTasks();
        // Kept in a local so that the loop below ends exactly the jobs of the first pass, even as
        // the pool's list changes.
        const std::vector<uint64_t> made = jobs();
        ASSERT_EQ(made.size(), c.jobs);
        EXPECT_EQ(creator->getTargetedTiles().size(), 10 * c.jobs) << "a job may pass the limit";
        EXPECT_EQ(usedTiles(made[0]), std::vector<HexCoord>(tiles.begin(), tiles.begin() + 10));
        EXPECT_EQ(creator->getCandidates().size(), 25 - 10 * c.jobs);

        // Once the held tiles are released, the next pass goes on.
        for (uint64_t id : made) end(id);
        EXPECT_TRUE(creator->getTargetedTiles().empty());
        ticks(UseTiles::PASS_PERIOD);
        EXPECT_EQ(jobs().size(), c.next);
        // Clears the pool, so that the next limit is counted from no jobs.
        for (uint64_t id : jobs()) end(id);
    }
}

TEST_F(UseTilesTest, AJobStartsWithTheToolWhenAnAbilityIsUsed) {
    const uint64_t digging = HexAbilityLibrary::getInstance()->getAbilityId("woodworking");
    struct Case {
        uint64_t ability;
        std::vector<T::TaskType> kinds;
    };
    // Both cases use the same two tiles; a nonzero ability changes the kind of the use tasks and
    // puts one tool pick in front of them.
    const std::vector<Case> cases = {
        {0, {T::USE_TILE, T::USE_TILE}},
        {digging, {T::PICK_ITEM_WITH_ABILITY, T::USE_ABILITY_TYPE_ON_TERRAIN, T::USE_ABILITY_TYPE_ON_TERRAIN}},
    };
    for (const Case& c : cases) {
        auto creator = make(10, c.ability);
        creator->processCrawlerTile(at(3, 3), 0, 1);
        creator->processCrawlerTile(at(3, 4), 0, 2);
        creator->createTasks();
        ASSERT_EQ(jobs().size(), 1u);
        const uint64_t made = jobs()[0];
        EXPECT_EQ(kinds(made), c.kinds);
        EXPECT_FALSE(job(made)->areTasksIndependent()) << "a failed use ends the whole job";
        EXPECT_EQ(job(made)->getTaskClass(), HAULING);
        EXPECT_EQ(usedTiles(made), (std::vector<HexCoord>{at(3, 3), at(3, 4)}));
        if (c.ability != 0) {
            EXPECT_EQ(subtask<HexPickItemWithAbilityTask>(made, 0)->abilityTypeId, c.ability);
        }

        // Held tiles are not recorded again until their use task is erased.
        creator->processCrawlerTile(at(3, 3), 0, 1);
        EXPECT_TRUE(creator->getKnownTiles().empty());
        // Ending the last use task frees only its own tile, (3, 4). The tile (3, 3) stays held
        // until the rest of the job ends.
        end(job(made)->getAllTasks().back());
        EXPECT_EQ(creator->getTargetedTiles(), std::set<HexCoord>{at(3, 3)});
        end(made);
        EXPECT_TRUE(creator->getTargetedTiles().empty());
        creator->processCrawlerTile(at(3, 3), 0, 1);
        EXPECT_EQ(creator->getKnownTiles(), std::set<HexCoord>{at(3, 3)});
    }
}

TEST_F(UseTilesTest, NothingIsMadeWhileAConditionFails) {
    auto creator = make();
    bool holds = false;
    creator->conditions.push_back([&holds] { return holds; });
    reportSquare(*creator);
    ticks(UseTiles::PASS_PERIOD);
    EXPECT_TRUE(jobs().empty());
    // A pass that its condition stops uses up no candidates: all 25 tiles are still there for the
    // next one.
    EXPECT_EQ(creator->getKnownTiles().size(), 25u);
    holds = true;
    ticks(UseTiles::PASS_PERIOD);
    // The 25 waiting tiles give just one job, because its 10 tiles already reach the default limit
    // of 10.
    EXPECT_EQ(jobs().size(), 1u);
}

} // namespace
