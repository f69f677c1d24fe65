/*
 * Checks which job a creature receives when it is assigned to a room of a city. The fixture builds
 * a city with a house from the shipped city data and records the job-assigned events. assign()
 * adds the creature, gives it the room and drains the queue, and the job manager picks the job in
 * response. Taking the recorded events also empties the recorder, so a test does this before the
 * step it wants to observe.
 */
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/CityWorldFixture.h"
#include "cities/HexRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A misspelt name gives 0, the same value that stands for having no job.
uint64_t jobId(const std::string& name) { return HexJobLibrary::getInstance()->getJobId(name); }

class HexJobManagerTest : public CityWorldTest {
protected:
    void TearDown() override {
        // The recorder goes first, so that events sent during the base teardown are not recorded.
        recorder.reset();
        CityWorldTest::TearDown();
    }
    void SetUp() override {
        // The shipped library is loaded first, because the city type and the room types used below
        // are defined by it.
        loadShippedCityLibrary();
        CityWorldTest::SetUp();
        jobs = world.getJobManager();
        ASSERT_NE(jobs, nullptr);
        city = addCity(CITY, HexCoord(2, 2, 1));
        city->setTypeId(humanCityTypeId());
        house = addRoom("house");
        recorder = std::make_unique<flat_world::EventRecorder>(std::vector<HexEvent::EventType>{
            HexEvent::JOB_ASSIGNED_EVENT});
    }

    uint64_t addRoom(const std::string& type) {
        auto room = std::make_unique<HexRoom>(&world);
        room->setType(type);
        // The id is read before the move, since the pointer is empty once the city owns the room.
        const uint64_t id = room->getId();
        city->addRoom(std::move(room));
        return id;
    }
    // An inhabitant of the city holding the job (0: none recorded).
    void addHolder(uint64_t creatureId, uint64_t job) {
        city->addInhabitant(creatureId);
        if (job != 0) {
            jobs->setCreatureJob(creatureId, job);
        }
    }
    // A newcomer assigned to the room: the job it gets.
    uint64_t assign(uint64_t creatureId, uint64_t roomId) {
        city->addInhabitant(creatureId);
        city->setInhabitantRoom(creatureId, roomId);
        // The job is chosen while the queue is drained; reading it earlier would miss the choice.
        drain();
        return jobs->getCreatureJob(creatureId);
    }

    static constexpr uint64_t CITY = 4801;
    HexJobManager* jobs = nullptr;
    HexCity* city = nullptr;
    uint64_t house = 0;
    std::unique_ptr<flat_world::EventRecorder> recorder;
};

TEST_F(HexJobManagerTest, ANewcomerGetsTheRoomsJobHeldLeastInItsCity) {
    // The house allows farmer, then hauler.
    struct Case {
        int farmers, haulers;
        std::string expected;
    };
    // With 2 farmers and 1 hauler the hauler job is held less and wins. Equal counts, 1 and 1 or 0
    // and 0, go to farmer.
    const std::vector<Case> cases = {{2, 1, "hauler"}, {1, 1, "farmer"}, {0, 1, "farmer"}, {3, 0, "hauler"},
                                     {0, 0, "farmer"}};
    uint64_t next = 9000;
    uint64_t cityId = CITY;
    for (const Case& c : cases) {
        // A fresh city for each case.
        city = addCity(++cityId, HexCoord(2, 2, 1));
        city->setTypeId(humanCityTypeId());
        house = addRoom("house");
        for (int i = 0; i < c.farmers; ++i) addHolder(++next, jobId("farmer"));
        for (int i = 0; i < c.haulers; ++i) addHolder(++next, jobId("hauler"));
        // Holders elsewhere do not count.
        jobs->setCreatureJob(++next, jobId("hauler"));
        drain();
        // Setting the holders' jobs raised events of its own. They are drained and dropped here,
        // so that only the newcomer's event is left to count.
        recorder->take();
        const uint64_t newcomer = ++next;
        EXPECT_EQ(assign(newcomer, house), jobId(c.expected)) << c.farmers << " farmers, " << c.haulers << " haulers";
        const std::vector<flat_world::Recorded> assigned = recorder->take();
        ASSERT_EQ(assigned.size(), 1u);
        EXPECT_EQ(assigned[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), newcomer);
        EXPECT_EQ(assigned[0].event->getValue<uint64_t>(HexEvent::JOB_ID), jobId(c.expected));
    }
}

TEST_F(HexJobManagerTest, ARoomWithoutJobsOffersEveryJobLowestIdFirst) {
    const uint64_t shed = addRoom("no_such_room_type");
    // No inhabitant of this city holds a job yet, so all jobs tie at zero and the lowest id wins.
    EXPECT_EQ(assign(9101, shed), 1u);
    // Job 1 is held now; the next newcomer gets job 2.
    EXPECT_EQ(assign(9102, shed), 2u);
}

TEST_F(HexJobManagerTest, AJobIsGivenOnceAndSetCreatureJobOverwritesIt) {
    const uint64_t farmer = assign(9201, house);
    ASSERT_NE(farmer, 0u);
    recorder->take();
    const uint64_t storehouse = addRoom("storehouse");
    // A creature that has a job keeps it when it changes rooms, and no second event is sent.
    EXPECT_EQ(assign(9201, storehouse), farmer);
    EXPECT_TRUE(recorder->take().empty());

    // Setting a job directly skips the choice by room and replaces the job already held, again
    // with one event.
    jobs->setCreatureJob(9201, jobId("guard"));
    drain();
    EXPECT_EQ(jobs->getCreatureJob(9201), jobId("guard"));
    EXPECT_EQ(recorder->take().size(), 1u);
    EXPECT_EQ(jobs->getCreatureJob(424242), 0u);
}

} // namespace
