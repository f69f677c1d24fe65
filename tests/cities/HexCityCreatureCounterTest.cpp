/*
 * Checks the creature counts a city keeps for a pair of city id and creature list id. A count is
 * not worked out when asked for: the first question, or addCreatureList, registers the pair, and
 * reports that arrive afterwards fill it, either from a crawl or from direct
 * processCrawlerCreature calls. A report holds for 2000 ticks, so the tests drive the clock as
 * well as the crawl.
 */
#include "cities/HexCityCreatureCounter.h"

#include "CityWorldFixture.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using flat_world::EFFECTIVE;
using flat_world::tileId;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

class HexCityCreatureCounterTest : public CityWorldTest {
protected:
    void SetUp() override {
        CityWorldTest::SetUp();
        counter = world.getCityCreatureCounter();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null counter.
        ASSERT_NE(counter, nullptr);
        people = HexCreatureListLibrary::getInstance()->getCreatureListId("people");
        monsters = HexCreatureListLibrary::getInstance()->getCreatureListId("monsters");
    }

    // Writes the type to both the base and the effective layer, so a reader of either one sees the
    // same type.
    void addTyped(uint64_t id, const HexCoord& pos, const std::string& type) {
        HexCreature* creature = addCreature(id, pos);
        const auto typeId = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(type));
        creature->setProperty(HexCreature::TYPE, typeId, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::TYPE, typeId, EFFECTIVE);
    }

    HexCityCreatureCounter* counter = nullptr;
    uint64_t people = 0;
    uint64_t monsters = 0;
};

TEST_F(HexCityCreatureCounterTest, TheFirstQuestionSubscribesAndLaterOnesCountWhatTheCrawlReported) {
    HexCity* city = addCity(700, at(8, 8));
    addTyped(11, at(9, 8), "human");
    addTyped(12, at(12, 12), "human");
    addTyped(13, at(10, 8), "goblin");
    EXPECT_EQ(counter->getCreatureCount(700, people), 0) << "even with people next to the city";
    crawlAndDeliver(city);
    EXPECT_EQ(counter->getCreatureCount(700, people), 2);
    crawlAndDeliver(city);
    EXPECT_EQ(counter->getCreatureCount(700, people), 2) << "a creature reported again counts once";
    // The goblin was there in both earlier crawls, but nothing was kept for a pair nobody had
    // asked about. It takes one more crawl to reach 1.
    EXPECT_EQ(counter->getCreatureCount(700, monsters), 0) << "a new pair starts at 0";
    crawlAndDeliver(city);
    EXPECT_EQ(counter->getCreatureCount(700, monsters), 1);
    EXPECT_EQ(counter->getCreatureCount(700, people), 2) << "each pair keeps its own count";
}

TEST_F(HexCityCreatureCounterTest, ACreatureIsForgottenTwoThousandTicksAfterItsLatestReport) {
    addCity(700, at(8, 8));
    counter->addCreatureList(700, people);
    runTick(5000);
    counter->processCrawlerCreature(700, people, 21, 100);
    counter->processCrawlerCreature(700, people, 22, 100);
    runTick(6500);
    counter->processCrawlerCreature(700, people, 21, 300);
    // Each limit is probed on both sides. Creature 22 expires at 5000 + 2000 = 7000, so it still
    // counts at 6999 and is gone at 7000 itself. The report at 6500 moves the end of 21 from 7000
    // to 8500.
    runUntil(6999);
    EXPECT_EQ(counter->getCreatureCount(700, people), 2);
    runTick(7000);
    EXPECT_EQ(counter->getCreatureCount(700, people), 1) << "22, reported only at 5000, leaves at 7000";
    runUntil(8499);
    EXPECT_EQ(counter->getCreatureCount(700, people), 1);
    runTick(8500);
    EXPECT_EQ(counter->getCreatureCount(700, people), 0) << "21 stays until 2000 ticks after its latest report";
}

TEST_F(HexCityCreatureCounterTest, PairsOfTwoCitiesAndOfUnknownCitiesAreIndependent) {
    HexCity* first = addCity(700, at(3, 3));
    HexCity* second = addCity(701, at(12, 12));
    addTyped(31, at(4, 2), "human"); // the first neighbour the first city's crawl takes in
    EXPECT_EQ(counter->getCreatureCount(700, people), 0);
    EXPECT_EQ(counter->getCreatureCount(701, people), 0);
    EXPECT_EQ(counter->getCreatureCount(999, people), 0) << "the placeholder city never crawls";
    // With a limit this small the human counts only if the crawl reaches it at once, so its place
    // at (4, 2) matters.
    first->getCityCrawler()->setCrawlLimit(2);
    second->getCityCrawler()->setCrawlLimit(2);
    crawlAndDeliver(first);
    EXPECT_EQ(counter->getCreatureCount(700, people), 1);
    EXPECT_EQ(counter->getCreatureCount(701, people), 0);
    counter->processCrawlerCreature(702, people, 31, 0);
    // This timeout names the creature counted for 700, but under 701, so the entry of 700 must
    // survive it.
    counter->processTimeoutEvent(701, people, 31);
    EXPECT_EQ(counter->getCreatureCount(999, people), 0) << "reports for pairs not counted are ignored";
    EXPECT_EQ(counter->getCreatureCount(700, people), 1);
}

} // namespace
