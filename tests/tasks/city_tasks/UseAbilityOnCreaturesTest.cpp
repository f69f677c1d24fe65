/*
 * Tests the creator that turns reported creatures into ability tasks. Creatures are reported with
 * a distance and wait as candidates; a pass, called directly or reached by letting ticks go by,
 * makes tasks for the nearest ones up to a limit and holds those creatures as targets until their
 * tasks end. The tests read the outcome from the pool's jobs and from the creator's candidate and
 * target sets.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "tasks/city_tasks/UseAbilityOnCreatures.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;

class UseAbilityOnCreaturesTest : public CreatorWorldTest {
protected:
    // Milking takes 2 nutrition from an animal: it refuses the creatures
    // that have less, and those that are no animals.
    static uint64_t milking() { return HexAbilityLibrary::getInstance()->getAbilityId("milk_grazer"); }
    std::unique_ptr<UseAbilityOnCreatures> make(int32_t maxQueue = 2) {
        EXPECT_NE(milking(), 0u);
        const uint64_t animals = HexCreatureListLibrary::getInstance()->getCreatureListId("animals");
        return std::make_unique<UseAbilityOnCreatures>(animals, milking(), HAULING, maxQueue, &world, CITY,
                                                       pool.get());
    }
    HexCreature* animal(uint64_t id, const HexCoord& pos, int32_t nutrition = 50) {
        HexCreature* creature = addTypedCreature(id, "alpaca", pos);
        setNutrition(creature, nutrition, 100);
        return creature;
    }
    // The creatures of the tasks in the pool, oldest task first.
    std::vector<uint64_t> served() const {
        std::vector<uint64_t> targets;
        for (uint64_t id : jobs()) {
            const auto* task = dynamic_cast<const HexUseAbilityTypeOnCreatureTask*>(tasks->getTask(id));
            // An EXPECT with an explicit skip, since gtest's fatal ASSERT macros return without a
            // value and so cannot be used in a function that returns a vector.
            EXPECT_NE(task, nullptr);
            if (task == nullptr) continue;
            EXPECT_EQ(task->abilityTypeId, milking());
            EXPECT_EQ(task->getTaskClass(), HAULING);
            targets.push_back(task->targetCreatureId);
        }
        return targets;
    }
};

TEST_F(UseAbilityOnCreaturesTest, TheNearestAreServedFirstAndTheLimitHoldsTheRestBack) {
    animal(501, at(3, 3));
    animal(502, at(4, 3));
    animal(503, at(5, 3));
    auto creator = make();
    // With distances 7, 3 and 5 and a limit of 2, creatures 502 and 503 get the tasks. If the
    // later report of 501 at distance 1 replaced its 7, 501 would come first.
    creator->processCrawlerCreature(501, 7);
    creator->processCrawlerCreature(502, 3);
    creator->processCrawlerCreature(503, 5);
    creator->processCrawlerCreature(501, 1); // keeps its first distance
    EXPECT_EQ(creator->getCandidates().size(), 3u);

    creator->createTasks();
    EXPECT_EQ(served(), (std::vector<uint64_t>{502, 503}));
    EXPECT_EQ(creator->getTargetedCreatures(), (std::set<uint64_t>{502, 503}));
    EXPECT_EQ(creator->getCandidates().getKnown(), std::set<uint64_t>{501});
    creator->processCrawlerCreature(502, 1);
    EXPECT_FALSE(creator->getCandidates().contains(502)) << "a served creature is not recorded again";

    // One task ends: the next pass serves the creature that waited, and the
    // released creature can be served again at once when reported.
    end(jobs()[0]);
    EXPECT_EQ(creator->getTargetedCreatures(), std::set<uint64_t>{503});
    // Reported at 9, it queues behind 501, which still waits at 7. One place is free, so the pass
    // takes 501, and 502 follows only after the task of 503 ends.
    creator->processCrawlerCreature(502, 9);
    ticks(UseAbilityOnCreatures::PASS_PERIOD);
    EXPECT_EQ(served(), (std::vector<uint64_t>{503, 501}));
    end(jobs()[0]);
    ticks(UseAbilityOnCreatures::PASS_PERIOD);
    EXPECT_EQ(served(), (std::vector<uint64_t>{501, 502}));
}

TEST_F(UseAbilityOnCreaturesTest, CandidatesThatAreGoneOrRefusedAreDroppedWithoutTakingAPlace) {
    animal(501, at(3, 3), 1); // too little to milk
    addTypedCreature(502, "human", at(4, 3));
    animal(503, at(5, 3));
    auto creator = make(1);
    // The three unusable candidates are nearer than 503, so a pass that counted them against the
    // limit of 1 would not reach it.
    creator->processCrawlerCreature(501, 1);
    creator->processCrawlerCreature(502, 2);
    creator->processCrawlerCreature(999, 3); // not held by the world
    creator->processCrawlerCreature(503, 4);
    creator->createTasks();
    EXPECT_EQ(served(), std::vector<uint64_t>{503});
    EXPECT_TRUE(creator->getCandidates().empty());
    EXPECT_EQ(creator->getTargetedCreatures(), std::set<uint64_t>{503});
}

TEST_F(UseAbilityOnCreaturesTest, PassesComeEveryPeriodAndMakeNothingWhileAConditionFails) {
    animal(501, at(3, 3));
    // Taken just before the creator is built, so the second wait can end exactly two periods after
    // that tick.
    const uint32_t built = now();
    auto creator = make();
    bool holds = false;
    creator->conditions.push_back([&holds] { return holds; });
    creator->processCrawlerCreature(501, 1);
    ticks(UseAbilityOnCreatures::PASS_PERIOD);
    EXPECT_TRUE(jobs().empty());
    // A pass held back by its condition keeps the candidate, so no new report is needed before the
    // next one.
    EXPECT_EQ(creator->getCandidates().size(), 1u);

    holds = true;
    runUntil(built + 2 * UseAbilityOnCreatures::PASS_PERIOD);
    EXPECT_EQ(served(), std::vector<uint64_t>{501});
}

} // namespace
