// The client's side of joining: the four requests once the connection is
// accepted, and the retries of the ones whose answers have not come.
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

} // namespace
