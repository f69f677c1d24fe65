/*
 * Checks the JSON text of the server's event profile views against samples fed by hand into the
 * profiler that the EventHandler singleton hands out. Each test reports counts and times for a few
 * ticks, then calls the views directly and compares whole answers or single records. Because the
 * profiler outlives a test, the fixture replaces its contents before and after each one. Within a
 * tick the samples per event type and per subscriber are reported first and the tick's totals
 * last.
 */
#include "webserver/HexWebServer.h"

#include "WebServerTestSupport.h"
#include "events/EventHandler.h"
#include "events/EventProfiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using web_test::count;

// The bus's profiler as it is at start-up: off, with an empty ring.
class HexWebServerEventProfileViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        *profiler = EventProfiler();
    }
    void TearDown() override {
        *profiler = EventProfiler();
        EventHandler::getInstance()->reset();
    }

    // Fetched while the fixture is constructed, before SetUp runs. The tests rely on reset()
    // leaving the profiler at this address, which is why a fresh state is assigned into the
    // object.
    EventProfiler* profiler = EventHandler::getInstance()->getProfiler();
    HexWebServer server{nullptr, 0}; // never started: the views are called directly
};

} // namespace

TEST_F(HexWebServerEventProfileViewsTest, FirstRequestSwitchesTheProfilerOnAndShowsTheEmptyRing) {
    ASSERT_FALSE(profiler->isRunning());
    const std::string perTick = server.getEventsProfilePerTickJson();
    EXPECT_TRUE(profiler->isRunning());
    // The ring has 10000 slots until a duration is set, and unused slots are listed too, each as
    // tick 0 with zero totals.
    EXPECT_EQ(count(perTick, "{\n\"tick\":\"__link__show_info.html?type=tick_event_profile&tick=0__name__0\",\n"
                             "\"total_event_count\":\"0\",\n\"total_time\":\"0.000000\"\n}"),
              10000u);
    // With nothing recorded the list of rows is left out and the totals remain; the view of a
    // single tick has no totals and shrinks to an empty object.
    const std::string emptyTotals = "{\n\"totals_data\":[\n{\n\"total_call_count\":\"0\",\n\"total_time\":\"0.000000\"\n}\n]\n}";
    EXPECT_EQ(server.getEventsProfilePerEventJson(), emptyTotals);
    EXPECT_EQ(server.getEventsProfilePerCallbackJson(), emptyTotals);
    EXPECT_EQ(server.getTickEventsProfileJson(5), "{\n}");
}

TEST_F(HexWebServerEventProfileViewsTest, OneTickInDetailComparesCallsWithTheTicksEvents) {
    // Makes the ring three ticks long. The samples below are kept although no view has been
    // requested yet.
    profiler->setProfileDuration(3);
    profiler->reportSingleEvent(40, HexEvent::TICK_EVENT, 3, 0.003);
    profiler->reportSingleCall(40, "A:1", 0.001);
    profiler->reportSingleCall(40, "A:1", 0.001);
    profiler->reportSingleCall(40, "A:1", 0.002);
    profiler->reportEventsTotals(40, 2, 0.008);
    profiler->reportSingleEvent(41, HexEvent::TICK_EVENT, 1, 0.001);
    profiler->reportEventsTotals(41, 1, 0.001);

    // The tick's totals are the divisors: 3 calls over 2 events give 150 %, and 0.004 over 0.008
    // gives 50 %. A share above 100 is valid, as one event can reach several subscribers.
    EXPECT_EQ(server.getTickEventsProfileJson(40),
              "{\n\"profile_per_callback_data\":[\n{\n\"% calls\":\"150.000000\",\n\"% time\":\"50.000000\",\n"
              "\"callback\":\"A:1\",\n\"callback_count\":\"3\",\n\"time\":\"0.004000\"\n}\n],\n"
              "\"tick_data\":[\n{\n\"callback_count\":\"3\",\n\"event_type\":\"TICK_EVENT\",\n\"time\":\"0.003000\"\n}\n]\n}");
    EXPECT_EQ(server.getTickEventsProfileJson(39), "{\n}"); // never recorded

    const std::string perTick = server.getEventsProfilePerTickJson();
    // Ticks 40 and 41 and one slot still unused make three records.
    EXPECT_EQ(count(perTick, "\"tick\":"), 3u);
    EXPECT_NE(perTick.find("tick=40__name__40\",\n\"total_event_count\":\"2\",\n\"total_time\":\"0.008000\""),
              std::string::npos);

    // A fourth tick overwrites the oldest slot of the ring of three.
    profiler->reportEventsTotals(42, 0, 0.0);
    // Tick 42 takes the last unused slot, so it is 43 that pushes out tick 40.
    profiler->reportEventsTotals(43, 0, 0.0);
    EXPECT_EQ(server.getTickEventsProfileJson(40), "{\n}");
}

TEST_F(HexWebServerEventProfileViewsTest, TotalsPerEventTypeAndPerSubscriberOverAllTicks) {
    profiler->setProfileDuration(4);
    profiler->reportSingleEvent(10, HexEvent::TICK_EVENT, 2, 0.002);
    profiler->reportSingleEvent(10, HexEvent::STEADY_TICK_EVENT, 1, 0.001);
    profiler->reportSingleCall(10, "B:2", 0.002);
    profiler->reportSingleCall(10, "A:1", 0.001);
    profiler->reportEventsTotals(10, 2, 0.003);
    profiler->reportSingleEvent(11, HexEvent::TICK_EVENT, 1, 0.001);
    profiler->reportSingleCall(11, "B:2", 0.001);
    profiler->reportEventsTotals(11, 1, 0.001);

    const std::string perEvent = server.getEventsProfilePerEventJson();
    // TICK_EVENT has 2 + 1 = 3 of the 4 calls and 0.003 of the 0.004 total time, so both shares
    // are 75 %.
    EXPECT_NE(perEvent.find("{\n\"% calls\":\"75.000000\",\n\"% time\":\"75.000000\",\n\"callback_count\":\"3\",\n"
                            "\"event_type\":\"TICK_EVENT\",\n\"time\":\"0.003000\"\n}"),
              std::string::npos)
        << perEvent;
    EXPECT_NE(perEvent.find("\"event_type\":\"STEADY_TICK_EVENT\""), std::string::npos);
    // The 4 is the sum of the counts per type, 2 + 1 + 1; the counts given to reportEventsTotals
    // would add up to 3.
    EXPECT_NE(perEvent.find("\"totals_data\":[\n{\n\"total_call_count\":\"4\",\n\"total_time\":\"0.004000\"\n}"),
              std::string::npos);

    const std::string perCallback = server.getEventsProfilePerCallbackJson();
    // Rows are ordered by subscriber name although B:2 was reported first. A missing A:1 gives
    // npos and fails here; a missing B:2 is caught by the next check.
    EXPECT_LT(perCallback.find("\"callback\":\"A:1\""), perCallback.find("\"callback\":\"B:2\""));
    EXPECT_NE(perCallback.find("{\n\"% calls\":\"66.666667\",\n\"% time\":\"75.000000\",\n\"callback\":\"B:2\",\n"
                               "\"callback_count\":\"2\",\n\"time\":\"0.003000\"\n}"),
              std::string::npos)
        << perCallback;
    EXPECT_NE(perCallback.find("\"total_call_count\":\"3\",\n\"total_time\":\"0.004000\""), std::string::npos);
}

// Rows of no calls and ticks of no time give shares of 0, never "nan" or "inf".
TEST_F(HexWebServerEventProfileViewsTest, SharesOfNothingAreZero) {
    profiler->setProfileDuration(2);
    profiler->reportSingleEvent(20, HexEvent::TICK_EVENT, 0, 0.0);
    profiler->reportSingleCall(20, "A:1", 0.0);
    // Leaves the tick's totals at zero as divisors: undivided cases aside, 0 / 0 would print as
    // nan and 1 / 0 as inf.
    profiler->reportEventsTotals(20, 0, 0.0);
    const std::string views[] = {server.getTickEventsProfileJson(20), server.getEventsProfilePerEventJson(),
                                 server.getEventsProfilePerCallbackJson()};
    for (const std::string& view : views) {
        EXPECT_EQ(view.find("nan"), std::string::npos) << view;
        EXPECT_EQ(view.find("inf"), std::string::npos) << view;
        EXPECT_NE(view.find("\"% time\":\"0.000000\""), std::string::npos) << view;
    }
    // One call set against a tick of no events; the check after it has zero calls in a sum of
    // zero.
    EXPECT_NE(views[0].find("\"% calls\":\"0.000000\""), std::string::npos) << views[0];
    EXPECT_NE(views[1].find("\"% calls\":\"0.000000\""), std::string::npos) << views[1];
}
