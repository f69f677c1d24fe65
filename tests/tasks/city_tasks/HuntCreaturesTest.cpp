/*
 * Drives a HuntCreatures creator through the life of a hunt. Creatures are reported with a
 * distance, a pass turns the nearest into hunt jobs, and the end of a hunt leads to jobs that
 * empty and harvest the corpses on the target's tile; an ended harvest leads in turn to a job that
 * picks up what the loot tables name. Between these steps the creator keeps waiting candidates and
 * targeted creatures, which the tests read beside the jobs in the pool. Nobody carries the jobs
 * out: the tests end them by hand, so a corpse or its loot must lie in the world before the end is
 * announced.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCityTileTracker.h"
#include "creatures/HexCreatureListLibrary.h"
#include "items/HexItemLibrary.h"
#include "items/HexLootLibrary.h"
#include "tasks/city_tasks/HuntCreatures.h"
#include "tasks/task_types/HexKillCreaturesTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexPickItemWithAbilityTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnItemTask.h"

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

// Helpers read the jobs back by the dynamic type of their subtasks, because a hunt has one or two
// subtasks depending on whether an ability is given.
class HuntCreaturesTest : public CreatorWorldTest {
protected:
    static uint64_t butchering() { return HexAbilityLibrary::getInstance()->getAbilityId("smash_item"); }
    std::unique_ptr<HuntCreatures> make(uint64_t ability = butchering(), bool onlyInCity = false) {
        // Ability 0 means a hunt without a tool, so a failed name lookup would silently turn the
        // default case into that one.
        EXPECT_NE(butchering(), 0u);
        const uint64_t animals = HexCreatureListLibrary::getInstance()->getCreatureListId("animals");
        return std::make_unique<HuntCreatures>(animals, ability, HAULING, onlyInCity, &world, CITY, pool.get());
    }
    // The creature hunted by the job in the pool.
    uint64_t prey(uint64_t jobId) const {
        // The kill is searched for by type, as it stands at index 1 behind a tool pick and at
        // index 0 without one. A job with no kill gives 0.
        for (uint64_t id : job(jobId)->getAllTasks()) {
            if (const auto* kill = dynamic_cast<const HexKillCreaturesTask*>(tasks->getTask(id))) {
                return kill->targetCreatureId;
            }
        }
        return 0;
    }
    std::vector<uint64_t> hunted() const {
        std::vector<uint64_t> found;
        for (uint64_t id : jobs()) found.push_back(prey(id));
        return found;
    }
    // Kills the creature where it stands, leaving a corpse of its type there.
    HexItem* killWithCorpse(HexCreature* creature) {
        const uint64_t corpse = itemType("alpaca_corpse");
        // The creature's corpse type has to equal the type of the item dropped below, since
        // corpses are told from other items on the tile by that type.
        creature->setProperty(HexCreature::CORPSE, static_cast<int32_t>(corpse), HexCreature::EFFECTIVE_PROPERTIES);
        creature->setProperty(HexCreature::ALIVE, 0, HexCreature::EFFECTIVE_PROPERTIES);
        return itemOn("alpaca_corpse", creature->getPos());
    }
    // Ends the kill subtask of the hunt, then the hunt.
    void endHunt(uint64_t jobId) {
        // The kill is the last subtask with or without a tool before it. It ends before its job,
        // the order in which a finished hunt would report.
        end(job(jobId)->getAllTasks().back());
        end(jobId);
    }
    // (item, amount) of the job's pick tasks, in order.
    std::vector<std::pair<uint64_t, int32_t>> picks(uint64_t jobId) const {
        std::vector<std::pair<uint64_t, int32_t>> found;
        for (uint64_t id : job(jobId)->getAllTasks()) {
            const auto* pick = dynamic_cast<const HexPickItemTask*>(tasks->getTask(id));
            // Any other kind of subtask fails the test here and is left out of the result, so a
            // mixed job cannot pass as a pure pick job.
            EXPECT_NE(pick, nullptr);
            if (pick != nullptr) found.emplace_back(pick->itemId, pick->amount);
        }
        return found;
    }
    // The top-level tasks of the pool of the kind.
    std::vector<uint64_t> pooled(T::TaskType kind) const {
        std::vector<uint64_t> found;
        for (uint64_t id : jobs()) {
            if (tasks->getTask(id)->getTaskType() == kind) found.push_back(id);
        }
        return found;
    }
};

TEST_F(HuntCreaturesTest, TheNearestAreHuntedFourAtATime) {
    auto creator = make();
    // 502 is reported twice, at 3 and later at 0. The expected order 504 (1), 502 (3), 505 (5),
    // 503 (7) shows that the first distance stands: with 0 it would come before 504.
    const std::vector<std::pair<uint64_t, int32_t>> reports = {{501, 9}, {502, 3}, {503, 7}, {504, 1},
                                                               {505, 5}, {506, 8}, {502, 0}};
    for (const auto& [id, distance] : reports) {
        // An unknown id yields a placeholder with another id, so a creature is added at its first
        // report and not again at the second one of 502. The tiles run from (6, 4) for 501 to (11,
        // 4) for 506.
        if (world.getCreature(id)->getId() != id) addTypedCreature(id, "alpaca", at(static_cast<int>(id - 495), 4));
        creator->processCrawlerCreature(id, distance);
    }
    creator->createTasks();
    EXPECT_EQ(hunted(), (std::vector<uint64_t>{504, 502, 505, 503}));
    EXPECT_EQ(creator->getCandidates().getKnown(), (std::set<uint64_t>{501, 506}));

    const uint64_t first = jobs()[0];
    EXPECT_EQ(kinds(first), (std::vector<T::TaskType>{T::PICK_ITEM_WITH_ABILITY, T::KILL_CREATURES}));
    EXPECT_TRUE(job(first)->areTasksIndependent());
    EXPECT_EQ(job(first)->getTaskClass(), HAULING);
    EXPECT_EQ(subtask<HexPickItemWithAbilityTask>(first, 0)->abilityTypeId, butchering());

    // Nothing more while four are hunted; one kill ends and the next pass
    // hunts the nearest waiting creature.
    ticks(HuntCreatures::PASS_PERIOD);
    EXPECT_EQ(jobs().size(), 4u);
    // Ending the kill subtask alone is enough to free a place among the four; the job itself is
    // not ended here.
    end(job(first)->getAllTasks().back());
    EXPECT_EQ(creator->getTargetedCreatures().size(), 3u);
    ticks(HuntCreatures::PASS_PERIOD);
    // 504 is gone, and 506 at distance 8 takes its place before 501 at distance 9.
    EXPECT_EQ(creator->getTargetedCreatures(), (std::set<uint64_t>{502, 503, 505, 506}));
}

TEST_F(HuntCreaturesTest, OnlyInCityTakesTheCreaturesStandingOnTheCitysTiles) {
    // One creature stands on a tile of the city, one on a tile of another city and one on a tile
    // of neither, so a tile owned by somebody else must not count as the city's own.
    world.getCityTileTracker()->addTileToCity(at(3, 3), CITY);
    world.getCityTileTracker()->addTileToCity(at(4, 3), OTHER_CITY);
    addTypedCreature(501, "alpaca", at(3, 3));
    addTypedCreature(502, "alpaca", at(4, 3));
    addTypedCreature(503, "alpaca", at(5, 3));
    for (bool onlyInCity : {true, false}) {
        auto creator = make(butchering(), onlyInCity);
        for (uint64_t id : {501, 502, 503}) creator->processCrawlerCreature(id, 1);
        const std::set<uint64_t> expected = onlyInCity ? std::set<uint64_t>{501} : std::set<uint64_t>{501, 502, 503};
        // No pass has run yet: the city filter acts when a creature is reported, not when jobs are
        // made.
        EXPECT_EQ(creator->getCandidates().getKnown(), expected) << onlyInCity;
    }
}

TEST_F(HuntCreaturesTest, ALivingTargetLeavesNothingToLootAndCanBeHuntedAgain) {
    addTypedCreature(501, "alpaca", at(3, 3));
    auto creator = make(0);
    creator->processCrawlerCreature(501, 1);
    creator->processCrawlerCreature(999, 2); // not held by the world: dropped at the pass
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(kinds(jobs()[0]), std::vector<T::TaskType>{T::KILL_CREATURES}) << "no tool without an ability";
    EXPECT_TRUE(creator->getCandidates().empty());

    // The creature is still alive when its hunt ends, as after a hunt that was given up.
    endHunt(jobs()[0]);
    EXPECT_TRUE(jobs().empty()) << "nothing looted from a living creature";
    // The same id is accepted again because the ended hunt no longer holds it as a target. Were it
    // still held, no second job would follow.
    creator->processCrawlerCreature(501, 1);
    creator->createTasks();
    EXPECT_EQ(hunted(), std::vector<uint64_t>{501});
}

TEST_F(HuntCreaturesTest, ATargetTheWorldNoLongerHoldsLeavesNothingToLoot) {
    // The placeholder that stands for it is not alive, has no corpse type (0)
    // and stands at the origin: an item of type 0 there, holding something,
    // would pass for its corpse.
    const HexCreature* gone = world.getCreature(999);
    // The trap below is built from the placeholder's own position and corpse type, so it works
    // only if the lookup really returns that placeholder.
    ASSERT_EQ(gone, HexCreature::getInvalidCreature());
    HexItem* decoy = itemOn("apple", gone->getPos());
    decoy->setProperty(HexItem::TYPE, gone->getProperty(HexCreature::CORPSE, HexCreature::EFFECTIVE_PROPERTIES));
    const uint64_t inside = addContainer(1);
    // This property holds the id of the item's container, not a number of slots. The bread inside
    // gives a loot job something to pick, so an empty pool cannot be explained by an empty decoy.
    decoy->setProperty(HexItem::CONTAINER_SIZE, static_cast<int32_t>(inside));
    makeIn("bread", inside, 0, 1);
    drain();

    auto creator = make();
    // Called directly, since no hunt could be made for a creature the world does not hold.
    creator->createLootTasks(999);
    EXPECT_TRUE(jobs().empty());
}

TEST_F(HuntCreaturesTest, EveryCorpseOfADeadTargetIsEmptiedAndHarvested) {
    struct Case {
        uint64_t ability;
        std::size_t harvests; // one per corpse with an ability
    };
    uint64_t id = 500;
    for (const Case& c : {Case{butchering(), 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.ability);
        // The tile is computed before the id is raised: the first case uses 500 - 497 = 3, so
        // creature 501 at (3, 3), the second 501 - 497 = 4, so creature 502 at (4, 3). Corpses of
        // the first case thus stay off the second one's tile.
        const HexCoord spot = at(static_cast<int>(id - 497), 3); // a fresh tile per case
        HexCreature* target = addTypedCreature(++id, "alpaca", spot);
        auto creator = make(c.ability);
        creator->processCrawlerCreature(id, 1);
        creator->createTasks();
        const uint64_t hunt = jobs().at(0);

        // Two corpses: one holding a stack and an item, one empty; other
        // items on the tile are not corpses.
        HexItem* full = killWithCorpse(target);
        const uint64_t inside = addContainer(3);
        full->setProperty(HexItem::CONTAINER_SIZE, static_cast<int32_t>(inside));
        // Slots 0 and 2 are filled and slot 1 is left empty, so the loot job has to go on past a
        // gap. The stack of 3 must come back as one pick of amount 3.
        const HexItem* bread = makeIn("bread", inside, 0, 3);
        const HexItem* apple = makeIn("apple", inside, 2, 1);
        // This corpse has the type of the first but no contents: it gets a harvest and no loot
        // job.
        const HexItem* empty = itemOn("alpaca_corpse", spot);
        itemOn("apple", spot);
        drain();

        endHunt(hunt);
        EXPECT_TRUE(creator->getTargetedCreatures().empty());
        const std::vector<uint64_t> loots = pooled(T::MULTI_TASK);
        ASSERT_EQ(loots.size(), 1u) << "a container-loot job for the corpse with contents";
        EXPECT_EQ(picks(loots[0]), (std::vector<std::pair<uint64_t, int32_t>>{{bread->getId(), 3}, {apple->getId(), 1}}));
        // The claim belongs to the top-level job, not to the pick subtask inside it.
        EXPECT_EQ(claims->getItemClaim(bread->getId(), CITY), loots[0]);

        const std::vector<uint64_t> harvests = pooled(T::USE_ABILITY_TYPE_ON_ITEM);
        ASSERT_EQ(harvests.size(), c.harvests);
        // The harvests follow the order in which the corpses were laid down. Without an ability
        // there are none, while the loot job above is still made.
        if (c.harvests == 2) {
            const auto* firstHarvest = static_cast<const HexUseAbilityTypeOnItemTask*>(tasks->getTask(harvests[0]));
            EXPECT_EQ(firstHarvest->itemId, full->getId());
            EXPECT_EQ(firstHarvest->abilityTypeId, c.ability);
            EXPECT_EQ(static_cast<const HexUseAbilityTypeOnItemTask*>(tasks->getTask(harvests[1]))->itemId,
                      empty->getId());
        }
        // Clears the pool, as the next round takes the job at index 0 to be its own hunt.
        for (uint64_t task : jobs()) end(task);
    }
}

TEST_F(HuntCreaturesTest, AnEndedHarvestPicksUpWhatTheLootTablesOfTheCorpseMake) {
    // A broken chest gives logs: its type stands in for a corpse whose
    // harvest leaves items on its tile.
    HexItemLibrary::getInstance()->initialize_loot_map();
    const HexItem* chest = itemOn("wooden_chest", at(3, 3));
    const HexItem* log = itemOn("wood_log", at(3, 3), 2);
    itemOn("apple", at(3, 3));
    auto creator = make();
    creator->processHarvestCorpse(chest->getId());
    const std::vector<uint64_t> harvest = pooled(T::USE_ABILITY_TYPE_ON_ITEM);
    ASSERT_EQ(harvest.size(), 1u);

    // The logs already lie on the tile when the harvest ends. The job that follows takes the stack
    // of 2 and leaves the apple and the chest itself, which the loot tables of the chest do not
    // name.
    end(harvest[0]);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(picks(jobs()[0]), (std::vector<std::pair<uint64_t, int32_t>>{{log->getId(), 2}}));

    // A loot table none of whose items lies on the tile makes no job.
    creator->createPickHarvestTasks(at(3, 3), {HexLootLibrary::getInstance()->getLootId("berry_harvest")});
    // The one job counted is still the pick job for the logs.
    EXPECT_EQ(jobs().size(), 1u);
}

} // namespace
