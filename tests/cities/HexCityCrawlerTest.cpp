/*
 * Drives a city's crawler by hand on the test's own thread and compares its findings and routes
 * with distances worked out on a flat world. A crawl spreads outward from the city's first floor
 * and queues findings for the subscribed lists; callbacks run only in sendResults. The order
 * matters: set ropes or limit and subscribe, then initializeStartPos, initializeFrontier, and
 * slices of crawl until the frontier is empty. Routes become readable when the next
 * initializeFrontier puts the finished crawl in place. A plain step costs 100, so walking
 * distances are hex counts times 100.
 */
#include "cities/HexCityCrawler.h"

#include "ShippedCityDefinitions.h"
#include "TemporaryFolder.h"
#include "cities/HexCity.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventSubscription.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using flat_world::EFFECTIVE;
using flat_world::tileId;

using Step = HexSuperPathFinder::PathStep;
using Steps = HexSuperPathFinder::PathSteps;
constexpr auto MOVE = HexSuperPathFinder::MOVE;
constexpr auto OPEN_DOOR = HexSuperPathFinder::OPEN_DOOR;
constexpr auto USE_LADDER = HexSuperPathFinder::USE_LADDER;
constexpr auto USE_ROPE = HexSuperPathFinder::USE_ROPE;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// A tile list of the test's own (grass, water, ladders and doors), loaded once
// into the process-wide library beside the shipped lists.
uint64_t testTileList() {
    // The static runs the load once, however many tests ask. The id is looked up while the
    // temporary folder is still in scope.
    static const uint64_t id = [] {
        TemporaryFolder folder;
        HexTileListLibrary::getInstance()->loadFile(folder.write(
            "lists.txt", "crawler_test_tiles\n{\n    grass\n    water\n    ladder\n    wooden_door_closed\n}\n"));
        return HexTileListLibrary::getInstance()->getTileListId("crawler_test_tiles");
    }();
    return id;
}

class HexCityCrawlerTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityDependencies();
        item_world::ItemWorldTest::SetUp();
        // Stops here if the list did not load, since the tests would otherwise merely find
        // nothing.
        ASSERT_NE(testTileList(), 0u);
    }

    // A city that is never started: the tests drive its crawler by hand on
    // this thread. Its crawl starts at the first floor (a one-road city).
    std::unique_ptr<HexCity> makeCity(const std::vector<HexCoord>& floors, uint64_t id = 501) {
        auto city = std::make_unique<HexCity>(&world, id);
        for (const HexCoord& floor : floors) city->addToFloors(floor);
        // The list must not be empty, as front() needs an element. The road runs from the first
        // floor to itself, so it fixes the start without adding a second cell.
        city->addRoad(floors.front(), floors.front(), 1);
        return city;
    }
    // One whole crawl, then the start of the next, so its routes are readable.
    static void fullCrawl(HexCityCrawler& crawler) {
        // The frontier is not empty on return: the closing initializeFrontier has already put the
        // start of the next crawl in it.
        crawler.initializeStartPos();
        crawler.initializeFrontier();
        while (!crawler.isFrontierEmpty()) crawler.crawl(HexCityCrawler::STEPS_PER_SLICE);
        crawler.initializeFrontier();
    }
    // The distances at which a crawl reports the tiles of the list.
    static std::map<HexCoord, int32_t> crawlTileDistances(HexCityCrawler& crawler, uint64_t listId) {
        // emplace keeps the first distance reported for a position and ignores later ones. The
        // handle ends with this function, so no later crawl can write to the map through the
        // callback.
        std::map<HexCoord, int32_t> found;
        auto subscription = crawler.subscribeToTileList(
            listId, [&found](const HexCoord& c, uint64_t, int32_t distance) { found.emplace(c, distance); });
        fullCrawl(crawler);
        crawler.sendResults();
        return found;
    }
    // Writes the type to the base and to the effective properties, so that a reader of either sees
    // it without a recalculation.
    HexCreature* addTyped(uint64_t id, const HexCoord& pos, const std::string& type) {
        HexCreature* creature = addCreature(id, pos);
        const auto typeId = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(type));
        creature->setProperty(HexCreature::TYPE, typeId, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::TYPE, typeId, EFFECTIVE);
        return creature;
    }
};

TEST_F(HexCityCrawlerTest, StepsCostByWalkSpeedDoorsAndLaddersAHundredAndRopesFiveHundred) {
    terrain->setTile(at(9, 8, 2), tileId("water"));              // wading onto (9,8,1): speed 40
    terrain->setTile(at(7, 8, 2), tileId("wooden_door_closed")); // a door over (7,8,1)
    terrain->setTile(at(7, 8, 3), tileId("wooden_door_closed"));
    for (int z = 2; z <= 5; ++z) terrain->setTile(at(8, 9, z), tileId("ladder")); // a ladder over (8,9,1)
    // From (8,8) to (15,0) is 8 hexes on foot, 800 in all, so a rope step of 500 is the cheaper
    // way.
    world.getRopeManager()->publishRopeLinks({{at(8, 8), {at(15, 0)}}});
    auto city = makeCity({at(8, 8)});
    HexCityCrawler* crawler = city->getCityCrawler();
    crawler->setUsesRopes(true);
    const std::map<HexCoord, int32_t> found = crawlTileDistances(*crawler, testTileList());

    EXPECT_EQ(found.at(at(9, 7)), 100) << "a plain step at walk speed 100";
    EXPECT_EQ(found.at(at(10, 6)), 200);
    // A step costs 10000 divided by the walk speed: 100 at speed 100, 250 at speed 40. The water
    // at level 2 sets the speed although the step leads to the grass below it.
    EXPECT_EQ(found.at(at(9, 8, 2)), 10000 / 40) << "the water above the step's target slows it";
    EXPECT_EQ(found.at(at(7, 8, 2)), 100) << "the door's tiles are inspected from the door step";
    // The ladder fills levels 2 to 5. Its far end costs one ladder step, not one for each level
    // climbed.
    EXPECT_EQ(found.at(at(8, 9, 5)), 100) << "both ends of the ladder at one ladder step";
    EXPECT_EQ(found.at(at(15, 0)), 500) << "the rope beats the 800 of walking";
    // On foot (15,1) is 7 hexes away, 700, so the rope and one step win here too.
    EXPECT_EQ(found.at(at(15, 1)), 600) << "one step on from the rope's end";
    EXPECT_FALSE(found.contains(at(8, 8))) << "the start is recorded without being inspected";

    // A route lists the asked position first and the start last, each with the way it was entered.
    // The start has no step before it and carries MOVE.
    EXPECT_EQ(crawler->getCrawledRoute(at(7, 8)),
              (HexCityCrawler::CrawledRoute{{at(7, 8), OPEN_DOOR}, {at(8, 8), MOVE}}));
    EXPECT_EQ(crawler->getCrawledRoute(at(8, 9, 5)),
              (HexCityCrawler::CrawledRoute{{at(8, 9, 5), USE_LADDER}, {at(8, 8), MOVE}}));
}

// Ropes are off unless switched on: the link is published, yet (15,0) costs its 8 plain steps.
TEST_F(HexCityCrawlerTest, WithoutRopesTheRopeLinksAreNotFollowed) {
    world.getRopeManager()->publishRopeLinks({{at(8, 8), {at(15, 0)}}});
    auto city = makeCity({at(8, 8)});
    const std::map<HexCoord, int32_t> found = crawlTileDistances(*city->getCityCrawler(), testTileList());
    EXPECT_EQ(found.at(at(15, 0)), 800);
}

// The row of ten floors begins at (2,8), so the limit of 3 is used up by the start, (3,8) and
// (3,7). From then on grass cells are refused while the remaining floors are still taken in, so a
// city longer than its limit is crawled to the end.
TEST_F(HexCityCrawlerTest, BeyondTheCrawlLimitOnlyCityFloorsAreTakenIn) {
    std::vector<HexCoord> floors;
    for (int q = 2; q <= 11; ++q) floors.push_back(at(q, 8));
    auto city = makeCity(floors);
    city->getCityCrawler()->setCrawlLimit(3);
    const std::map<HexCoord, int32_t> found = crawlTileDistances(*city->getCityCrawler(), testTileList());

    std::set<HexCoord> reached;
    for (const auto& [pos, distance] : found) reached.insert(pos);
    // The first floor is left out because it is the start, which is not inspected.
    std::set<HexCoord> expected(floors.begin() + 1, floors.end());
    expected.insert(at(3, 7)); // the first neighbour offered, while 2 positions were recorded
    EXPECT_EQ(reached, expected);
    // Nine steps from (2,8) to (11,8) make 900; the route has ten entries because both ends count.
    EXPECT_EQ(found.at(at(11, 8)), 900);
    EXPECT_EQ(city->getCityCrawler()->getCrawledRoute(at(11, 8)).size(), 10u);
}

// A teleporter pad sends whoever steps on it elsewhere (the pads before a
// connection room's doors send walkers on through the door, and a walker
// coming back is sent on again): the crawl never steps on one, so what lies
// beyond a walled ring whose only gap holds a pad is out of the city's reach.
TEST_F(HexCityCrawlerTest, TheCrawlDoesNotStepOnATeleporterPad) {
    const HexCoord centre = at(8, 8);
    const HexCoord gap = at(11, 8);
    const HexCoord beyond = at(13, 8);
    // Bricks at levels 2 to 4 on the cells at distance exactly 3 close the ring, except for the
    // gap at that same distance.
    for (const HexCoord& cell : HexCoord::generateAreaCoords(3, centre)) {
        if (cell.getDistance2d(centre) != 3 || cell == gap) continue;
        for (int z = 2; z <= 4; ++z) terrain->setTile(at(cell.q, cell.r, z), tileId("brick"));
    }
    // The ring is crawled without a pad first. This shows that the gap alone lets the crawl out,
    // so the later miss is due to the pad.
    auto open = makeCity({centre}, 501);
    const std::map<HexCoord, int32_t> reachedOpen = crawlTileDistances(*open->getCityCrawler(), testTileList());
    ASSERT_TRUE(reachedOpen.contains(beyond)) << "the gap leads out of the ring";

    makeOn("teleport_base", gap);
    drain();
    // A second city with a crawler of its own, so nothing recorded by the first crawl carries
    // over.
    auto padded = makeCity({centre}, 502);
    EXPECT_TRUE(padded->getCityCrawler()->holdsTeleporter(gap));
    EXPECT_FALSE(padded->getCityCrawler()->holdsTeleporter(centre));
    const std::map<HexCoord, int32_t> reached = crawlTileDistances(*padded->getCityCrawler(), testTileList());
    EXPECT_FALSE(reached.contains(gap));
    EXPECT_FALSE(reached.contains(beyond));
    EXPECT_TRUE(reached.contains(at(10, 8))) << "the cell before the pad is still reached";
}

TEST_F(HexCityCrawlerTest, ABlockedDirectionInspectsTheNeighbourAndTwoLevelsAboveAtTheOwnDistance) {
    const uint64_t wall = tileId("stone_wall");
    for (int z = 2; z <= 4; ++z) terrain->setTile(at(9, 8, z), wall);
    auto city = makeCity({at(8, 8)});
    std::map<HexCoord, int32_t> walls;
    auto subscription = city->getCityCrawler()->subscribeToTileList(
        HexTileListLibrary::getInstance()->getTileListId("walls"),
        [&walls](const HexCoord& c, uint64_t, int32_t distance) { walls.emplace(c, distance); });
    city->getCityCrawler()->initializeStartPos();
    city->getCityCrawler()->initializeFrontier();
    // Takes one entry off the frontier, the start at distance 0, so what is reported carries that
    // distance.
    city->getCityCrawler()->crawl(1);
    city->getCityCrawler()->sendResults();
    // Levels 1 to 3 of the column are inspected. Level 1 is grass and not on the list, level 4 is
    // wall but out of view, which leaves 2 and 3.
    EXPECT_EQ(walls, (std::map<HexCoord, int32_t>{{at(9, 8, 2), 0}, {at(9, 8, 3), 0}}))
        << "the column at the start's height and two above, at distance 0";
    city->getCityCrawler()->crawl(0);
    city->getCityCrawler()->sendResults();
    EXPECT_EQ(walls.size(), 2u) << "a slice of 0 entries does nothing";
}

TEST_F(HexCityCrawlerTest, SubscribersGetTilesThenCreaturesThenItemsEachInQueueOrder) {
    auto city = makeCity({at(8, 8)});
    HexCityCrawler* crawler = city->getCityCrawler();
    addTyped(7, at(9, 8), "human");
    addTyped(8, at(10, 8), "goblin");
    HexItem* bread = makeOn("bread", at(9, 7));
    const uint64_t bag = make("leather_bag")->getId();
    mover->addItemToPos(bag, at(7, 8));
    // The apple has no tile of its own, so the crawl can reach it only by looking into the bag.
    HexItem* apple = makeIn("apple", world.getItem(bag)->getProperty(HexItem::CONTAINER_ID), 0);
    drain();

    std::vector<std::string> log;
    const uint64_t soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    // The filter on one cell reduces the soil of the whole crawl to one entry per subscriber,
    // which keeps the log short enough to compare by position.
    auto first = crawler->subscribeToTileList(soil, [&](const HexCoord& c, uint64_t, int32_t) {
        if (c == at(9, 8)) log.push_back("first tile");
    });
    auto second = crawler->subscribeToTileList(soil, [&](const HexCoord& c, uint64_t, int32_t) {
        if (c == at(9, 8)) log.push_back("second tile");
    });
    auto people = crawler->subscribeToCreatureList(
        HexCreatureListLibrary::getInstance()->getCreatureListId("people"),
        [&](uint64_t id, int32_t distance) { log.push_back("creature " + std::to_string(id) + " at " + std::to_string(distance)); });
    std::vector<uint64_t> food;
    auto items = crawler->subscribeToItemList(HexItemListLibrary::getInstance()->getItemListId("herbivore_food"),
                                              [&](uint64_t id, int32_t) {
                                                  food.push_back(id);
                                                  log.push_back("item");
                                              });
    auto unknown = crawler->subscribeToItemList(987654, [&](uint64_t, int32_t) { log.push_back("unknown list"); });
    fullCrawl(*crawler);
    crawler->sendResults();

    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "first tile") << "the same tile in subscription order";
    EXPECT_EQ(log[1], "second tile");
    EXPECT_EQ(log[2], "creature 7 at 100") << "only the people list's human";
    EXPECT_EQ(log[3], "item");
    // Compared as sets, since the order of the two foods is left open.
    EXPECT_EQ(std::set<uint64_t>(food.begin(), food.end()), (std::set<uint64_t>{bread->getId(), apple->getId()}))
        << "the apple is found inside the bag";

    fullCrawl(*crawler);
    // Dropped after the crawl has queued its findings but before they are delivered, so queued
    // findings of a gone handle must be skipped. The second round then adds 4 entries to the 5.
    first.reset();
    crawler->sendResults();
    EXPECT_EQ(log.size(), 9u) << "every finding again in the next crawl, less the dropped handle's";
}

TEST_F(HexCityCrawlerTest, ACallbackMayDropItsOwnSubscriptionAndLateSubscribersWaitForTheNextCrawl) {
    auto city = makeCity({at(8, 8)});
    HexCityCrawler* crawler = city->getCityCrawler();
    const uint64_t soil = HexTileListLibrary::getInstance()->getTileListId("soil");
    int dropperCalls = 0;
    int otherCalls = 0;
    // Declared apart from its assignment because the callback captures the variable and resets it
    // while being called. The crawler has to cope with a subscription vanishing during delivery:
    // of the nine findings queued for it, one is delivered.
    std::unique_ptr<EventSubscription> dropper;
    dropper = crawler->subscribeToTileList(soil, [&](const HexCoord&, uint64_t, int32_t) {
        ++dropperCalls;
        dropper.reset();
    });
    auto other = crawler->subscribeToTileList(soil, [&](const HexCoord&, uint64_t, int32_t) { ++otherCalls; });
    crawler->initializeStartPos();
    crawler->initializeFrontier();
    // This slice inspects the start's six neighbours and the next slice takes one of them. Of that
    // cell's own six neighbours, the start and two shared ones are already recorded, which leaves
    // 3.
    crawler->crawl(1);
    int lateCalls = 0;
    // Subscribing between two slices misses the first six tiles but joins the same crawl for the
    // rest.
    auto late = crawler->subscribeToTileList(soil, [&](const HexCoord&, uint64_t, int32_t) { ++lateCalls; });
    crawler->crawl(1);
    crawler->sendResults();
    EXPECT_EQ(dropperCalls, 1);
    EXPECT_EQ(otherCalls, 9) << "the start's six neighbours, then the three new ones around the next";
    EXPECT_EQ(lateCalls, 3) << "only tiles inspected after it subscribed";
    EXPECT_EQ(dropper, nullptr);
}

TEST_F(HexCityCrawlerTest, RoutesAndPathsFollowTheLastFinishedCrawlLastStepFirst) {
    world.getRopeManager()->publishRopeLinks({{at(8, 8), {at(15, 0)}}});
    auto city = makeCity({at(8, 8)});
    HexCityCrawler* crawler = city->getCityCrawler();
    crawler->setUsesRopes(true);
    crawler->initializeStartPos();
    crawler->initializeFrontier();
    while (!crawler->isFrontierEmpty()) crawler->crawl(100);
    EXPECT_TRUE(crawler->getCrawledRoute(at(15, 1)).empty()) << "no route before a crawl has finished";
    // The frontier is empty by now, yet the routes become readable only with this call, so a
    // reader sees a finished crawl and not half of one.
    crawler->initializeFrontier();

    // S (8,8,1) to A (15,0,1) by rope, then B (15,1,1) on foot.
    EXPECT_EQ(crawler->getCrawledRoute(at(15, 1)),
              (HexCityCrawler::CrawledRoute{{at(15, 1), MOVE}, {at(15, 0), USE_ROPE}, {at(8, 8), MOVE}}));
    // Steps are taken from the back of the vector. A rope needs a move to its near end before it
    // and a move onto its far end after it.
    EXPECT_EQ(crawler->getPathToCity(at(15, 1)),
              (Steps{{MOVE, at(8, 8)}, {USE_ROPE, at(8, 8)}, {MOVE, at(15, 0)}, {MOVE, at(15, 1)}}))
        << "from the back: move B, move A, rope to S, move S";
    EXPECT_EQ(crawler->getPathFromCity(at(15, 1)),
              (Steps{{MOVE, at(15, 1)}, {MOVE, at(15, 0)}, {USE_ROPE, at(15, 0)}, {MOVE, at(8, 8)}}))
        << "from the back: move S, rope to A, move A, move B";

    // (15,1,2) was not crawled, and (15,1,1) straight beneath it is passed over in favour of a
    // neighbouring column.
    EXPECT_EQ(crawler->getCrawledRoute(at(15, 1, 2)).front().first, at(15, 2))
        << "a position above the crawl takes the first crawled neighbour a level below";
    // For level 3 the neighbours a level below are at 2, where this crawl recorded nothing, so
    // there is no route.
    EXPECT_TRUE(crawler->getCrawledRoute(at(9, 8, 3)).empty()) << "never the same column";
    EXPECT_EQ(crawler->getPathFromCity(at(15, 1), at(30, 30)), crawler->getPathToCity(at(15, 1)))
        << "an uncrawled destination leaves only the way to the city";
    // A path between two outside points goes through the city. As steps are read from the back,
    // the leg out to (9,8) comes first in the vector and the leg in from (15,1) after it.
    const Steps there = crawler->getPathFromCity(at(9, 8));
    const Steps back = crawler->getPathToCity(at(15, 1));
    Steps both = there;
    both.insert(both.end(), back.begin(), back.end());
    EXPECT_EQ(crawler->getPathFromCity(at(15, 1), at(9, 8)), both);
}

TEST_F(HexCityCrawlerTest, LadderStepsOfOneLevelBecomePlainMoves) {
    // A ladder of one tile: its ends differ by one level.
    terrain->setTile(at(9, 8, 2), tileId("ladder"));
    auto city = makeCity({at(8, 8)});
    HexCityCrawler* crawler = city->getCityCrawler();
    fullCrawl(*crawler);
    const HexCityCrawler::CrawledRoute route = crawler->getCrawledRoute(at(9, 8, 2));
    ASSERT_EQ(route.size(), 2u);
    // The route keeps the raw ladder step. Both path methods turn it into a move, since its ends
    // are at levels 1 and 2 and a plain step can climb that.
    EXPECT_EQ(route[0], (std::pair{at(9, 8, 2), USE_LADDER}));
    EXPECT_EQ(crawler->getPathFromCity(at(9, 8, 2)), (Steps{{MOVE, at(9, 8, 2)}, {MOVE, at(8, 8)}}));
    EXPECT_EQ(crawler->getPathToCity(at(9, 8, 2)), (Steps{{MOVE, at(8, 8)}, {MOVE, at(9, 8, 2)}}));
}

TEST_F(HexCityCrawlerTest, TheThreadIdComesFromTheCityIdAndAnEmptyCityStaysIdle) {
    // The values fit 10000 plus the city id modulo 100: 1234 gives 34 and 1100 gives 0. City ids
    // that differ by a multiple of 100 thus share a number.
    EXPECT_EQ(HexCityCrawler::crawlerThreadId(1001), 10001);
    EXPECT_EQ(HexCityCrawler::crawlerThreadId(1100), 10000);
    EXPECT_EQ(HexCityCrawler::crawlerThreadId(1234), 10034);

    HexCity empty(&world, 600);
    // Without a floor there is nowhere to start a crawl, so initialize has to return quietly.
    EXPECT_NO_THROW(empty.getCityCrawler()->initialize());
    EXPECT_TRUE(empty.getCityCrawler()->getCrawledRoute(at(8, 8)).empty());
    // A limit of 0 does not stop a crawl: cities in the other tests have no type set either and
    // still reach cells far from their floor.
    EXPECT_EQ(empty.getCityCrawler()->getCrawlLimit(), 0u) << "a type without a definition";
    EXPECT_THROW(empty.getCityCrawler()->subscribeToTileList(1, nullptr), std::invalid_argument);
}

TEST_F(HexCityCrawlerTest, AHandleOutlivingItsCrawlerCancelsNothing) {
    // Declared outside the block, so that it lives on when the city and its crawler are destroyed
    // at the closing brace.
    std::unique_ptr<EventSubscription> handle;
    {
        auto city = makeCity({at(8, 8)});
        handle = city->getCityCrawler()->subscribeToTileList(testTileList(), [](const HexCoord&, uint64_t, int32_t) {});
    }
    EXPECT_NO_FATAL_FAILURE(handle.reset());
}

} // namespace
