/*
 * Checks the manager that turns path move and stop requests, sent as events, into walks, with one
 * mover per creature. A test posts a request, ticks the server until the walker's mover goes
 * inactive, then compares the position, the posted move requests and any messages for the player.
 * Movers outlive their trips and are reused, but go when their creature is destroyed. The last
 * test covers the check on which creature a peer may command.
 */
#include "behavior/HexCreaturePathMoveManager.h"

#include "behavior/HexCreatureMover.h"
#include "behavior/MoverTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mover_test;

namespace {

// A flat copy of an info message event, so that whole lists of messages can be compared at once.
struct Message {
    uint64_t creature;
    std::string text;
    int red, green, blue;
    bool operator==(const Message&) const = default;
};

class HexCreaturePathMoveManagerTest : public MoverTest {
protected:
    void SetUp() override {
        MoverTest::SetUp();
        messages = std::make_unique<EventRecorder>(std::vector<HexEvent::EventType>{E::INFO_MESSAGE_EVENT});
    }
    HexCreaturePathMoveManager* manager() { return world.getCreaturePathMoveManager(); }

    void pathMove(const HexCoord& cell, uint64_t creature = WALKER) {
        // Draining only delivers the request; the walking itself needs the server ticks that
        // follow.
        EventHandler::addEvent(E::makeCreaturePathMoveRequestEvent(creature, cell));
        drain();
    }
    // Server ticks until the walker's mover is no longer active, at most limit.
    void walk(uint32_t limit = 3000) {
        // Ticks at least once before looking. A missing mover does not end the loop, and reaching
        // the limit is not signalled, so the caller has to check the outcome itself.
        for (uint32_t i = 0; i < limit; ++i) {
            serverTick();
            const HexCreatureMover* mover = manager()->getMover(WALKER);
            if (mover != nullptr && !mover->isActive()) return;
        }
    }
    std::vector<Message> takeMessages() {
        std::vector<Message> out;
        // Taking empties the recorder, so a second call returns only messages that arrived since
        // the first.
        for (const Recorded& entry : messages->take()) {
            const HexEvent& event = *entry.event;
            out.push_back({event.getValue<uint64_t>(E::CREATURE_ID), event.getValue<std::string>(E::TEXT),
                           event.getValue<uint8_t>(E::COLOR_R), event.getValue<uint8_t>(E::COLOR_G),
                           event.getValue<uint8_t>(E::COLOR_B)});
        }
        return out;
    }

    std::unique_ptr<EventRecorder> messages;
};

} // namespace

TEST_F(HexCreaturePathMoveManagerTest, WalksToTheClickedColumnThroughADoorAndSaysNothing) {
    draw({"################", "#...D...########"});
    pathMove(at(7, 1));
    walk();
    EXPECT_EQ(walker->getPos(), at(7, 1)) << "stop distance 0: the column itself";
    EXPECT_EQ(manager()->getMoverCount(), 1u);
    EXPECT_EQ(manager()->getMover(WALKER)->getState(), HexCreatureMover::FINISHED);
    EXPECT_TRUE(takeMessages().empty());
    const std::vector<std::string> posted = requests();
    // From (1,1) two moves lead to (3,1), the door at (4,1) is used, and four more moves end on
    // (7,1).
    EXPECT_EQ(posted, (std::vector<std::string>{"move 1", "move 1", "use (4,1,1)", "move 1", "move 1", "move 1",
                                                "move 1"}));
}

TEST_F(HexCreaturePathMoveManagerTest, AnUnreachableCellGivesOneRedGreenMessageAfterTheRandomSteps) {
    draw({"################", "#...#...########"});
    pathMove(at(7, 1));
    walk();
    EXPECT_EQ(takeMessages(), (std::vector<Message>{{WALKER, "Destination is unreachable", 40, 185, 40}}));
    size_t randomSteps = 0;
    for (const std::string& request : requests()) {
        // Counts the steps taken. The steps are random, so only a minimum of one is required.
        randomSteps += request.rfind("move ", 0) == 0 ? 1 : 0;
    }
    EXPECT_GE(randomSteps, 1u) << "random steps before giving up";
    const std::string detail = manager()->getMover(WALKER)->getDebugDetail();
    // A finished mover must leave no update behind, or it could wake again and report the same
    // trip twice.
    EXPECT_NE(detail.find("update scheduled: never"), std::string::npos) << "nothing left pending:\n" << detail;
    serverTicks(300);
    EXPECT_TRUE(takeMessages().empty()) << "reported once per trip";
}

TEST_F(HexCreaturePathMoveManagerTest, StopHaltsWithoutMessageAndTheNextRequestReusesTheMover) {
    draw({"################", "#..............#"});
    pathMove(at(14, 1));
    // Long enough to be under way but not to arrive, so the stop falls in the middle of the trip.
    serverTicks(150);
    HexCreatureMover* mover = manager()->getMover(WALKER);
    ASSERT_NE(mover, nullptr);
    EventHandler::addEvent(E::makeCreatureStopRequestEvent(WALKER));
    drain();
    EXPECT_FALSE(mover->isActive());
    // Gives a late step or message time to show up before the position is read.
    serverTicks(400);
    const HexCoord halted = walker->getPos();
    EXPECT_LT(halted.q, 14);
    EXPECT_TRUE(takeMessages().empty());

    pathMove(at(5, 1));
    walk();
    // The pointer is compared, so stopping must neither delete the mover nor let the next request
    // replace it.
    EXPECT_EQ(manager()->getMover(WALKER), mover) << "the same mover, retargeted";
    EXPECT_EQ(manager()->getMoverCount(), 1u);
    EXPECT_EQ(walker->getPos(), at(5, 1));

    // A stop for a creature that never walked is ignored.
    EventHandler::addEvent(E::makeCreatureStopRequestEvent(4444));
    drain();
    // A stop does not create a mover for a creature that has none.
    EXPECT_EQ(manager()->getMoverCount(), 1u);
}

TEST_F(HexCreaturePathMoveManagerTest, ADestroyedCreaturesMoverGoesWithItMidTrip) {
    draw({"################", "#..............#"});
    pathMove(at(14, 1));
    serverTicks(20);
    world.destroyCreature(WALKER);
    drain();
    // The manager deletes the mover along with the creature, so a mover pointer must not be kept
    // across a destruction. A trip cut off this way is not reported as unreachable.
    EXPECT_EQ(manager()->getMover(WALKER), nullptr);
    serverTicks(300);
    EXPECT_TRUE(takeMessages().empty());
}

// The check needs only the event and the id of the peer's own creature, so it runs without a
// world. Matching ids are not enough: 0 against 0 is refused, and so is an event that carries no
// creature id. Stop requests follow the same rule as move requests.
TEST(HexCreaturePathMoveManagerPeerTest, APeerMayOnlyWalkItsOwnCreature) {
    EXPECT_TRUE(HexCreaturePathMoveManager::mayPeerRequestPathMove(
        *HexEvent::makeCreaturePathMoveRequestEvent(7, HexCoord(1, 2, 3)), 7));
    EXPECT_FALSE(HexCreaturePathMoveManager::mayPeerRequestPathMove(
        *HexEvent::makeCreaturePathMoveRequestEvent(8, HexCoord(1, 2, 3)), 7));
    EXPECT_FALSE(HexCreaturePathMoveManager::mayPeerRequestPathMove(
        *HexEvent::makeCreaturePathMoveRequestEvent(0, HexCoord(1, 2, 3)), 0))
        << "a connection without a creature walks nobody";
    EXPECT_TRUE(HexCreaturePathMoveManager::mayPeerRequestPathMove(*HexEvent::makeCreatureStopRequestEvent(7), 7));
    EXPECT_FALSE(HexCreaturePathMoveManager::mayPeerRequestPathMove(*HexEvent::makeTickEvent(5), 7))
        << "no creature id";
}
