// The title screen's world starts up to the point where a world would be
// made: the child's command line, a world name that may not name a folder,
// the child's progress on the title screen, and a child that ends or stays
// silent, reported with its last lines; and a join, which asks the flows'
// owner to check the server's version and then to start the world. Stand-in
// children are small programs run straight from their files.
#include "TitleGameFlows.h"

#include "ServerChildProcess.h"
#include "TemporaryFolder.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for the world manager that owns the flows: decides the version
// check after some passes, and records the worlds it is asked to start.
class RecordingOwner final : public TitleGameFlows::Owner {
public:
    // False means "ask again on the next pass"; true means decided, with the verdict in failure,
    // empty when the join may go ahead. The call is recorded before the count is compared, so
    // undecidedPasses = 2 answers false twice and decides on the third call.
    bool checkServerVersion(const std::string& address, uint32_t port, std::string& failure) override {
        checks.push_back(address + ":" + std::to_string(port));
        if (checks.size() <= undecidedPasses) {
            return false;
        }
        failure = versionFailure;
        return true;
    }
    void startClientWorld(uint32_t seed, uint32_t size, const std::string& worldName, const std::string& address,
                          uint32_t port, uint32_t debugPort, const std::string& playerName) override {
        // Recorded before the throw below, so a start that fails still shows that the owner was
        // asked.
        started.push_back(std::to_string(seed) + " " + std::to_string(size) + " '" + worldName + "' " + address + ":" +
                          std::to_string(port) + " debug " + std::to_string(debugPort) + " " + playerName);
        if (!startError.empty()) {
            throw std::runtime_error(startError);
        }
    }

    std::size_t undecidedPasses = 0; // passes that answer "not decided yet"
    std::string versionFailure;      // the server's verdict; empty: the join may go ahead
    std::string startError;          // thrown by the world start when not empty
    std::vector<std::string> checks;
    std::vector<std::string> started;
};

// Holds one set of flows whose title screen is three callbacks writing into the fixture's fields.
// Tests send requests over the event bus, run the flows' passes by hand and then read those
// fields.
class TitleGameFlowsTest : public testing::Test {
protected:
    void SetUp() override {
        bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        previousFolder = std::filesystem::current_path();
        // The child's output copy, server_out, is made in the current folder, so the test moves
        // into its temporary one and leaves nothing in the folder it was run from.
        std::filesystem::current_path(folder.path());
        programPath = folder.file("quillmarsh");
        // Points into programPath's own buffer, so that string must not change while the flows may
        // use the arguments.
        argv[0] = programPath.data();
        argv[1] = nullptr;
        makeFlows(nullptr);
    }
    void makeFlows(TitleGameFlows::Owner* owner) {
        flows = std::make_unique<TitleGameFlows>(owner, 1, argv);
        flows->setTitleScreen(TitleGameFlows::TitleScreen{[this](double fraction, const std::string& text) {
                                                              progress = fraction;
                                                              progressText = text;
                                                          },
                                                          [this](const std::string& message) { failure = message; },
                                                          [this] { hidden = true; }});
    }
    void TearDown() override {
        // The flows go first, while the bus they take requests from is still up. The old folder is
        // restored before the temporary one is removed with the fixture.
        flows.reset();
        std::filesystem::current_path(previousFolder);
        bus->reset();
        bus->terminate();
    }

    std::string program(const std::string& body) {
        // The file is always called "server", so a second call in the same test overwrites the
        // first program. It must be executable, since it is run directly through its "#!" line.
        const std::string path = folder.write("server", "#!/usr/bin/python3\nimport sys, time\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        flows->setServerProgram(path);
        return path;
    }
    void newGame(const std::string& worldName) {
        EventHandler::addEvent(HexEvent::makeNewGameRequestEvent("Player", worldName, 200, 7, 6083));
        // Delivers the request before returning, so a test can look at the child or the failure
        // right after newGame.
        bus->processEvents();
    }
    // Unlike a plain wait, this also runs the flows: a pass of updatePendingWorldStart comes
    // before each look at the condition. It gives up after ten seconds, so a start that hangs
    // fails the test instead of blocking it.
    bool updateUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            flows->updatePendingWorldStart();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    EventHandler* bus = nullptr;
    TemporaryFolder folder;
    std::filesystem::path previousFolder;
    std::string programPath;
    char* argv[2];
    std::unique_ptr<TitleGameFlows> flows;
    double progress = -1;
    std::string progressText;
    std::string failure;
    bool hidden = false;
};

TEST_F(TitleGameFlowsTest, TheChildIsTheGameItselfWithTheWorldNameAsOneArgument) {
    EXPECT_EQ(std::string(TitleGameFlows::OWN_PROGRAM), "/proc/self/exe");
    // The name is joined to its option by "=", so "-x y" cannot be taken for an option of its own
    // although it starts with a dash, and its space does not split it.
    EXPECT_EQ(TitleGameFlows::serverArguments(7, 200, "-x y", 6083, 8888),
              (std::vector<std::string>{"--disable_graphics", "--seed", "7", "--world_size", "200", "--world_name=-x y",
                                        "--port", "6083", "--debug_port", "8888", "--loopback_only"}));
}

// A stand-in server that takes its debug port as a real server does, alone,
// and stops with an error when another program holds it.
const char* const DEBUG_PORT_SERVER = R"(
import socket
port = int(sys.argv[sys.argv.index("--debug_port") + 1])
web = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
try:
    web.bind(("127.0.0.1", port))
    web.listen(1)
except OSError as error:
    print("Error. The debug port", port, "is taken:", error, flush=True)
    sys.exit(1)
print("World initialization complete.", flush=True)
sys.stdin.readline()
)";

TEST_F(TitleGameFlowsTest, TwoGamesOnOneMachineStartTheirServersWithoutAFixedDebugPortBetweenThem) {
    program(DEBUG_PORT_SERVER);
    // A second game's title screen, whose server child starts first.
    TitleGameFlows other(nullptr, 1, argv);
    std::string otherFailure;
    other.setTitleScreen(
        TitleGameFlows::TitleScreen{[](double, const std::string&) {},
                                    [&otherFailure](const std::string& message) { otherFailure = message; }, [] {}});
    other.setServerProgram(folder.file("server"));
    testing::internal::CaptureStdout();
    // Both flows listen on the same bus, so this one request starts a child in each.
    EventHandler::addEvent(HexEvent::makeNewGameRequestEvent("Player", "first", 200, 7, 6083));
    bus->processEvents();
    ASSERT_NE(flows->getServerChild(), nullptr);
    ASSERT_NE(other.getServerChild(), nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Asks the children directly and runs no pass of the flows, as neither has an owner that could
    // start a world. A failure shown on either title screen ends the wait early.
    while (std::chrono::steady_clock::now() < end &&
           !(flows->getServerChild()->isReady() && other.getServerChild()->isReady()) && failure.empty() &&
           otherFailure.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Taken before the children are stopped and while their printed lines are at hand for the
    // message.
    const bool bothReady = flows->getServerChild()->isReady() && other.getServerChild()->isReady();
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bothReady) << "both children took a debug port of their own: " << lines;
    other.stopServerSubprocess();
    flows->stopServerSubprocess();
}

TEST_F(TitleGameFlowsTest, AWorldNameThatCannotNameAFolderStartsNoChild) {
    // Names that climb out of the folder, hold a separator, are empty or start with a space. Each
    // must be refused while the request is handled, before any child exists.
    for (const std::string name : {"../escape", "a/b", "", " padded", ".."}) {
        failure.clear();
        testing::internal::CaptureStdout();
        newGame(name);
        testing::internal::GetCapturedStdout();
        // rfind with position 0 finds a match only at the very start, so this tests how the
        // message begins.
        EXPECT_EQ(failure.rfind("Error. Invalid world name \"", 0), 0u) << name << ": " << failure;
        EXPECT_EQ(flows->getServerChild(), nullptr) << name;
        EXPECT_FALSE(flows->hasPendingStart()) << name;
    }
    // Loading a world takes a name as well, and it must be refused in the same way.
    EventHandler::addEvent(HexEvent::makeLoadGameRequestEvent("Player", "x/../../y", 6083));
    testing::internal::CaptureStdout();
    bus->processEvents();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(flows->getServerChild(), nullptr);
}

TEST_F(TitleGameFlowsTest, TheChildsProgressShowsUntilItEndsAndItsLastLinesAreShownThen) {
    program(R"(
print("Initializing HexTerrain", flush=True)
print("@progress 0.250 Generating terrain", flush=True)
time.sleep(60)
)");
    testing::internal::CaptureStdout();
    newGame("world");
    ASSERT_NE(flows->getServerChild(), nullptr);
    EXPECT_TRUE(flows->hasPendingStart());
    // The program prints its plain line before the progress line, so once the progress has arrived
    // the plain line has been read too and can be expected among the last lines below.
    ASSERT_TRUE(updateUntil([&] { return progress == 0.25; }));
    EXPECT_EQ(progressText, "Generating terrain");
    EXPECT_TRUE(failure.empty());
    // The child ends before its world is complete.
    flows->getServerChild()->stop(std::chrono::milliseconds(0)); // not ready: ended at once
    ASSERT_TRUE(updateUntil([&] { return !failure.empty(); }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure.rfind(TitleGameFlows::SERVER_FAILED_MESSAGE, 0), 0u) << failure;
    EXPECT_NE(failure.find("\nInitializing HexTerrain"), std::string::npos) << "its last lines follow";
    EXPECT_FALSE(flows->hasPendingStart());
    EXPECT_EQ(flows->getServerChild(), nullptr) << "the failed child is stopped";
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(std::filesystem::exists(folder.file("server_out")));
}

TEST_F(TitleGameFlowsTest, AChildThatPrintsNothingForTheSilenceLimitIsStoppedAndReported) {
    program("time.sleep(60)\n");
    // The program sleeps for a minute without printing, so a report within five seconds can only
    // come from this limit of 200 ms.
    flows->setSilenceLimit(std::chrono::milliseconds(200));
    testing::internal::CaptureStdout();
    newGame("world");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(updateUntil([&] { return !failure.empty(); }));
    testing::internal::GetCapturedStdout();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(failure.rfind("The world server printed nothing for ", 0), 0u) << failure;
    EXPECT_EQ(flows->getServerChild(), nullptr);
    EXPECT_FALSE(flows->hasPendingStart());
}

TEST_F(TitleGameFlowsTest, AJoinAsksTheOwnerForTheVersionCheckAndThenForTheWorld) {
    struct Case {
        const char* name;
        std::string versionFailure;
        std::string startError;
        bool worldStarted;   // the owner was asked for the world
        std::string failure; // what the failure screen shows; empty: none
    };
    const std::vector<Case> cases = {
        {"joined", "", "", true, ""},
        {"versions differ", "The server runs another version.", "", false, "The server runs another version."},
        {"world fails", "", "no terrain", true, "Could not start the world: no terrain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        // Passes one and two stay undecided; the third gets the verdict and, if it is good, starts
        // the world in that same pass. That makes three version checks in every case.
        owner.undecidedPasses = 2;
        owner.versionFailure = c.versionFailure;
        owner.startError = c.startError;
        makeFlows(&owner);
        // The fixture's fields outlive a round of the loop, so what the last case left is cleared
        // here.
        failure.clear();
        hidden = false;

        EventHandler::addEvent(HexEvent::makeJoinGameRequestEvent("127.0.0.1", 6083));
        bus->processEvents();
        testing::internal::CaptureStdout();
        flows->updatePendingWorldStart();
        flows->updatePendingWorldStart();
        EXPECT_TRUE(owner.started.empty()) << "no world before the server has decided";
        EXPECT_TRUE(flows->hasPendingStart());
        flows->updatePendingWorldStart();
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(owner.checks, std::vector<std::string>(3, "127.0.0.1:6083"));
        if (c.worldStarted) {
            // A join knows only the address and port: seed, size and debug port go out as 0 and
            // the world name is empty.
            EXPECT_EQ(owner.started, std::vector<std::string>{"0 0 '' 127.0.0.1:6083 debug 0 Player"});
        } else {
            EXPECT_TRUE(owner.started.empty());
        }
        EXPECT_EQ(failure, c.failure);
        // Both a refused version and a world start that throws must leave the menu up, so that the
        // player can read the message there.
        EXPECT_EQ(hidden, c.failure.empty()) << "the title menu goes only with a started world";
        EXPECT_FALSE(flows->hasPendingStart());
        // The owner is local to this round and the flows hold a pointer to it, so they must go
        // before it does.
        flows.reset();
    }
}

} // namespace
