// Which columns a client asks its server for, and when: the area around the
// controlled creature, the side of the area that a step uncovers, requests
// paced ten per three ticks, and unanswered columns asked again.
#include "client/HexTerrainNetworkLoader.h"

#include "FlatWorldFixture.h"
#include "HexTerrainType.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using E = HexEvent;
using flat_world::EventRecorder;
using flat_world::Recorded;
constexpr uint64_t PLAYER = 6001;

class HexTerrainNetworkLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(500);
        testing::internal::CaptureStdout();
        world = std::make_unique<HexWorld>(64, false, "", 0, nullptr);
        ASSERT_TRUE(world->initializeWithoutEvents(FLAT_TERRAIN));
        loader = std::make_unique<HexTerrainNetworkLoader>(world.get());
        world->addCreature(std::make_unique<HexCreature>(PLAYER));
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        loader.reset();
        world.reset();
        EventHandler::getInstance()->reset();
    }
    static void drain() {
        testing::internal::CaptureStdout();
        EventHandler::getInstance()->processEvents();
        testing::internal::GetCapturedStdout();
    }
    void control(const HexCoord& at) {
        world->setCreature(PLAYER, at);
        EventHandler::addEvent(E::makeCreatureControlEvent(0, PLAYER));
        drain();
    }
    // The columns requested during the next ticks, per tick.
    std::vector<std::vector<HexCoord2d>> requestsOver(uint32_t ticks) {
        std::vector<std::vector<HexCoord2d>> perTick;
        for (uint32_t i = 0; i < ticks; ++i) {
            EventRecorder recorder({E::COLUMN_INFO_REQUEST_EVENT});
            TickHandler::getInstance()->tick();
            drain();
            std::vector<HexCoord2d> columns;
            for (const Recorded& entry : recorder.take())
                columns.push_back(entry.event->getValue<HexCoord2d>(E::POS2D));
            perTick.push_back(columns);
        }
        return perTick;
    }

    std::unique_ptr<HexWorld> world;
    std::unique_ptr<HexTerrainNetworkLoader> loader;
};

TEST_F(HexTerrainNetworkLoaderTest, ControlQueuesTheWholeAreaOrWhatOfItLiesInsideTheTerrain) {
    control(HexCoord(32, 32, 1));
    EXPECT_EQ(loader->getRequestQueue().size(), 1027u);
    EXPECT_EQ(loader->getRequestQueue().front(), HexCoord2d(32, 32));

    // In a corner: the columns of the grid within 18 of (0, 0), counted here by hand.
    std::size_t inCorner = 0;
    for (int32_t q = 0; q <= 18; ++q)
        for (int32_t r = 0; r <= 18; ++r) inCorner += HexCoord2d(q, r).getModule() <= 18 ? 1 : 0;
    auto corner = std::make_unique<HexTerrainNetworkLoader>(world.get());
    loader.reset();
    control(HexCoord(0, 0, 1));
    EXPECT_EQ(corner->getRequestQueue().size(), inCorner);
    for (const HexCoord2d& column : corner->getRequestQueue()) EXPECT_TRUE(world->getTerrain()->checkInBounds(column));
}

// A paused world (its game tick stands, as a player's pause makes it on the
// client too) still fills the copy its player looks at, and asks again for
// what was not answered.
TEST_F(HexTerrainNetworkLoaderTest, APausedWorldIsStillLoadedAndItsMissingColumnsAskedAgain) {
    control(HexCoord(32, 32, 1));
    TickHandler::getInstance()->pauseTicking();
    std::set<HexCoord2d> requested;
    for (const auto& tick : requestsOver(400)) requested.insert(tick.begin(), tick.end());
    EXPECT_EQ(requested.size(), 1027u);
    // None answered: asked again once the queue ran empty and the wait passed.
    std::size_t again = 0;
    for (const auto& tick : requestsOver(HexTerrainNetworkLoader::CONFIRMATION_TICKS + 10)) again += tick.size();
    EXPECT_GT(again, 0u);
    TickHandler::getInstance()->resumeTicking();
}

TEST_F(HexTerrainNetworkLoaderTest, RequestsArePacedAndUnansweredColumnsAreAskedAgain) {
    control(HexCoord(32, 32, 1));
    std::set<HexCoord2d> requested;
    std::size_t steps = 0;
    uint32_t lastStepTick = 0;
    for (int i = 0; i < 400 && requested.size() < 1027; ++i) {
        const auto perTick = requestsOver(1);
        if (perTick[0].empty()) continue;
        EXPECT_LE(perTick[0].size(), 10u);
        const uint32_t now = TickHandler::getInstance()->getTick();
        if (lastStepTick != 0) {
            EXPECT_EQ(now - lastStepTick, 3u);
        }
        lastStepTick = now;
        ++steps;
        requested.insert(perTick[0].begin(), perTick[0].end());
    }
    EXPECT_EQ(requested.size(), 1027u);
    EXPECT_EQ(steps, 103u);

    // All but one column are answered (the first asked, so long unanswered
    // that it waits to be asked again); the missing one is asked again, alone.
    for (const HexCoord2d& column : requested) {
        if (column == HexCoord2d(32, 32)) continue;
        EventHandler::addEvent(E::makeColumnInfoEvent(column, HexColumn::TilesState{}));
    }
    drain();
    std::vector<HexCoord2d> again;
    for (const auto& columns : requestsOver(210)) again.insert(again.end(), columns.begin(), columns.end());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(std::set<HexCoord2d>(again.begin(), again.end()), std::set<HexCoord2d>{HexCoord2d(32, 32)});
    EXPECT_EQ(loader->getPending(), std::set<HexCoord2d>{HexCoord2d(32, 32)});
}

// A player who walks on asks for a side of new columns at every step; a
// column whose request (or answer) was lost is asked again all the same, a
// wait after its own request, not only once the player stands still.
TEST_F(HexTerrainNetworkLoaderTest, AColumnLostWhileThePlayerWalksOnIsAskedAgainWithoutWaitingForAStop) {
    control(HexCoord(32, 32, 1));
    const auto answerAllBut = [](const std::vector<std::vector<HexCoord2d>>& perTick, const HexCoord2d& lost) {
        std::size_t lostAsked = 0;
        for (const auto& tick : perTick) {
            for (const HexCoord2d& column : tick) {
                if (column == lost) {
                    ++lostAsked;
                    continue;
                }
                EventHandler::addEvent(E::makeColumnInfoEvent(column, HexColumn::TilesState{}));
            }
        }
        drain();
        return lostAsked;
    };
    answerAllBut(requestsOver(400), HexCoord2d(-1, -1));
    ASSERT_TRUE(loader->getPending().empty());

    // A step a second; the first step's side has a column that never comes.
    const HexCoord2d lost(51, 32);
    std::size_t lostAsked = 0;
    std::size_t lostAskedByTick = 0;
    HexCoord at(32, 32, 1);
    for (int i = 0; i < 6; ++i) {
        const HexCoord next(at.q + 1, at.r, at.z);
        EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, at, next));
        drain();
        at = next;
        lostAsked += answerAllBut(requestsOver(100), lost);
        if (i == 2) lostAskedByTick = lostAsked;
    }
    // Asked with the first step, and again within the wait and a few steps after it.
    EXPECT_GE(lostAskedByTick, 2u);
    EXPECT_GE(lostAsked, 3u);
    EXPECT_EQ(loader->getPending(), std::set<HexCoord2d>{lost});
}

TEST_F(HexTerrainNetworkLoaderTest, AStepQueuesTheSideOfTheAreaItUncoversAndAJumpTheWholeArea) {
    control(HexCoord(32, 32, 1));
    const std::size_t before = loader->getRequestQueue().size();
    EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, HexCoord(32, 32, 1), HexCoord(33, 32, 1)));
    drain();
    ASSERT_EQ(loader->getRequestQueue().size(), before + 37);
    for (std::size_t i = before; i < loader->getRequestQueue().size(); ++i) {
        EXPECT_EQ(loader->getRequestQueue()[i].getDistance(HexCoord2d(33, 32)), 18);
        EXPECT_GT(loader->getRequestQueue()[i].getDistance(HexCoord2d(32, 32)), 18);
    }
    const std::size_t afterStep = loader->getRequestQueue().size();
    // Column distance 15 and three levels up: more than 17, the whole area again.
    EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, HexCoord(33, 32, 1), HexCoord(48, 32, 4)));
    drain();
    std::size_t inside = 0;
    for (const HexCoord2d& offset : HexTerrainNetworkLoader::loadArea())
        inside += world->getTerrain()->checkInBounds(HexCoord2d(48, 32) + offset) ? 1 : 0;
    EXPECT_EQ(loader->getRequestQueue().size(), afterStep + inside);
}

// A creature's copy does not always arrive one column at a time: a position
// set from a record, a step that begins elsewhere, a teleport or a blink
// moves it several columns at once, in any direction. Every column that the
// move brings within reach is asked for, whatever the move's shape.
TEST_F(HexTerrainNetworkLoaderTest, AMoveOfSeveralColumnsOffTheSixDirectionsAsksForEveryColumnItBringsNear) {
    const HexCoord from(32, 32, 1);
    const HexCoord2d start(from.q, from.r);
    int32_t shortOf = 0;
    std::string first;
    for (const HexCoord2d& offset : HexCoord2d::generateAreaCoords(HexTerrainNetworkLoader::LOAD_RADIUS - 1,
                                                                   HexCoord2d(0, 0))) {
        // Each move starts from a fresh loader with the area around the start queued.
        loader = std::make_unique<HexTerrainNetworkLoader>(world.get());
        control(from);
        const HexCoord to(from.q + offset.q, from.r + offset.r, from.z);
        EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, from, to));
        drain();
        const std::set<HexCoord2d> queued(loader->getRequestQueue().begin(), loader->getRequestQueue().end());
        for (const HexCoord2d& near : HexCoord2d::generateAreaCoords(HexTerrainNetworkLoader::LOAD_RADIUS,
                                                                     HexCoord2d(to.q, to.r))) {
            if (!world->getTerrain()->checkInBounds(near) || queued.count(near) != 0) continue;
            if (shortOf++ == 0) first = "after a move by " + offset.toStr() + ": " + near.toStr();
        }
    }
    EXPECT_EQ(shortOf, 0) << "columns never asked for; the first " << first;
}

// A move that this loader did not see (a position update lost on the way)
// leaves the columns it brought near unasked unless the next move is taken
// from where the loader last had the creature.
TEST_F(HexTerrainNetworkLoaderTest, AMoveIsTakenFromWhereTheLoaderLastHadTheCreature) {
    control(HexCoord(32, 32, 1));
    // The update from (32, 32) to (33, 32) never came; the next one did.
    EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, HexCoord(33, 32, 1), HexCoord(34, 32, 1)));
    drain();
    const std::set<HexCoord2d> queued(loader->getRequestQueue().begin(), loader->getRequestQueue().end());
    for (const HexCoord2d& near : HexCoord2d::generateAreaCoords(HexTerrainNetworkLoader::LOAD_RADIUS,
                                                                 HexCoord2d(34, 32))) {
        if (world->getTerrain()->checkInBounds(near)) {
            EXPECT_TRUE(queued.count(near)) << near;
        }
    }
}

// A client keeps the columns it was answered while they stay near: walking
// back and forth asks for none of them again, while a column that fell more
// than HOLD_RADIUS behind is forgotten and asked for when it comes near again.
TEST_F(HexTerrainNetworkLoaderTest, HeldColumnsAreNotAskedAgainWhileTheyStayNear) {
    control(HexCoord(32, 32, 1));
    std::set<HexCoord2d> first;
    for (const auto& tick : requestsOver(400)) first.insert(tick.begin(), tick.end());
    ASSERT_EQ(first.size(), 1027u);
    auto answer = [](const std::vector<std::vector<HexCoord2d>>& perTick) {
        std::vector<HexCoord2d> asked;
        for (const auto& tick : perTick) {
            for (const HexCoord2d& column : tick) {
                asked.push_back(column);
                EventHandler::addEvent(E::makeColumnInfoEvent(column, HexColumn::TilesState{}));
            }
        }
        drain();
        return asked;
    };
    for (const HexCoord2d& column : first)
        EventHandler::addEvent(E::makeColumnInfoEvent(column, HexColumn::TilesState{}));
    drain();
    EXPECT_EQ(loader->getHeld().size(), 1027u);
    auto step = [&](const HexCoord& from, const HexCoord& to) {
        EventHandler::addEvent(E::makeCreatureUpdatePosEvent(PLAYER, from, to));
        drain();
        return answer(requestsOver(30));
    };

    // One step on uncovers a side of 37 new columns; the step back and the
    // step on again uncover nothing that is not held.
    const std::vector<HexCoord2d> uncovered = step(HexCoord(32, 32, 1), HexCoord(33, 32, 1));
    EXPECT_EQ(uncovered.size(), 37u);
    EXPECT_EQ(std::set<HexCoord2d>(uncovered.begin(), uncovered.end()).size(), 37u);
    EXPECT_TRUE(step(HexCoord(33, 32, 1), HexCoord(32, 32, 1)).empty());
    EXPECT_TRUE(step(HexCoord(32, 32, 1), HexCoord(33, 32, 1)).empty());

    // Eight columns further on, the farthest columns behind lie 26 away:
    // forgotten, and asked for again on the way back.
    HexCoord at(33, 32, 1);
    for (int i = 0; i < 8; ++i) {
        const HexCoord next(at.q + 1, at.r, at.z);
        step(at, next);
        at = next;
    }
    for (const HexCoord2d& column : loader->getHeld()) {
        EXPECT_LE(column.getDistance(HexCoord2d(at.q, at.r)), HexTerrainNetworkLoader::HOLD_RADIUS);
    }
    EXPECT_FALSE(loader->getHeld().count(HexCoord2d(14, 32)));
    std::set<HexCoord2d> back;
    for (int i = 0; i < 9; ++i) {
        const HexCoord next(at.q - 1, at.r, at.z);
        const std::vector<HexCoord2d> asked = step(at, next);
        back.insert(asked.begin(), asked.end());
        at = next;
    }
    EXPECT_TRUE(back.count(HexCoord2d(14, 32)));
    EXPECT_FALSE(back.count(HexCoord2d(32, 32))) << "the middle was never out of reach";

    // Taking control again asks for the whole area, held or not.
    control(at);
    EXPECT_EQ(loader->getRequestQueue().size(), 1027u);
}

} // namespace

// A gap in the server's numbers lost events for good: the whole area around
// the creature is asked for again, once for a burst of gaps, and not more
// often than the spacing allows; nothing is asked before a creature is controlled.
TEST_F(HexTerrainNetworkLoaderTest, AGapAsksForTheWholeAreaAgainOncePerBurstAndSpacedOut) {
    loader->requestResync();
    EXPECT_FALSE(loader->isResyncScheduled()) << "no creature, no area";

    control(HexCoord(32, 32, 1));
    std::set<HexCoord2d> initial;
    for (const auto& tick : requestsOver(400)) initial.insert(tick.begin(), tick.end());
    ASSERT_EQ(initial.size(), 1027u);
    for (const HexCoord2d& column : initial)
        EventHandler::addEvent(E::makeColumnInfoEvent(column, HexColumn::TilesState{}));
    drain();

    for (int gap = 0; gap < 3; ++gap) loader->requestResync();
    std::size_t early = 0;
    for (const auto& tick : requestsOver(HexTerrainNetworkLoader::RESYNC_DELAY_STEADY_TICKS - 1)) early += tick.size();
    EXPECT_EQ(early, 0u);
    EXPECT_EQ(loader->getResyncCount(), 0u);
    std::set<HexCoord2d> asked;
    for (const auto& tick : requestsOver(2)) asked.insert(tick.begin(), tick.end());
    ASSERT_EQ(loader->getResyncCount(), 1u);

    // A gap right after waits for the spacing; meanwhile the area goes out
    // again (ten columns every three ticks).
    loader->requestResync();
    for (const auto& tick : requestsOver(HexTerrainNetworkLoader::RESYNC_STEADY_TICKS - 10)) {
        asked.insert(tick.begin(), tick.end());
    }
    EXPECT_EQ(loader->getResyncCount(), 1u);
    for (const auto& tick : requestsOver(20)) asked.insert(tick.begin(), tick.end());
    EXPECT_EQ(loader->getResyncCount(), 2u);
    EXPECT_EQ(asked.size(), 1027u);
}
