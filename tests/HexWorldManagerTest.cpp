#include "HexWorldManager.h"

#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "control/HexMinimapMarkerManager.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "network/NetworkHandler.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "proximity/HexProximityDetector.h"

#include "GameRoot.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace {

// A flat server world of size 8, with the libraries found through a program
// path beside the shipped data folder.
class HexWorldManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hex_running = true;
        speed_fast = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        testing::internal::CaptureStdout();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        // A client joins a server that is not there: its version request goes
        // to a port on the loopback address where no one listens.
        manager->initializeWorld(11, 8, FLAT_TERRAIN, server(), false, "manager_test", server() ? "" : "127.0.0.1",
                                 server() ? 0 : 9, 0, "player");
        startOutput = testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        manager.reset();
        hex_running = false;
        speed_fast = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        EventHandler::getInstance()->reset();
    }
    virtual bool server() const { return true; }

    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager;
    std::string startOutput;
};

class HexWorldManagerClientTest : public HexWorldManagerTest {
protected:
    bool server() const override { return false; }
};

} // namespace

TEST(HexWorldManagerStateTest, StartsEmpty) {
    HexWorldManager manager;
    EXPECT_EQ(manager.getWorld(), nullptr);
    EXPECT_FALSE(manager.isServer());
    EXPECT_FALSE(manager.hasGraphics());
    EXPECT_EQ(manager.getSubscriptionCount(), 0u);
    // The bus holds one subscription of the manager per handled event, and a
    // second subscribeToEvents replaces them instead of adding to them.
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    const std::vector<HexEvent::EventType> handled = {HexEvent::PAUSE_GAME_REQUEST_EVENT, HexEvent::PAUSE_GAME_EVENT};
    for (HexEvent::EventType type : handled) ASSERT_EQ(bus->getSubscriptionCount(type), 0u);
    for (int round = 0; round < 2; ++round) {
        manager.subscribeToEvents();
        bus->processEvents(); // erases the entries the dropped handles left
        EXPECT_EQ(manager.getSubscriptionCount(), handled.size());
        for (HexEvent::EventType type : handled) {
            EXPECT_EQ(bus->getSubscriptionCount(type), 1u) << "round " << round << " type " << type;
        }
    }
    bus->reset();
}

TEST(HexWorldManagerStateTest, SaveIsDueAtEveryAutosavePeriodOrWhenForced) {
    struct Case {
        uint32_t tick;
        bool forced;
        bool due;
    };
    for (const Case& c : std::vector<Case>{{0, false, false},
                                           {1, false, false},
                                           {359999, false, false},
                                           {360000, false, true},
                                           {360001, false, false},
                                           {720000, false, true},
                                           {17, true, true}}) {
        EXPECT_EQ(HexWorldManager::isSaveDue(c.tick, c.forced), c.due) << c.tick << " " << c.forced;
    }
}

TEST_F(HexWorldManagerTest, BuildsTheWorldAndReportsItsStart) {
    ASSERT_NE(manager->getWorld(), nullptr);
    EXPECT_TRUE(manager->isServer());
    EXPECT_EQ(manager->getWorld()->getSeed(), 11u);
    EXPECT_EQ(manager->getWorld()->getName(), "manager_test");
    EXPECT_NE(manager->getCommandParser(), nullptr);
    EXPECT_TRUE(EventHandler::getInstance()->isInitialized());
    const size_t library = startOutput.find("Initializing HexStringLibrary\n");
    const size_t world = startOutput.find("Initializing HexWorld\n");
    const size_t complete = startOutput.find("World initialization complete.\n");
    EXPECT_LT(library, world);
    EXPECT_LT(world, complete);
    EXPECT_NE(complete, std::string::npos) << startOutput;
}

TEST_F(HexWorldManagerTest, ThreadsServerTicksWaitForThePathWorkersAndTerminateStopsThem) {
    HexWorld* world = manager->getWorld();
    ASSERT_NE(world->getPathThreader(), nullptr);
    ASSERT_NE(world->getProximityDetector(), nullptr);
    HexSuperPathFinder::PathFindConfig config;
    config.clearance_height = 2;
    config.step_height = 1;
    int delivered = 0;
    std::size_t steps = 0;
    auto request = world->getPathThreader()->findPath(
        HexCoord(1, 1, 1), HexCoord(6, 6, 1), config,
        [&](HexSuperPathFinder::PathSteps path, const HexSuperPathFinder::PathDiagnostics&) {
            ++delivered;
            steps = path.size();
        });
    // Requested between ticks: searched by the end of the second tick, delivered at the third.
    // A tick waits one tick's length for it at most; a worker that a loaded
    // machine wakes late is awaited here instead.
    for (int i = 0; i < 2; ++i) {
        manager->tick();
    }
    world->getPathThreader()->waitEmptyQueue();
    manager->tick();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(steps, 10u) << "to within one column of (6, 6) on flat ground, start included";

    manager->terminate();
    auto late = world->getPathThreader()->findPath(
        HexCoord(1, 1, 1), HexCoord(2, 2, 1), config,
        [&](HexSuperPathFinder::PathSteps, const HexSuperPathFinder::PathDiagnostics&) { ++delivered; });
    world->getPathThreader()->waitEmptyQueue();
    world->getProximityDetector()->waitEmptyQueue();
    EXPECT_EQ(delivered, 1);
}

TEST_F(HexWorldManagerTest, ThreadsServerKeepsTickingWhileTheGlobalPathWorkersAreHeld) {
    HexGlobalPathThreader* pool = manager->getWorld()->getGlobalPathThreader();
    ASSERT_NE(pool, nullptr);
    // A gate that holds every global search until opened; it opens by itself
    // after a while, so that a loop that waits for the pool fails here
    // instead of hanging.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int entered = 0;
    };
    auto gate = std::make_shared<Gate>();
    pool->setSearchGate([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->entered;
        gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
    });
    HexSuperPathFinder::PathFindConfig config;
    config.clearance_height = 2;
    config.step_height = 1;
    int delivered = 0;
    auto request = pool->findGlobalPath(1, HexCoord(1, 1, 1), HexCoord(6, 6, 1), config,
                                        [&](std::vector<HexCoord>) { ++delivered; });

    // Well past the 49 ticks after which a tick waits for the request.
    TickHandler* clock = TickHandler::getInstance();
    const uint32_t first = clock->getTick();
    std::chrono::steady_clock::duration longest{};
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) {
        const auto start = std::chrono::steady_clock::now();
        manager->tick();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    const auto spent = std::chrono::steady_clock::now() - began;
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->entered, 1) << "the search was held all along";
        gate->open = true;
    }
    gate->opened.notify_all();
    EXPECT_EQ(clock->getTick(), first + 120);
    EXPECT_LT(spent, std::chrono::seconds(15)) << "a loop that waited would take the gate's 20 s";
    // A tick that waited for the held search would last until the gate opens
    // by itself (20 s); the bound leaves room for a thread kept off the
    // processors of a loaded host (a tick of 0.96 s was seen under
    // ThreadSanitizer at a load of 50 on 8 cores).
    EXPECT_LT(longest, std::chrono::seconds(5)) << "a tick never waits for the held search";
    EXPECT_EQ(delivered, 0);

    // Released, the late search ends and is delivered at a following tick.
    for (int i = 0; i < 500 && delivered == 0; ++i) {
        manager->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(delivered, 1);
}

TEST_F(HexWorldManagerTest, ThreadsServerKeepsTickingWhileTheLocalPathWorkersAreHeld) {
    HexPathThreader* pool = manager->getWorld()->getPathThreader();
    ASSERT_NE(pool, nullptr);
    // Every local search is held until the gate opens; it opens by itself
    // after a while, so that a loop that waits for the pool fails here
    // instead of hanging.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int entered = 0;
    };
    auto gate = std::make_shared<Gate>();
    pool->setSearchGate([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->entered;
        gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
    });
    HexSuperPathFinder::PathFindConfig config;
    config.clearance_height = 2;
    config.step_height = 1;
    int delivered = 0;
    std::size_t steps = 0;
    auto request = pool->findPath(HexCoord(1, 1, 1), HexCoord(6, 6, 1), config,
                                  [&](HexSuperPathFinder::PathSteps found, const HexSuperPathFinder::PathDiagnostics&) {
                                      ++delivered;
                                      steps = found.size();
                                  });

    // The request is awaited from its second tick on; each tick may wait a
    // tick's length for it, never longer.
    TickHandler* clock = TickHandler::getInstance();
    const uint32_t first = clock->getTick();
    std::chrono::steady_clock::duration longest{};
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) {
        const auto start = std::chrono::steady_clock::now();
        manager->tick();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    const auto spent = std::chrono::steady_clock::now() - began;
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->entered, 1) << "the search was held all along";
        gate->open = true;
    }
    gate->opened.notify_all();
    EXPECT_EQ(clock->getTick(), first + 120);
    EXPECT_LT(spent, std::chrono::seconds(15)) << "a loop that waited would take the gate's 20 s";
    // A tick that waited for the held search would last until the gate opens
    // by itself (20 s); the bound leaves room for a thread kept off the
    // processors of a loaded host (a tick of 0.96 s was seen under
    // ThreadSanitizer at a load of 50 on 8 cores).
    EXPECT_LT(longest, std::chrono::seconds(5)) << "a tick never waits for the held search";
    EXPECT_EQ(delivered, 0);

    // Released, the late search ends and its path is delivered at a following tick.
    for (int i = 0; i < 500 && delivered == 0; ++i) {
        manager->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(delivered, 1);
    EXPECT_GT(steps, 0u) << "the flat ground between the two cells has a path";

    // With the workers free again, a new request is searched and delivered
    // on the ticks the unhurried pool always kept.
    delivered = 0;
    auto next =
        pool->findPath(HexCoord(2, 2, 1), HexCoord(5, 5, 1), config,
                       [&](HexSuperPathFinder::PathSteps, const HexSuperPathFinder::PathDiagnostics&) { ++delivered; });
    for (int i = 0; i < 3; ++i) {
        manager->tick();
    }
    pool->waitEmptyQueue();
    manager->tick();
    EXPECT_EQ(delivered, 1);
}

TEST_F(HexWorldManagerTest, ForcedSaveRunsAfterTheTickAndClearsTheFlag) {
    force_save = true;
    testing::internal::CaptureStdout();
    manager->tickAndSave();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(force_save);
    EXPECT_NE(out.find("Saving world...done."), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(root.saves() / "manager_test" / "tick.txt"));
}

TEST_F(HexWorldManagerTest, AProcessThatControlsACreatureSavesItsOwnFilesBeforeTheWorld) {
    HexWorld* world = manager->getWorld();
    const std::filesystem::path local = root.saves() / "manager_test" / "local" / world->getWorldUid();
    force_save = true;
    testing::internal::CaptureStdout();
    manager->tickAndSave();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Saving player config"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(local));

    world->getMinimapMarkerManager()->addMarker(HexCoord(1, 2, 3), 4);
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 77));
    force_save = true;
    testing::internal::CaptureStdout();
    manager->tickAndSave();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Saving player config...done.\nSaving world...done."), std::string::npos) << out;
    for (const char* file : {"minimap_markers.txt", "ability_shortcuts.txt", "explored.bin"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(local / file)) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(local / "terrain")) << "a server keeps no terrain copy";
}

TEST_F(HexWorldManagerTest, AutosavesOnceAtTheAutosaveTickEvenWhilePaused) {
    TickHandler* clock = TickHandler::getInstance();
    clock->setTick(HexWorldManager::AUTOSAVE_PERIOD_TICKS - 2);
    testing::internal::CaptureStdout();
    manager->tickAndSave();
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before.find("Saving world"), std::string::npos);

    testing::internal::CaptureStdout();
    manager->tickAndSave();
    ASSERT_EQ(clock->getTick(), HexWorldManager::AUTOSAVE_PERIOD_TICKS);
    clock->pauseTicking();
    manager->tickAndSave();
    manager->tickAndSave();
    const std::string at = testing::internal::GetCapturedStdout();
    EXPECT_EQ(clock->getTick(), HexWorldManager::AUTOSAVE_PERIOD_TICKS);
    size_t saves = 0;
    for (size_t at_ = at.find("Saving world"); at_ != std::string::npos; at_ = at.find("Saving world", at_ + 1)) {
        ++saves;
    }
    EXPECT_EQ(saves, 1u) << at;
}

TEST_F(HexWorldManagerClientTest, ClientNeverSavesItsWorld) {
    EXPECT_FALSE(manager->isServer());
    EXPECT_EQ(startOutput.find("Starting server"), std::string::npos) << "a client starts no server";
    force_save = true;
    testing::internal::CaptureStdout();
    manager->tickAndSave();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Saving"), std::string::npos);
}

TEST_F(HexWorldManagerTest, PauseRequestsToggleTheClockAndAnnounceIt) {
    std::vector<std::string> messages;
    auto messageSubscription = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    TickHandler* clock = TickHandler::getInstance();

    EventHandler::addEvent(HexEvent::makeGamePauseRequestEvent(0));
    EventHandler::getInstance()->processEvents();
    EXPECT_TRUE(clock->isPaused());
    const uint32_t pausedAt = clock->getTick();
    manager->tick();
    EXPECT_EQ(clock->getTick(), pausedAt) << "the game tick stands still while paused";

    EventHandler::addEvent(HexEvent::makeGamePauseRequestEvent(0));
    EventHandler::getInstance()->processEvents();
    EXPECT_FALSE(clock->isPaused());
    EXPECT_EQ(messages, (std::vector<std::string>{"The world is autosaving...", "Autosave complete"}));

    // An event without PAUSED is refused by the bus's error report, not a crash.
    auto broken = std::make_unique<HexEvent>(HexEvent::PAUSE_GAME_EVENT);
    broken->addValue<uint64_t>(HexEvent::CREATURE_ID, 0);
    testing::internal::CaptureStdout();
    EventHandler::addEvent(std::move(broken));
    EventHandler::getInstance()->processEvents();
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(clock->isPaused());
    // The handler did run: its failure names the manager's subscription.
    EXPECT_TRUE(std::regex_search(
        report,
        std::regex("Error\\. Event subscriber failed\\. type: PAUSE_GAME_EVENT label: HexWorldManager:[0-9]+ ")))
        << report;
}

TEST_F(HexWorldManagerTest, HeadlessLoopTicksEveryTenMilliseconds) {
    TickHandler* clock = TickHandler::getInstance();
    const uint32_t first = clock->getTick();
    auto stopper = EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT,
        [&](HexEvent*) {
            if (clock->getTick() >= first + 30) hex_running = false;
        },
        subscriptionLabel());
    clock->resyncTime();
    const auto start = std::chrono::steady_clock::now();
    manager->runMainLoopWithoutWindow();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(clock->getTick(), first + 30);
    EXPECT_GE(elapsed, std::chrono::milliseconds(290));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST_F(HexWorldManagerTest, FastForwardRunsTicksWithoutWaiting) {
    TickHandler* clock = TickHandler::getInstance();
    const uint32_t first = clock->getTick();
    auto stopper = EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT,
        [&](HexEvent*) {
            if (clock->getTick() >= first + 200) hex_running = false;
        },
        subscriptionLabel());
    speed_fast = true;
    const auto start = std::chrono::steady_clock::now();
    manager->runMainLoopWithoutWindow();
    EXPECT_EQ(clock->getTick(), first + 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(HexWorldManagerStateTest, SlowTickLabelCountsWholeTicksAheadOrBehind) {
    struct Case {
        uint32_t tick;
        double timeError; // seconds, positive when ahead
        std::string label;
    };
    for (const Case& c : std::vector<Case>{{12, -0.030, "Warning(12) 3 ticks behind. "},
                                           {12, -0.0399, "Warning(12) 3 ticks behind. "},
                                           {7, -0.009, "Warning(7) "},
                                           {7, 0.0, "Warning(7) "},
                                           {360000, 0.021, "Warning(360000) 2 ticks ahead. "}}) {
        EXPECT_EQ(HexWorldManager::slowTickLabel(c.tick, c.timeError), c.label) << c.timeError;
    }
}

TEST_F(HexWorldManagerTest, AServerExecutesAbilitiesAndKeepsNoClientCopyOfUseTicks) {
    EXPECT_EQ(manager->getAbilityClientManager(), nullptr);
}

TEST_F(HexWorldManagerClientTest, AClientCopiesTheServersAbilityUseTicks) {
    ASSERT_NE(manager->getAbilityClientManager(), nullptr);
    EXPECT_EQ(EventHandler::getInstance()->getSubscriptionCount(HexEvent::ABILITY_USE_EVENT), 1u);
    // Only a server executes abilities: a client's one subscriber is its
    // connection, which forwards the request to the server.
    EXPECT_EQ(EventHandler::getInstance()->getSubscriptionCount(HexEvent::ABILITY_USE_REQUEST_EVENT), 1u);
    ASSERT_NE(manager->getNetworkHandler(), nullptr);
    EXPECT_TRUE(manager->getNetworkHandler()->isClient());
    EXPECT_NE(manager->getNetworkHandler()->getConnectionId(), 0u);
}

TEST_F(HexWorldManagerTest, TheServersOwnPlayerLogsInAndRemotePlayersAreStoredAtShutdown) {
    // The local player has no stored creature: the set-up is asked of connection 0.
    std::vector<uint64_t> setUps;
    auto subscription = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SETUP_REQUEST_EVENT,
        [&setUps](HexEvent* event) { setUps.push_back(event->getValue<uint64_t>(HexEvent::CONNECTION_ID)); },
        subscriptionLabel());
    testing::internal::CaptureStdout();
    manager->initializeCreatureControl("player");
    manager->tick();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(setUps, (std::vector<uint64_t>{0}));
    EXPECT_TRUE(std::filesystem::exists(root.saves() / "user_profile.txt"));

    // A remote player's creature is stored under its profile when the server shuts down.
    HexWorld* world = manager->getWorld();
    const std::string uid(100, 'r');
    EventHandler::addEvent(HexEvent::makeCreatureControlRequestEvent(
        3, uid, 0, HexCreatureLibrary::getInstance()->getCreatureId("human"), "Remy"));
    testing::internal::CaptureStdout();
    manager->tick();
    ASSERT_EQ(world->getRemoteCreatureHandler()->getAllRemoteCreatures().size(), 1u);
    manager->disconnectAllRemotePlayers();
    const std::string shutdown = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(world->getRemoteCreatureHandler()->getAllRemoteCreatures().empty());
    EXPECT_TRUE(std::filesystem::exists(root.saves() / "manager_test" / "players" / uid / "creatures.txt"));
    EXPECT_EQ(shutdown.find(uid), std::string::npos) << shutdown;
}
