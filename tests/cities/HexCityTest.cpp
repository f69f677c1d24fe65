/*
 * Checks what a city reports and what the world's trackers learn from it: items on its cells,
 * inhabitants and their rooms, plots, centre and tiles. A city is built, handed to the city
 * manager and, where item reports are wanted, initialized; changes then travel as queued events,
 * so the trackers know them after a drain. Questions about unknown cities, rooms or plots get
 * shared placeholders or empty values, and several tests check that writing to a placeholder
 * leaves no trace.
 */
#include "ShippedCityDefinitions.h"
#include "behavior/conditions/ConditionInRoom.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using flat_world::EventRecorder;
using flat_world::Recorded;

// Starts without any city; each test adds its own, so that it can choose floors, ids and whether
// the city is initialized.
class HexCityTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        item_world::ItemWorldTest::SetUp();
        cities = world.getCityManager();
        ASSERT_NE(cities, nullptr);
    }

    // A city with the floors, handed to the world's manager; not started.
    HexCity* addCity(const std::set<HexCoord>& floors) {
        auto city = std::make_unique<HexCity>(&world);
        for (const HexCoord& floor : floors) city->addToFloors(floor);
        // Read before the move, after which the manager owns the city. The drain that follows lets
        // the trackers learn of the new city before the caller goes on.
        HexCity* raw = city.get();
        cities->addCity(std::move(city));
        drain();
        return raw;
    }
    // Shape and floors are separate arguments because the tests need rooms where they differ, such
    // as a shape without floors or a floor outside the shape.
    static std::unique_ptr<HexRoom> makeRoom(HexWorld* world, const std::set<HexCoord>& shape,
                                             const std::set<HexCoord>& floors) {
        auto room = std::make_unique<HexRoom>(world);
        room->setShape(shape);
        for (const HexCoord& floor : floors) room->addToFloors(floor);
        return room;
    }
    // Only announces a placement; the item is not moved. That lets a test name any position, even
    // one in the air, and use the same item again and again.
    static void placed(uint64_t itemId, const HexCoord& pos) {
        EventHandler::addEvent(HexEvent::makeItemPlacedEvent(itemId, pos));
        drain();
    }

    HexCityManager* cities = nullptr;
};

TEST_F(HexCityTest, ItemsOnFloorsRoomCellsAndUpToThreeLevelsAboveBecomeCityEvents) {
    const HexCoord floor(3, 3, 1);
    const HexCoord roomCell(6, 6, 1);
    // The floor at level 1 covers levels 1 to 4 and the one at level 3 covers 3 to 6. Level 4
    // belongs to both and must still give one report, level 6 is reached through the second floor
    // alone, and level 7 is outside.
    HexCity* city = addCity({floor, HexCoord(3, 3, 3)}); // the second floor overlaps the first's levels
    // The room has a shape but no floors, so its cell counts through the shape. It covers levels 1
    // to 4, which makes (6,6,5) the first position without a report.
    city->addRoom(makeRoom(&world, {roomCell}, {}));
    city->initialize();
    // The item has to exist, although it is never laid down, because the city event also carries
    // its type.
    const HexItem* apple = make("apple");
    EventRecorder events({HexEvent::ITEM_PLACED_ON_CITY_EVENT, HexEvent::ITEM_REMOVED_FROM_CITY_EVENT});

    struct Case {
        HexCoord pos;
        std::size_t reports;
    };
    const std::vector<Case> cases = {
        {floor, 1},                  {HexCoord(3, 3, 4), 1}, {HexCoord(3, 3, 6), 1}, {HexCoord(3, 3, 7), 0},
        {roomCell, 1},               {HexCoord(6, 6, 4), 1}, {HexCoord(6, 6, 5), 0}, {HexCoord(3, 4, 1), 0},
        {HexCoord(3, 3, 0), 0},
    };
    for (const Case& c : cases) {
        placed(apple->getId(), c.pos);
        const std::vector<Recorded> got = events.take();
        ASSERT_EQ(got.size(), c.reports) << c.pos;
        if (c.reports == 1) {
            HexEvent* event = got[0].event.get();
            EXPECT_EQ(got[0].type, HexEvent::ITEM_PLACED_ON_CITY_EVENT);
            EXPECT_EQ(event->getValue<uint64_t>(HexEvent::ITEM_ID), apple->getId());
            EXPECT_EQ(event->getValue<uint64_t>(HexEvent::ITEM_TYPE_ID), item_world::itemType("apple"));
            EXPECT_EQ(event->getValue<uint64_t>(HexEvent::CITY_ID), city->getId());
            EXPECT_EQ(event->getValue<HexCoord>(HexEvent::POS), c.pos);
        }
    }

    // A removal is reported by the same rule as a placement; one floor position is enough to show
    // that the type of event differs.
    EventHandler::addEvent(HexEvent::makeItemRemovedEvent(apple->getId(), floor));
    drain();
    EXPECT_EQ(events.takeTypes(), std::vector<HexEvent::EventType>{HexEvent::ITEM_REMOVED_FROM_CITY_EVENT});
}

TEST_F(HexCityTest, RealPlacementsAndPickUpsOnTheCityAreReported) {
    HexCity* city = addCity({ground});
    city->initialize();
    EventRecorder events({HexEvent::ITEM_PLACED_ON_CITY_EVENT, HexEvent::ITEM_REMOVED_FROM_CITY_EVENT});
    // Here the item really moves, in contrast to the announced placements above, so this shows
    // that the world sends the events the city listens for.
    HexItem* apple = makeOn("apple", ground);
    drain();
    const uint64_t chest = addContainer(4);
    // The container is not on the city, so the move counts as leaving it: one placement and then
    // one removal, in that order.
    ASSERT_TRUE(mover->moveItem(apple->getId(), 1, chest, 0));
    drain();
    EXPECT_EQ(events.takeTypes(), (std::vector<HexEvent::EventType>{HexEvent::ITEM_PLACED_ON_CITY_EVENT,
                                                                     HexEvent::ITEM_REMOVED_FROM_CITY_EVENT}));
}

TEST_F(HexCityTest, InhabitantsJoinOnceAndEveryRoomAssignmentIsAnnounced) {
    HexCity* city = addCity({});
    EventRecorder events({HexEvent::CITY_ASSIGNED_EVENT, HexEvent::ROOM_ASSIGNED_EVENT});
    HexCityInhabitantTracker* tracker = world.getCityInhabitantTracker();

    city->setInhabitantRoom(7001, 55); // not an inhabitant yet: ignored
    // The ids 7001 and 55 belong to no creature or room that was created. City and tracker store
    // the numbers as given.
    city->addInhabitant(7001);
    city->addInhabitant(7001);
    drain();
    // One event from two joins and one early room assignment: the second join and the assignment
    // before it are both silent.
    EXPECT_EQ(events.takeTypes(), std::vector<HexEvent::EventType>{HexEvent::CITY_ASSIGNED_EVENT});
    EXPECT_EQ(tracker->getCreatureCity(7001), city->getId());
    EXPECT_EQ(tracker->getCreatureRoom(7001), 0u);

    city->setInhabitantRoom(7001, 55);
    // The same room again is still announced, unlike a repeated join. Whoever listens must
    // therefore cope with an assignment that changes nothing.
    city->setInhabitantRoom(7001, 55);
    drain();
    EXPECT_EQ(events.takeTypes(), (std::vector<HexEvent::EventType>{HexEvent::ROOM_ASSIGNED_EVENT,
                                                                     HexEvent::ROOM_ASSIGNED_EVENT}));
    EXPECT_EQ(tracker->getCreatureRoom(7001), 55u);
    EXPECT_EQ(city->getAllInhabitants(), std::set<uint64_t>{7001});
    EXPECT_EQ(city->getAllInhabitantsRooms().at(7001), 55u);

    // The tracker forgets city and room together when the creature is destroyed, without a call to
    // the city.
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(7001));
    drain();
    EXPECT_EQ(tracker->getCreatureCity(7001), 0u);
    EXPECT_EQ(tracker->getCreatureRoom(7001), 0u);
}

TEST_F(HexCityTest, ARoomAssignmentAloneSetsCityAndRoomInTheTracker) {
    // No city 40 or room 41 exists and nobody joined before. The tracker takes both from the
    // event, so it does not need an earlier city assignment.
    EventHandler::addEvent(HexEvent::makeRoomAssignedEvent(7002, 40, 41));
    drain();
    EXPECT_EQ(world.getCityInhabitantTracker()->getCreatureCity(7002), 40u);
    EXPECT_EQ(world.getCityInhabitantTracker()->getCreatureRoom(7002), 41u);
}

TEST_F(HexCityTest, RoomsMapTheirFloorsAndUnknownRoomsArePlaceholders) {
    HexCity* city = addCity({});
    // The shape has two cells, but only (1,1,1) is a floor, so (1,2,1) is not mapped by this room.
    auto first = makeRoom(&world, {HexCoord(1, 1, 1), HexCoord(1, 2, 1)}, {HexCoord(1, 1, 1)});
    const uint64_t roomId = first->getId();
    city->addRoom(std::move(first));
    auto second = makeRoom(&world, {}, {HexCoord(1, 2, 1)});
    EXPECT_NE(second->getId(), roomId);
    // Gives the second room the id of the first, after checking that new rooms get ids of their
    // own.
    second->setId(roomId);
    second->setType("intruder");
    city->addRoom(std::move(second)); // same id: dropped, but its floor is mapped to the id
    EXPECT_EQ(city->getAllRooms().size(), 1u);
    // The first room was kept, since "intruder" does not show. The floor of the dropped room still
    // counts: (1,2,1) now leads to the shared id.
    EXPECT_EQ(city->getRoom(roomId)->getType(), "");
    EXPECT_EQ(city->getPosRoom(HexCoord(1, 1, 1)), roomId);
    EXPECT_EQ(city->getPosRoom(HexCoord(1, 2, 1)), roomId);
    // The mapping is exact in height. One level above a floor belongs to no room, although item
    // events reach three levels up.
    EXPECT_EQ(city->getPosRoom(HexCoord(1, 1, 2)), 0u);

    HexRoom* missing = city->getRoom(999);
    EXPECT_EQ(missing, addCity({})->getRoom(12345)) << "one placeholder room for every city";
    // As each city hands out this same object, a write that stuck would show up wherever an
    // unknown room is asked for.
    missing->setType("house");
    missing->addToFloors(HexCoord(2, 2, 2));
    missing->addStockedItem(5);
    EXPECT_EQ(missing->getType(), "");
    EXPECT_TRUE(missing->getFloors().empty());
    EXPECT_TRUE(missing->getStockedItems().empty());
}

TEST_F(HexCityTest, PlotsAreFoundByIdAndByTypeIncludingLaterOnes) {
    HexCity* city = addCity({});
    city->addPlot({HexCoord(1, 1, 1)}, "farm_plot");
    city->addPlot({HexCoord(2, 2, 1)}, "room_plot");
    // Asked before the third plot is added, so that an answer remembered from here would be out of
    // date below.
    const std::set<uint64_t> farms = city->getPlots("farm_plot");
    ASSERT_EQ(farms.size(), 1u);
    EXPECT_EQ(city->getPlot(*farms.begin()), std::set<HexCoord>{HexCoord(1, 1, 1)});
    EXPECT_EQ(city->getPlotType(*farms.begin()), "farm_plot");

    city->addPlot({HexCoord(3, 3, 1)}, "farm_plot");
    EXPECT_EQ(city->getPlots("farm_plot").size(), 2u) << "a plot added after the first question still counts";
    EXPECT_EQ(city->getPlotType(4242), "invalid");
    EXPECT_TRUE(city->getPlot(4242).empty());
    // Compares addresses, not contents: an unknown plot gives a reference to one empty set shared
    // by all cities, so there is nothing a caller has to free.
    EXPECT_EQ(&city->getPlot(4242), &addCity({})->getPlot(1));
}

TEST_F(HexCityTest, CentreIsTheSmallestRoadTileElseTheSmallestFloor) {
    HexCity* city = addCity({HexCoord(4, 4, 1), HexCoord(2, 9, 1)});
    // Coordinates are compared by q first, so (2,9,1) comes before (4,4,1) despite its larger r.
    EXPECT_EQ(city->getCityCenter(), HexCoord(2, 9, 1));
    city->setRoadTiles({HexCoord(7, 1, 1), HexCoord(6, 8, 1)});
    // Road tiles replace the floors entirely: (6,8,1) is the smaller of the two roads and wins
    // although the floor (2,9,1) is smaller still.
    EXPECT_EQ(city->getCityCenter(), HexCoord(6, 8, 1));
    EXPECT_EQ(addCity({})->getCityCenter(), HexCoord());
}

TEST_F(HexCityTest, TheManagerKeepsTheFirstCityOfAnIdAndAnnouncesBoth) {
    EventRecorder events({HexEvent::CITY_CREATED_EVENT});
    // The id is given explicitly so that two cities can share it. The type ids 1 and 2 tell them
    // apart later.
    auto first = std::make_unique<HexCity>(&world, 8800);
    first->setTypeId(1);
    HexCity* kept = first.get();
    cities->addCity(std::move(first));
    auto second = std::make_unique<HexCity>(&world, 8800);
    second->setTypeId(2);
    cities->addCity(std::move(second));
    drain();
    // Both hand-overs are announced, even though the second city is dropped. A listener that looks
    // the id up finds the first one.
    EXPECT_EQ(events.take().size(), 2u);
    EXPECT_EQ(cities->getCity(8800), kept);
    EXPECT_EQ(cities->getCity(8800)->getTypeId(), 1u);
    EXPECT_EQ(cities->getAllCities().size(), 1u);
}

TEST_F(HexCityTest, UnknownCitiesShareOnePlaceholderThatNoWriteChanges) {
    HexCity* missing = cities->getCity(1);
    EXPECT_EQ(missing, cities->getCity(2));
    EXPECT_TRUE(missing->isPlaceholder());
    EventRecorder events({HexEvent::CITY_ASSIGNED_EVENT});
    // One write of each kind that would change an ordinary city. The checks after the drain show
    // that neither state nor events come of them.
    missing->addInhabitant(7003);
    missing->addToFloors(HexCoord(1, 1, 1));
    missing->setTypeId(3);
    missing->addPlot({HexCoord(1, 1, 1)}, "farm_plot");
    missing->addRoom(makeRoom(&world, {HexCoord(1, 1, 1)}, {HexCoord(1, 1, 1)}));
    missing->initialize();
    drain();
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(missing->getAllInhabitants().empty());
    EXPECT_TRUE(missing->getFloors().empty());
    EXPECT_TRUE(missing->getAllPlots().empty());
    EXPECT_TRUE(missing->getAllRooms().empty());
    EXPECT_EQ(missing->getTypeId(), 0u);
    // The placeholder is handed out on demand but not kept among the cities, so a loop over all
    // cities does not meet it.
    EXPECT_TRUE(cities->getAllCities().empty());
}

TEST_F(HexCityTest, AHandedOverCityAnswersForItsFloorsAndFourLevelsAbove) {
    HexCity* city = addCity({HexCoord(1, 2, 10)});
    const HexCityTileTracker* tiles = world.getCityTileTracker();
    // Levels 10 to 14 answer, one more above the floor than the three for which item events are
    // sent. The city is not initialized here; handing it over is enough for the tile tracker.
    for (int32_t z = 10; z <= 14; ++z) {
        EXPECT_EQ(tiles->getTileCity(HexCoord(1, 2, z)), city->getId()) << z;
    }
    EXPECT_EQ(tiles->getTileCity(HexCoord(1, 2, 9)), 0u);
    EXPECT_EQ(tiles->getTileCity(HexCoord(1, 2, 15)), 0u);
    EXPECT_EQ(tiles->getTileCity(HexCoord(2, 2, 10)), 0u);
}

TEST_F(HexCityTest, BehavioursSeeTheRealFloorsAndRoomShapes) {
    // The seams through which the brains ask for a city's floors and rooms.
    HexCity* city = addCity({HexCoord(1, 1, 1), HexCoord(1, 2, 1)});
    auto room = makeRoom(&world, {HexCoord(1, 1, 1)}, {HexCoord(1, 1, 1)});
    const uint64_t roomId = room->getId();
    city->addRoom(std::move(room));
    EXPECT_EQ(ConditionInRoom::getRoomShape(&world, city->getId(), roomId), std::set<HexCoord>{HexCoord(1, 1, 1)});
    // An unknown room and an unknown city both give an empty shape, so a condition can test a
    // position against it without asking first whether they exist.
    EXPECT_TRUE(ConditionInRoom::getRoomShape(&world, city->getId(), roomId + 1).empty());
    EXPECT_TRUE(ConditionInRoom::getRoomShape(&world, 0, roomId).empty());
}

} // namespace
