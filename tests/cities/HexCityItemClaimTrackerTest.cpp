/*
 * Checks which city holds the claim on an item, and what spreads or ends that claim. Claims are
 * set directly, by claimIfOnCityFloor or through the event of an assigned pick task. Moves, stack
 * splits and deletions reach the tracker as events, so the tests call drain() before they read the
 * effect. Whether a move is a theft depends on who carries the item and on the citizenship that
 * SetUp announces through events. The recorders are created just before the step under test and
 * keep only the event types they are given.
 */
#include "ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityItemClaimTracker.h"
#include "cities/HexCityManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using flat_world::EventRecorder;
using flat_world::Recorded;

// These ids work as plain keys. A HexCity object is created under CITY only in the tests where its
// floors matter.
constexpr uint64_t CITY = 9100;
constexpr uint64_t OTHER_CITY = 9200;
constexpr uint64_t CITIZEN = 7101;
constexpr uint64_t STRANGER = 7102;
// No event assigns this creature to a city, so it covers a carrier without citizenship, unlike
// STRANGER, who belongs to another city.
constexpr uint64_t HOMELESS = 7103;

class HexCityItemClaimTrackerTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        item_world::ItemWorldTest::SetUp();
        claims = world.getCityItemClaimTracker();
        ASSERT_NE(claims, nullptr);
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(CITIZEN, CITY));
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(STRANGER, OTHER_CITY));
        drain();
    }
    // A container carried by the creature.
    uint64_t inventoryOf(uint64_t creatureId) {
        const uint64_t id = addContainer(4);
        container(id)->setCreatureOwner(creatureId);
        return id;
    }

    HexCityItemClaimTracker* claims = nullptr;
};

TEST_F(HexCityItemClaimTrackerTest, TheFirstClaimHoldsUntilItIsSetToZeroOrTheItemIsDeleted) {
    claims->setItemClaim(500, CITY);
    claims->setItemClaim(500, OTHER_CITY);
    EXPECT_EQ(claims->getItemClaimer(500), CITY);
    claims->setItemClaim(500, 0);
    EXPECT_EQ(claims->getItemClaimer(500), 0u);
    // The item can be claimed again because the 0 above released it. The deletion then clears the
    // claim without such a call, and the item reads 0 just like 501, which was never claimed.
    claims->setItemClaim(500, OTHER_CITY);
    EventHandler::addEvent(HexEvent::makeItemDeletedEvent(500));
    drain();
    EXPECT_EQ(claims->getItemClaimer(500), 0u);
    EXPECT_EQ(claims->getItemClaimer(501), 0u);
}

TEST_F(HexCityItemClaimTrackerTest, AClaimedItemTakenByANonCitizenIsStolenOnce) {
    struct Case {
        uint64_t carrier;  // 0: an unowned chest on the ground
        bool stolen;
    };
    // Belonging to a different city and belonging to none lead to the same result: the test is
    // whether the carrier is a citizen of the claiming city. A chest without an owner has no
    // carrier, so the claim stays.
    const std::vector<Case> cases = {{CITIZEN, false}, {0, false}, {STRANGER, true}, {HOMELESS, true}};
    for (const Case& c : cases) {
        // Each case gets its own apple and recorder, so a claim dropped or an event raised in one
        // case cannot affect the next.
        HexItem* apple = makeOn("apple", ground);
        drain();
        claims->setItemClaim(apple->getId(), CITY);
        EventRecorder events({HexEvent::CITY_ITEM_STOLEN_EVENT});
        const uint64_t target = c.carrier != 0 ? inventoryOf(c.carrier) : addContainer(4);
        ASSERT_TRUE(mover->moveItem(apple->getId(), 1, target, 0));
        drain();
        const std::vector<Recorded> got = events.take();
        if (!c.stolen) {
            EXPECT_TRUE(got.empty()) << c.carrier;
            EXPECT_EQ(claims->getItemClaimer(apple->getId()), CITY);
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.carrier;
        EXPECT_EQ(got[0].event->getValue<uint64_t>(HexEvent::CITY_ID), CITY);
        EXPECT_EQ(got[0].event->getValue<uint64_t>(HexEvent::ITEM_ID), apple->getId());
        EXPECT_EQ(got[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), c.carrier);
        // The whole item was carried off, so its claim ends with the theft. A split, where part of
        // the stack stays behind, keeps the claim on the original.
        EXPECT_EQ(claims->getItemClaimer(apple->getId()), 0u);
    }
}

TEST_F(HexCityItemClaimTrackerTest, AChestCarriedByAStrangerCountsAsHisHands) {
    HexItem* bag = make("leather_bag");
    const uint64_t pack = inventoryOf(STRANGER);
    ASSERT_TRUE(mover->addItemToContainer(bag->getId(), pack, 0));
    HexItem* apple = makeOn("apple", ground);
    drain();
    claims->setItemClaim(apple->getId(), CITY);
    EventRecorder events({HexEvent::CITY_ITEM_STOLEN_EVENT});
    // The bag's CONTAINER_SIZE property holds the id of the bag's own container, which is the
    // target here. The test gives that container no creature owner, so the carrier has to be found
    // through the pack that holds the bag.
    ASSERT_TRUE(mover->moveItem(apple->getId(), 1, static_cast<uint64_t>(bag->getProperty(HexItem::CONTAINER_SIZE)), 0));
    drain();
    ASSERT_EQ(events.take().size(), 1u);
}

TEST_F(HexCityItemClaimTrackerTest, SplitStacksStayTheCitysUnlessAStrangerCarriesThemOff) {
    // The ten wheat are split three times: 3 go to the ground, 2 to the stranger and 1 to the
    // citizen, which leaves 4. The remaining stack keeps its id throughout, so wheat stays usable
    // and its claim can be checked after each step.
    HexItem* wheat = makeOn("wheat", ground, 10);
    drain();
    claims->setItemClaim(wheat->getId(), CITY);
    EventRecorder events({HexEvent::CITY_ITEM_STOLEN_EVENT, HexEvent::ITEM_STACK_SPLIT_EVENT});

    // Split on the ground: the new stack is claimed too.
    mover->moveItem(wheat->getId(), 3, HexCoord(6, 6, 1), 0);
    drain();
    std::vector<Recorded> got = events.take();
    ASSERT_EQ(got.size(), 1u);
    // The split event's ITEM_ID names the new stack, not the one it was taken from.
    const uint64_t groundPart = got[0].event->getValue<uint64_t>(HexEvent::ITEM_ID);
    EXPECT_EQ(claims->getItemClaimer(groundPart), CITY);

    // Split into a stranger's pack: the claimed stack is reported stolen and keeps its claim.
    ASSERT_TRUE(mover->moveItem(wheat->getId(), 2, inventoryOf(STRANGER), 0));
    drain();
    got = events.take();
    // The split is recorded before the theft, so got[0] gives the carried part and got[1] the
    // report. The theft names the original stack, since that is the one with a claim.
    ASSERT_EQ(got.size(), 2u);
    const uint64_t carriedPart = got[0].event->getValue<uint64_t>(HexEvent::ITEM_ID);
    EXPECT_EQ(got[1].type, HexEvent::CITY_ITEM_STOLEN_EVENT);
    EXPECT_EQ(got[1].event->getValue<uint64_t>(HexEvent::ITEM_ID), wheat->getId());
    EXPECT_EQ(got[1].event->getValue<uint64_t>(HexEvent::CREATURE_ID), STRANGER);
    EXPECT_EQ(claims->getItemClaimer(wheat->getId()), CITY);
    EXPECT_EQ(claims->getItemClaimer(carriedPart), 0u);

    // Split into a citizen's pack: nothing is reported and the part stays unclaimed.
    ASSERT_TRUE(mover->moveItem(wheat->getId(), 1, inventoryOf(CITIZEN), 0));
    drain();
    got = events.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(claims->getItemClaimer(got[0].event->getValue<uint64_t>(HexEvent::ITEM_ID)), 0u);
}

TEST_F(HexCityItemClaimTrackerTest, ATaskForNoCityClaimsNothing) {
    HexItem* apple = makeOn("apple", ground);
    auto city = std::make_unique<HexCity>(&world, CITY);
    city->addToFloors(ground);
    // The city must be in the manager, since claimIfOnCityFloor receives only its id and has to
    // reach its floors from there.
    world.getCityManager()->addCity(std::move(city));
    // The last argument is the city, here 0. The apple stays unclaimed although it lies on the
    // floor of an existing city.
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(1, 0, 0));
    drain();
    EXPECT_EQ(claims->getItemClaimer(apple->getId()), 0u);

    // The pick rule: an item on one of the city's floors is claimed, one elsewhere is not.
    HexItem* elsewhere = makeOn("apple", HexCoord(9, 9, 1));
    claims->claimIfOnCityFloor(apple->getId(), CITY);
    claims->claimIfOnCityFloor(elsewhere->getId(), CITY);
    EXPECT_EQ(claims->getItemClaimer(apple->getId()), CITY);
    EXPECT_EQ(claims->getItemClaimer(elsewhere->getId()), 0u);
}

TEST_F(HexCityItemClaimTrackerTest, AnAssignedPickClaimsItsItemOnTheCityFloorAlsoInsideAMultiTask) {
    auto city = std::make_unique<HexCity>(&world, CITY);
    city->addToFloors(ground);
    world.getCityManager()->addCity(std::move(city));
    HexTaskManager* tasks = world.getTaskManager();
    HexItem* onFloor = makeOn("apple", ground);
    HexItem* inMulti = makeOn("bread", ground);
    HexItem* elsewhere = makeOn("apple", HexCoord(9, 9, 1));

    const uint64_t pick = tasks->addTask(std::make_unique<HexPickItemTask>(0, CITY, onFloor->getId(), 1, &world));
    const uint64_t far = tasks->addTask(std::make_unique<HexPickItemTask>(0, CITY, elsewhere->getId(), 1, &world));
    auto multi = std::make_unique<HexMultiTask>(0, CITY, &world, false);
    // A multi task holds the ids of its parts, so the inner pick is first added to the task
    // manager, which returns the id.
    multi->addTask(tasks->addTask(std::make_unique<HexPickItemTask>(0, CITY, inMulti->getId(), 1, &world)));
    const uint64_t multiId = tasks->addTask(std::move(multi));
    // The inner pick is not announced itself. The claim on the bread can come only from following
    // the multi task to its parts. The far pick is announced, but its apple lies off the city's
    // floor.
    for (uint64_t id : {pick, far, multiId}) {
        EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(id, 0, CITY));
    }
    drain();
    EXPECT_EQ(claims->getItemClaimer(onFloor->getId()), CITY);
    EXPECT_EQ(claims->getItemClaimer(inMulti->getId()), CITY);
    EXPECT_EQ(claims->getItemClaimer(elsewhere->getId()), 0u);
}

} // namespace
