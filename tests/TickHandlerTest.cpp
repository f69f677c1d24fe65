/*
 * Drives a tick clock by a hand-moved time and checks which events it posts and when the next step
 * is due. A step queues a steady tick and a game tick on the event bus; the fixture records them
 * when it drains the bus, so a test moves the time, steps the clock and compares the list. The
 * cases cover catching up, pausing, following a server's tick and restarting the interval. The
 * last test uses the shared tick handler instead, since the text function reads its tick.
 */
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {
// A clock of its own, reading a hand-moved time, so nothing sleeps.
class TestClock : public TickHandler {
public:
    // Keeps a reference to the caller's time, so that variable must outlive the clock. The fixture
    // declares its time before the clock for this reason, as members die in reverse order.
    explicit TestClock(TickHandler::TimePoint& time) {
        setTimeSource([&time] { return time; });
    }
};
} // namespace

class TickClockTest : public ::testing::Test {
protected:
    using Posted = std::vector<std::pair<HexEvent::EventType, uint32_t>>;

    void SetUp() override {
        bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        clock = std::make_unique<TestClock>(time);
        for (auto type : {HexEvent::TICK_EVENT, HexEvent::STEADY_TICK_EVENT}) {
            // The callbacks write into this fixture, so TearDown drops the subscriptions before it
            // resets the bus.
            subscriptions.push_back(EventHandler::subscribeToEvent(
                type, [this](HexEvent* e) { posted.emplace_back(e->getType(), e->getValue<uint32_t>(HexEvent::TICK)); },
                subscriptionLabel()));
        }
    }
    void TearDown() override {
        subscriptions.clear();
        bus->reset();
        bus->terminate();
    }
    // What the clock posted since the last call.
    Posted drain() {
        // Clearing comes first because the queued events are delivered, and recorded, during
        // processEvents.
        posted.clear();
        bus->processEvents();
        return posted;
    }
    // The game ticks of the TICK_EVENTs posted since the last call.
    std::vector<uint32_t> drainTicks() {
        std::vector<uint32_t> ticks;
        for (auto& [type, number] : drain())
            if (type == HexEvent::TICK_EVENT) ticks.push_back(number);
        return ticks;
    }

    TickHandler::TimePoint time{std::chrono::seconds(100)};
    EventHandler* bus = nullptr;
    std::unique_ptr<TestClock> clock;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    Posted posted;
};

TEST_F(TickClockTest, FreshClockStartsAtZeroAndFirstStepPostsSteadyThenGameTickOne) {
    EXPECT_EQ(clock->getTick(), 0u);
    EXPECT_EQ(clock->getSteadyTick(), 0u);
    EXPECT_FALSE(clock->isPaused());
    clock->tick();
    EXPECT_EQ(drain(), (Posted{{HexEvent::STEADY_TICK_EVENT, 1}, {HexEvent::TICK_EVENT, 1}}));
    EXPECT_EQ(clock->getTick(), 1u);
}

TEST_F(TickClockTest, LaggingLoopCatchesUpStepByStep) {
    time += 10ms;
    EXPECT_FALSE(clock->shouldTick()); // exactly one tick length is not yet due
    EXPECT_DOUBLE_EQ(clock->getTimeToTick(), 0.0);
    // A tick is 10 ms long, so 35 ms hold three whole ticks and leave 5 ms: half a tick gone, half
    // to go. Another 6 ms make 11, past the length, and a fourth step is due.
    time += 25ms; // 35 ms after the start of the interval
    EXPECT_NEAR(clock->getTimeError(), -0.035, 1e-9);
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(clock->shouldTick()) << step;
        clock->tick();
    }
    EXPECT_FALSE(clock->shouldTick());
    EXPECT_NEAR(clock->getTimeToTick(), 0.005, 1e-9);
    EXPECT_NEAR(clock->getFractionalTick(), 0.5f, 1e-4);
    time += 6ms;
    EXPECT_TRUE(clock->shouldTick());
    EXPECT_EQ(drainTicks(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(TickClockTest, PausedStepsHoldTheGameTickAndResumeDoesNotCatchUp) {
    clock->tick();
    drain();
    clock->pauseTicking();
    EXPECT_TRUE(clock->isPaused());
    // Each round moves 11 ms, just over one tick length, so exactly one step is due. While paused,
    // the steady number goes on to 2, 3 and 4 and the game tick is announced again as 1.
    for (int step = 0; step < 3; ++step) {
        time += 11ms;
        EXPECT_TRUE(clock->shouldTick());
        clock->tick();
        EXPECT_FALSE(clock->shouldTick()); // paused cadence counts from the last paused step
    }
    EXPECT_EQ(drain(), (Posted{{HexEvent::STEADY_TICK_EVENT, 2},
                               {HexEvent::TICK_EVENT, 1},
                               {HexEvent::STEADY_TICK_EVENT, 3},
                               {HexEvent::TICK_EVENT, 1},
                               {HexEvent::STEADY_TICK_EVENT, 4},
                               {HexEvent::TICK_EVENT, 1}}));
    EXPECT_FLOAT_EQ(clock->getFractionalTick(), 1.0f);
    EXPECT_NEAR(clock->getPausedTimeToTick(), 0.010, 1e-9);

    // Five seconds would be 500 ticks of lag if the pause counted. Resuming starts a fresh
    // interval instead.
    time += 5s;
    clock->resumeTicking();
    EXPECT_FALSE(clock->isPaused());
    EXPECT_FALSE(clock->shouldTick()); // no burst of catch-up steps
    EXPECT_FLOAT_EQ(clock->getFractionalTick(), 0.0f);
    time += 3ms;
    clock->resumeTicking(); // not paused: nothing changes
    // 3 ms of the 10 have passed, so 7 remain; had the second resume restarted the interval, it
    // would be 10.
    EXPECT_NEAR(clock->getTimeToTick(), 0.007, 1e-9);
}

TEST_F(TickClockTest, SyncToServerTickStepsJumpsOrRunsUpADebt) {
    struct Case {
        uint32_t from, target;
        std::vector<uint32_t> expectedTicks; // empty: a jump
        uint32_t expectedTick;
    };
    std::vector<uint32_t> upTo1002;
    // The 999 numbers from 4 to 1002, the longest gap that is still stepped through.
    for (uint32_t t = 4; t <= 1002; ++t) upTo1002.push_back(t);
    const std::vector<Case> cases = {
        {3, 5, {4, 5}, 5},
        {3, 1002, upTo1002, 1002}, // 999 behind: every tick announced
        {3, 1003, {}, 1003},       // 1000 behind: jump without events
        {7, 7, {}, 7},
    };
    for (const Case& c : cases) {
        clock->setTick(c.from);
        // Moves the time off the interval's start, so that a time error of zero afterwards can
        // only come from the sync.
        time += 123ms;
        clock->syncToTick(c.target);
        EXPECT_EQ(clock->getTick(), c.expectedTick) << c.target;
        EXPECT_EQ(drainTicks(), c.expectedTicks) << c.target;
        EXPECT_DOUBLE_EQ(clock->getTimeError(), 0.0); // the interval restarts now
    }

    // Ahead of the server: the number stands still for as many steps as it is ahead.
    clock->setTick(13);
    // 13 against 10 makes a debt of 3. The number is not turned back; the next three steps
    // announce 13 again, and the fourth moves on to 14.
    clock->syncToTick(10);
    EXPECT_EQ(clock->getTick(), 13u);
    EXPECT_EQ(clock->getTickDebt(), 3u);
    clock->setTick(13); // setTick keeps the debt
    EXPECT_EQ(clock->getTickDebt(), 3u);
    for (int step = 0; step < 4; ++step) clock->tick();
    EXPECT_EQ(drainTicks(), (std::vector<uint32_t>{13, 13, 13, 14}));

    // A new sync forgets the debt.
    clock->syncToTick(10);
    // The clock stands at 14 by now, so the sync to 10 left a debt of 4, and a sync to its own
    // number clears it.
    clock->syncToTick(14);
    EXPECT_EQ(clock->getTickDebt(), 0u);
}

TEST_F(TickClockTest, ResyncRestartsTheIntervalWithoutChangingTheTick) {
    clock->setTick(50);
    // A hundred tick lengths late, yet the resync drops the lag without posting a single tick.
    time += 1s;
    EXPECT_TRUE(clock->shouldTick());
    clock->resyncTime();
    EXPECT_FALSE(clock->shouldTick());
    EXPECT_EQ(clock->getTick(), 50u);
    EXPECT_TRUE(drain().empty());
}

TEST(TickDebugTextTest, NeverFutureAndPast) {
    TickHandler* ticks = TickHandler::getInstance();
    // The handler is shared by the whole process, so its tick is put back at the end for the tests
    // that follow.
    uint32_t saved = ticks->getTick();
    ticks->setTick(1200);
    EXPECT_EQ(tickToDebugStr(0), "never");
    EXPECT_EQ(tickToDebugStr(1500), "1500 (in 300)");
    EXPECT_EQ(tickToDebugStr(1000), "1000 (200 ago)");
    EXPECT_EQ(tickToDebugStr(1200), "1200 (0 ago)");
    // Even when the current tick is 0, tick 0 reads as "never" and not as "0 (0 ago)".
    ticks->setTick(0);
    EXPECT_EQ(tickToDebugStr(0), "never");
    ticks->setTick(saved);
}
