/*
 * Lets crawlers run on their own threads while the test's thread plays the server: it changes the
 * world, subscribes and cancels, and destroys cities and a world in the middle of it. Initializing
 * a manager or a city starts the crawling. Findings wait in a queue until a tick delivers them on
 * the test's thread, which is why the callbacks write to plain sets and counters without a lock.
 * Waiting is counted in ticks up to a bound, so the clock plays no part.
 */
#include "cities/HexCityCrawler.h"

#include "ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventSubscription.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using flat_world::EFFECTIVE;
using flat_world::tileId;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// Ticks given to running crawlers before a test gives up waiting for a
// finding. Each tick yields to them once; this is a bound on work, not time.
constexpr int MAX_TICKS = 200000;

class HexCityCrawlerThreadsTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityLibrary(); // the human city type crawls up to 100000 cells
        item_world::ItemWorldTest::SetUp();
        soil = HexTileListLibrary::getInstance()->getTileListId("soil");
        people = HexCreatureListLibrary::getInstance()->getCreatureListId("people");
        food = HexItemListLibrary::getInstance()->getItemListId("herbivore_food");
        ASSERT_NE(humanCityTypeId(), 0u);
    }

    // Floor and type are set before the city is handed over, as a crawl needs a start and takes
    // its limit from the type. The manager owns the city from addCity on, and the returned pointer
    // only refers to it.
    HexCity* addCity(uint64_t id, const HexCoord& floor) {
        auto city = std::make_unique<HexCity>(&world, id);
        city->addToFloors(floor);
        city->setTypeId(humanCityTypeId());
        HexCity* raw = city.get();
        world.getCityManager()->addCity(std::move(city));
        drain();
        return raw;
    }
    HexCreature* addTyped(uint64_t id, const HexCoord& pos, const std::string& type) {
        HexCreature* creature = addCreature(id, pos);
        const auto typeId = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(type));
        creature->setProperty(HexCreature::TYPE, typeId, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::TYPE, typeId, EFFECTIVE);
        drain();
        return creature;
    }
    // The tick delivers what the crawlers have queued. The yield then gives their threads a chance
    // to run, which matters when there are fewer cores than threads.
    void serverTick() {
        runTick(now() + 1);
        std::this_thread::yield();
    }

    uint64_t soil = 0;
    uint64_t people = 0;
    uint64_t food = 0;
};

TEST_F(HexCityCrawlerThreadsTest, FindingsArriveOnTheMainThreadWhileTheReachChanges) {
    HexCity* city = addCity(900, at(8, 8));
    std::vector<HexCreature*> walkers;
    for (uint64_t id = 1; id <= 4; ++id) walkers.push_back(addTyped(id, at(2 + 2 * static_cast<int>(id), 4), "human"));
    world.getCityManager()->initialize();
    HexCityCrawler* crawler = city->getCityCrawler();

    // Sets, because a running crawler reports the same things again in later crawls and only
    // distinct ones count towards the goals.
    std::set<HexCoord> tiles;
    std::set<uint64_t> creatures;
    std::set<uint64_t> items;
    auto tileHandle =
        crawler->subscribeToTileList(soil, [&](const HexCoord& c, uint64_t, int32_t) { tiles.insert(c); });
    auto creatureHandle =
        crawler->subscribeToCreatureList(people, [&](uint64_t id, int32_t) { creatures.insert(id); });
    auto itemHandle = crawler->subscribeToItemList(food, [&](uint64_t id, int32_t) { items.insert(id); });

    std::vector<uint64_t> lying;
    int tick = 0;
    // Ends when the three goals are met or the ticks run out; the check on tick after the loop
    // tells the two apart.
    for (; tick < MAX_TICKS && (tiles.size() < 200 || creatures.size() < 4 || items.size() < 20); ++tick) {
        // The reach changes under the crawl: bread put down and picked up,
        // people walking back and forth, subscriptions coming and going.
        const HexCoord spot = at(1 + tick % 14, 1 + (tick / 14) % 14);
        // The spot moves through a 14 by 14 block, one cell a tick: tick 15 is at (2,2). Bread
        // goes down on one tick in three, and on the tick after it the oldest is taken up once
        // more than 10 lie there, so the count settles between 10 and 11.
        if (tick % 3 == 0) {
            lying.push_back(makeOn("bread", spot)->getId());
        } else if (tick % 3 == 1 && lying.size() > 10) {
            const uint64_t taken = lying.front();
            lying.erase(lying.begin());
            terrain->removeItemFromTile(world.getItem(taken)->getPosTerrain(), taken);
        }
        HexCreature* walker = walkers[static_cast<std::size_t>(tick) % walkers.size()];
        // Ticks 0 to 3 move the four people one cell along q and ticks 4 to 7 move them back, so
        // these moves take nobody further than one cell from the start.
        world.setCreature(walker, walker->getPos() + HexCoord((tick / 4) % 2 == 0 ? 1 : -1, 0, 0));
        // Lives for one pass of the loop: subscribed before the tick and cancelled after it,
        // whatever the crawler is doing then.
        auto passing = crawler->subscribeToTileList(soil, [](const HexCoord&, uint64_t, int32_t) {});
        serverTick();
    }
    EXPECT_GE(tiles.size(), 200u);
    EXPECT_EQ(creatures, (std::set<uint64_t>{1, 2, 3, 4}));
    EXPECT_GE(items.size(), 20u);
    EXPECT_LT(tick, MAX_TICKS);
    EXPECT_FALSE(crawler->getCrawledRoute(at(12, 12)).empty()) << "a crawl has finished";
}

TEST_F(HexCityCrawlerThreadsTest, HandlesCitiesAndWorldsGoWhileCrawlersRun) {
    HexCity* kept = addCity(901, at(4, 4));
    addCity(902, at(12, 12));
    for (uint64_t id = 1; id <= 6; ++id) addTyped(id, at(2 + static_cast<int>(id), 10), "human");
    world.getCityManager()->initialize();
    int calls = 0;
    auto handle = kept->getCityCrawler()->subscribeToTileList(soil, [&](const HexCoord&, uint64_t, int32_t) { ++calls; });
    auto creatures =
        kept->getCityCrawler()->subscribeToCreatureList(people, [&](uint64_t, int32_t) { ++calls; });
    // Waits until deliveries prove that the crawler is running, so that the handle is dropped
    // while it is at work.
    for (int tick = 0; tick < MAX_TICKS && calls < 50; ++tick) serverTick();
    EXPECT_GE(calls, 50);
    handle.reset(); // while a slice may be running

    {
        // A city of its own, started and destroyed while its crawler runs.
        HexCity loose(&world, 903);
        loose.addToFloors(at(8, 8));
        loose.setTypeId(humanCityTypeId());
        // Started directly and not through the manager, so the city's own destructor has to stop
        // the thread at the end of the block.
        loose.initialize();
        int seen = 0;
        auto looseHandle =
            loose.getCityCrawler()->subscribeToTileList(soil, [&](const HexCoord&, uint64_t, int32_t) { ++seen; });
        for (int tick = 0; tick < MAX_TICKS && seen == 0; ++tick) serverTick();
        EXPECT_GT(seen, 0);
        // The handle outlives its crawler here: it must cancel nothing.
        creatures = std::move(looseHandle);
    }
    // The move inside the block made creatures give up its subscription on the kept city and take
    // over the one on loose, whose crawler is gone by now.
    creatures.reset();
    serverTick();

    // The manager stops every crawler; a stopped crawler still delivers what it queued.
    world.getCityManager()->terminate();
    serverTick();
    // A second call finds the crawlers already stopped and has to get through all the same.
    world.getCityManager()->terminate();
}

TEST_F(HexCityCrawlerThreadsTest, AWorldWithRunningCrawlersIsDestroyedAtOnce) {
    // A world apart from the fixture's, so that it can be destroyed in the middle of the test.
    auto other = std::make_unique<HexWorld>(32, true, "crawler_world", 0, nullptr);
    // Keeps what the world prints while starting out of the test's output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other->initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    drain();
    for (uint64_t id = 910; id < 914; ++id) {
        auto city = std::make_unique<HexCity>(other.get(), id);
        city->addToFloors(at(4 + 6 * static_cast<int>(id - 910), 5));
        city->setTypeId(humanCityTypeId());
        other->getCityManager()->addCity(std::move(city));
    }
    drain();
    other->getCityManager()->initialize();
    auto handle = other->getCityManager()->getCity(910)->getCityCrawler()->subscribeToTileList(
        soil, [](const HexCoord&, uint64_t, int32_t) {});
    // Gives the four crawlers some ticks to get going; no finding is waited for, since only the
    // destruction is tested.
    for (int tick = 0; tick < 20; ++tick) serverTick();
    other.reset(); // joins every crawler thread mid-crawl
    handle.reset(); // after its crawler: cancels nothing
    // One more tick with world and handle gone: nothing left over from them may disturb it.
    serverTick();
}

} // namespace
