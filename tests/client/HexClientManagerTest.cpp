// The client's side of joining: the four requests once the connection is
// accepted, the retries of the ones whose answers have not come, and the
// repeats of a new player's request for its creature.
#include "client/HexClientManager.h"

#include "FlatWorldFixture.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using E = HexEvent;
using flat_world::EventRecorder;
using flat_world::Recorded;
const std::vector<E::EventType> REQUESTS = {E::TICK_REQUEST_EVENT, E::TERRAIN_SIZE_REQUEST_EVENT,
                                            E::WORLD_INFO_REQUEST_EVENT, E::PROFILE_SETUP_REQUEST_EVENT};

class HexClientManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        manager = std::make_unique<HexClientManager>(nullptr, uid);
        recorder = std::make_unique<EventRecorder>(REQUESTS);
    }
    void TearDown() override {
        recorder.reset();
        manager.reset();
        EventHandler::getInstance()->reset();
    }
    static void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        EventHandler::getInstance()->processEvents();
    }
    // The requests posted during the next steady ticks.
    std::vector<E::EventType> over(uint32_t steadyTicks) {
        for (uint32_t i = 0; i < steadyTicks; ++i) {
            TickHandler::getInstance()->tick();
            EventHandler::getInstance()->processEvents();
        }
        return recorder->takeTypes();
    }

    const std::string uid = std::string(100, 'q');
    std::unique_ptr<HexClientManager> manager;
    std::unique_ptr<EventRecorder> recorder;
};

TEST_F(HexClientManagerTest, AConnectionSendsFourRequestsAndOnlyTheUnansweredAreRepeated) {
    post(E::makeNewClientConnectionEvent(77));
    const std::vector<Recorded> first = recorder->take();
    std::vector<E::EventType> types;
    for (const Recorded& entry : first) types.push_back(entry.type);
    EXPECT_EQ(types, REQUESTS);
    EXPECT_EQ(first[2].event->getValue<uint64_t>(E::CONNECTION_ID), 77u);
    EXPECT_EQ(first[3].event->getValue<std::string>(E::PROFILE_UID), uid);
    EXPECT_EQ(first[3].event->getValue<uint64_t>(E::CONNECTION_ID), 77u);

    post(E::makeTerrainSizeEvent(48));
    post(E::makeWorldInfoEvent("w", std::string(100, 'w')));
    EXPECT_TRUE(over(99).empty());
    EXPECT_EQ(over(1), std::vector<E::EventType>{E::PROFILE_SETUP_REQUEST_EVENT});
    EXPECT_EQ(over(100), std::vector<E::EventType>{E::PROFILE_SETUP_REQUEST_EVENT});

    // The server asks for a new creature: the log-in has its answer.
    post(E::makeCreatureSetupRequestEvent(77));
    EXPECT_FALSE(manager->isProfileSetupPending());
    EXPECT_TRUE(over(300).empty());
}

TEST_F(HexClientManagerTest, AnswersBeforeTheFirstRetryStopItAndAnswersWithoutAConnectionChangeNothing) {
    post(E::makeTerrainSizeEvent(48));
    post(E::makeCreatureControlEvent(0, 5));
    EXPECT_FALSE(manager->isTerrainSizePending());
    EXPECT_FALSE(manager->isProfileSetupPending());
    EXPECT_TRUE(over(150).empty());

    post(E::makeNewClientConnectionEvent(78));
    recorder->take();
    post(E::makeTerrainSizeEvent(48));
    post(E::makeWorldInfoEvent("w", std::string(100, 'w')));
    post(E::makeCreatureControlEvent(78, 5));
    EXPECT_TRUE(over(350).empty());
}

// The player's request for a new creature is the end of its log-in: lost,
// the player would have no creature for good. It goes again every retry,
// the same request, until the server names the creature.
TEST_F(HexClientManagerTest, ANewCreatureRequestIsRepeatedUnchangedUntilTheServerNamesTheCreature) {
    EventRecorder controlRequests({E::CREATURE_CONTROL_REQUEST_EVENT});
    post(E::makeNewClientConnectionEvent(77));
    post(E::makeTerrainSizeEvent(48));
    post(E::makeWorldInfoEvent("w", std::string(100, 'w')));
    post(E::makeCreatureSetupRequestEvent(77));
    recorder->take();
    post(E::makeCreatureControlRequestEvent(77, uid, 0, 9, "Ann"));
    ASSERT_TRUE(manager->isCreatureRequestPending());
    EXPECT_EQ(controlRequests.take().size(), 1u) << "the request itself";

    // Its first answer was lost: the same request again, once a retry.
    EXPECT_TRUE(over(99).empty());
    EXPECT_TRUE(controlRequests.take().empty());
    for (int retry = 0; retry < 3; ++retry) {
        over(retry == 0 ? 1 : 100);
        const std::vector<Recorded> again = controlRequests.take();
        ASSERT_EQ(again.size(), 1u) << "retry " << retry;
        const HexEvent& repeat = *again.front().event;
        EXPECT_EQ(repeat.getValue<uint64_t>(E::CONNECTION_ID), 77u);
        EXPECT_EQ(repeat.getValue<std::string>(E::PROFILE_UID), uid);
        EXPECT_EQ(repeat.getValue<uint64_t>(E::CREATURE_ID), 0u);
        EXPECT_EQ(repeat.getValue<uint64_t>(E::CREATURE_TYPE), 9u);
        EXPECT_EQ(repeat.getValue<std::string>(E::NAME), "Ann");
        EXPECT_EQ(repeat.getValue<std::string>(E::PASSWORD), "");
    }

    // The player chose again (another name): that choice is the one repeated.
    post(E::makeCreatureControlRequestEvent(77, uid, 0, 9, "Bea"));
    controlRequests.take();
    over(100);
    const std::vector<Recorded> latest = controlRequests.take();
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest.front().event->getValue<std::string>(E::NAME), "Bea");

    // The answer ends the repeats; nothing else was pending, so nothing more goes out.
    post(E::makeCreatureControlEvent(77, 5));
    EXPECT_FALSE(manager->isCreatureRequestPending());
    EXPECT_TRUE(over(400).empty());
    EXPECT_TRUE(controlRequests.take().empty());
}

TEST_F(HexClientManagerTest, ControlOfAnExistingCreatureIsSentOnceAndAnEndedConnectionRepeatsNothing) {
    EventRecorder controlRequests({E::CREATURE_CONTROL_REQUEST_EVENT});
    post(E::makeNewClientConnectionEvent(77));
    post(E::makeTerrainSizeEvent(48));
    post(E::makeWorldInfoEvent("w", std::string(100, 'w')));
    post(E::makeCreatureControlEvent(77, 5));
    recorder->take();

    // A console "control 12": no part of the log-in, sent once.
    post(E::makeCreatureControlRequestEvent(77, "", 12, 0, ""));
    EXPECT_FALSE(manager->isCreatureRequestPending());
    controlRequests.take();
    over(250);
    EXPECT_TRUE(controlRequests.take().empty());

    // The connection ends while the request and the profile are unanswered:
    // nothing more goes out for it.
    post(E::makeNewClientConnectionEvent(78));
    post(E::makeCreatureControlRequestEvent(78, uid, 0, 9, "Ann"));
    post(E::makeDisconnectEvent(79)); // another connection's end changes nothing
    EXPECT_TRUE(manager->isCreatureRequestPending());
    post(E::makeDisconnectEvent(78));
    EXPECT_FALSE(manager->isCreatureRequestPending());
    EXPECT_FALSE(manager->isProfileSetupPending());
    recorder->take();
    controlRequests.take();
    EXPECT_TRUE(over(250).empty());
    EXPECT_TRUE(controlRequests.take().empty());

    // A new connection logs in afresh: a request of the old one is not carried over.
    post(E::makeNewClientConnectionEvent(80));
    post(E::makeCreatureControlRequestEvent(80, uid, 0, 9, "Ann"));
    post(E::makeNewClientConnectionEvent(81));
    EXPECT_FALSE(manager->isCreatureRequestPending());
}

} // namespace
