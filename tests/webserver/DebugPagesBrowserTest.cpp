// The debug pages in a real headless Chromium: the index page, a creature
// view and the path page of an in-process server, as the browser renders
// them, with a screenshot of the creature view ("debug_pages_creature.png" in
// the test's working folder), and the minimap page of a running generated
// world. Skipped when Chromium is not installed.
#include "webserver/HexWebServer.h"

#include "FlatWorldFixture.h"
#include "GameProcess.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "WebServerTestSupport.h"
#include "behavior/HexCreaturePathLogger.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using flat_world::EFFECTIVE;

namespace {

// Shows the debug pages to a headless Chromium run as a child process and searches the page text
// it prints, or checks the picture it saves. Most tests use a server inside the test process, so
// the world has to be ticked while the browser runs; the minimap test starts a whole game process
// and just waits. An empty result from the search for the browser skips the tests. World changes
// are drained before a page is loaded, so that the page shows their result.
std::string findChromium() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end so that an empty last entry counts too. For "/usr/bin:/bin",
    // 13 characters long, the entries start at 0 and 9; the next start is 14 and ends the loop.
    while (start <= folders.size()) {
        // For the last entry find returns npos, which the minimum cuts down to the length of the
        // list.
        const size_t end = std::min(folders.find(':', start), folders.size());
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
            // The first hit in the order of PATH wins, and within one folder "chromium" goes
            // before "chromium-browser".
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

// Runs Chromium headless on the URL with the extra arguments, calling idle
// while it runs (the in-process world ticks there); returns its standard
// output. At most 35 s, so that a test's runs stay within its time-out.
std::string runChromium(const std::string& chromium, const std::vector<std::string>& extra, const std::string& address,
                        const std::function<void()>& idle) {
    TemporaryFolder profile;
    // The virtual time budget lets the page's timers run ahead by up to 5000 ms before the result
    // is taken, which gives scripts time to fill the page. The fresh user folder keeps a run from
    // sharing a profile with another one.
    std::vector<std::string> arguments = {chromium,
                                          "--headless",
                                          "--no-sandbox",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--disable-dev-shm-usage",
                                          "--user-data-dir=" + profile.file("user"),
                                          "--virtual-time-budget=5000"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(address);
    // The pointers lead into the strings of arguments, which must not change from here on. The
    // list and the output path are ready before the fork, so the child needs no memory allocation,
    // which could hang if another thread held the allocator's lock at that moment.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const std::string outPath = profile.file("stdout.txt");

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        // _exit ends the child without running the exit handlers or flushing the buffers it
        // inherited from the test process.
        if (out < 0 || null < 0) _exit(127);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        // Reached when execv fails. The parent then sees status 127 and reports it.
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(35);
    int status = 0;
    // With WNOHANG the call returns 0 while the browser is still running. The loop has no pause of
    // its own, so idle sets its pace.
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        // After the kill, the blocking waitpid collects the child so that it does not remain as a
        // zombie. The empty result then also fails the callers' searches.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "Chromium did not finish within 35 s";
            return {};
        }
        idle();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Chromium status " << status;
    return TemporaryFolder::read(outPath);
}

class DebugPagesBrowserTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        chromium = findChromium();
        if (chromium.empty()) {
            // The skip leaves SetUp before the base class is set up, yet TearDown still runs. That
            // is why TearDown looks at chromium before calling the base class.
            GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it): the debug pages are not "
                            "checked in a browser";
        }
        FlatWorldTest::SetUp();
        HexCreature* creature = addCreature(5001, HexCoord(3, 4, 2));
        creature->setProperty(HexCreature::LEVEL, 2, EFFECTIVE);
        drain();
        // A member and not a local, so the characters argv[0] points to live as long as the
        // server.
        program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh"; // pages from the source tree
        char* argv[] = {program.data()};
        testing::internal::CaptureStdout();
        // Port 0 lets the system choose a free port, which url() then asks the server for.
        server = std::make_unique<HexWebServer>(&world, 0);
        server->initialize(1, argv);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(server->isServing());
    }
    void TearDown() override {
        // The server holds a pointer to the world, so it goes first. After a skip the pointer is
        // null and the reset does nothing.
        server.reset();
        if (!chromium.empty()) FlatWorldTest::TearDown();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server->getPort()) + path;
    }

    // Runs Chromium on the URL while this thread ticks the world.
    std::string runBrowser(const std::vector<std::string>& extra, const std::string& address) {
        // GoogleTest allows one capture of standard output at a time, so callers must not have one
        // open. The browser's own output is not caught here, as the child sends it to a file.
        testing::internal::CaptureStdout(); // the server's trace lines
        const std::string out = runChromium(chromium, extra, address, [] { web_test::runOneTick(); });
        testing::internal::GetCapturedStdout();
        return out;
    }

    std::string chromium;
    std::string program;
    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(DebugPagesBrowserTest, IndexAndCreatureViewRenderInChromium) {
    const std::string index = runBrowser({"--dump-dom"}, url("/"));
    EXPECT_NE(index.find("Quillmarsh"), std::string::npos) << index;
    // The bracket and the closing tag tie the match to the full text of a link, so the words
    // elsewhere on the page do not count.
    EXPECT_NE(index.find(">Creature Brain</a>"), std::string::npos) << index;
    EXPECT_NE(index.find(">Events Profile Per Callback</a>"), std::string::npos) << index;

    const std::string view = runBrowser({"--dump-dom"}, url("/show_info.html?type=creature_info&creature_id=5001"));
    // The address above has a plain "&", but the dumped page writes it as "&amp;" inside link
    // attributes, so the expected link has to be spelled that way.
    for (const std::string shown :
         {"01_info", "#0  id: 5001", "position: (3,4,2)", "level: 2", "move_state: STANDING", "02_stats",
          "health: current=10, max=10", ">brain</a>", "show_info.html?type=creature_training&amp;creature_id=5001"}) {
        EXPECT_NE(view.find(shown), std::string::npos) << shown << "\n" << view;
    }

    const std::filesystem::path shot = std::filesystem::absolute("debug_pages_creature.png");
    // The working folder may still hold the picture of an earlier run, which would pass the checks
    // even if this run saved nothing.
    std::filesystem::remove(shot);
    runBrowser({"--window-size=1000,900", "--screenshot=" + shot.string()},
               url("/show_info.html?type=creature_info&creature_id=5001"));
    const std::string png = TemporaryFolder::read(shot.string());
    // Must stop the test on failure: substr(1, 3) throws on an empty string. A PNG file has the
    // letters "PNG" in bytes 1 to 3, after one leading byte.
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(DebugPagesBrowserTest, ThePathPageShowsTheRouteAndThePathLog) {
    world.getCreaturePathLogger()->start();
    // The target (6,4,2) is given nowhere else in the test, so the route on the page must come
    // from this text. Its start (3,4,2) is where SetUp put the creature.
    world.getCreaturePathLogger()->addPathLog(5001, 42, "new_target_pos = (6,4,2)");
    const std::string page = runBrowser({"--dump-dom"}, url("/debug_path.html?creature_id=5001"));
    for (const std::string shown : {"Current route", "Route of creature 5001 from (3,4,2) to (6,4,2).", "local path",
                                    "found", "move", "Recent path log", "new_target_pos = (6,4,2)",
                                    "show_info.html?type=creature_path_log&amp;creature_id=5001"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
    }
}

// The city pages of a ticking server with a city: the city list, the city
// with its inhabitant, and its task log with the task the inhabitant took.
TEST_F(DebugPagesBrowserTest, TheCityPagesShowTheCityItsPopulationAndItsTaskLog) {
    auto made = std::make_unique<HexCity>(&world, 777);
    made->addToFloors(HexCoord(5, 5, 1));
    // Kept before the move below empties made; the city is needed again to add the inhabitant.
    HexCity* city = made.get();
    world.getCityManager()->addCity(std::move(made));
    drain();
    city->addInhabitant(5001);
    // The id returned here links the steps: the event assigns this task to creature 5001, and the
    // log page must show the same number.
    const uint64_t task = world.getTaskManager()->addTask(std::make_unique<HexTask>(HexTask::USE_TILE, 0, 777, &world));
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(task, 5001, 777));
    // The assignment has to be handled before the browser runs, or the log page could not yet show
    // the task as ongoing.
    drain();

    const std::string cities = runBrowser({"--dump-dom"}, url("/cities.html"));
    EXPECT_NE(cities.find("href=\"city.html?city_id=777\""), std::string::npos) << cities;
    EXPECT_NE(cities.find("(5,5,1)"), std::string::npos) << cities;

    const std::string page = runBrowser({"--dump-dom"}, url("/city.html?city_id=777"));
    for (const std::string shown : {"City 777, centre (5,5,1)", "Population (1)", "creature_info.html?creature_id=5001",
                                    "task_log.html?city_id=777", "Rooms (0)"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
    }

    const std::string log = runBrowser({"--dump-dom"}, url("/task_log.html?city_id=777"));
    // The brackets make the number match as the whole text of an element. A task id of 7, for
    // instance, becomes ">7<" and is not found inside 777.
    std::string taskCell = ">";
    taskCell += std::to_string(task);
    taskCell += '<';
    for (const std::string& shown :
         std::vector<std::string>{"Task log (1)", "TASK_ONGOING", "USE_TILE", taskCell,
                                  "show_info.html?type=creature_task_log&amp;creature_id=5001"}) {
        EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
    }
}

// The minimap page of a running generated world, in the browser: the page
// counts the colours its canvas shows, and a screenshot
// ("debug_pages_minimap.png" in the test's working folder) shows it.
TEST(DebugMinimapBrowserTest, TheMinimapPageDrawsTheTerrainOfARunningGeneratedWorld) {
    namespace fs = std::filesystem;
    const std::string chromium = findChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it)";
    }
    auto root = std::make_shared<GameRoot>();
    // The game runs with its own root folder, so the pages of the source tree are linked into it.
    fs::create_directory_symlink(fs::path(QUILLMARSH_SOURCE_DIR) / "debug_server", root->path() / "debug_server");
    // The port is free when it is looked up but can be taken before the game opens it, hence
    // several attempts. The game belongs to one pass of the loop, so it is destroyed before the
    // next one starts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t port = web_test::freePort();
        GameProcess game(
            {"--disable_graphics", "--seed", "7", "--world_name", "minimap_game", "--debug_port", std::to_string(port)},
            root);
        ASSERT_TRUE(game.waitForOutput("World initialization complete.", std::chrono::seconds(120)))
            << game.output() << game.errors();
        if (game.output().find("HexWebServer:log_message:") != std::string::npos) {
            continue; // someone took the port in the meantime: try another
        }
        const std::string base = "http://127.0.0.1:" + std::to_string(port);

        // The view itself: a generated surface is not one tile type.
        // From high above the middle of the world: the look falls to the ground.
        const std::string area = "center_pos=20,20,40&radius=12";
        const web_test::HttpAnswer view = web_test::httpGet(port, "/getInfo?type=minimap&" + area);
        EXPECT_EQ(view.status, 200);
        // Radius 12 covers 3 * 12 * 13 + 1 = 469 columns, and the answer has one "s" entry for
        // each. The page must name the same number below.
        EXPECT_EQ(web_test::count(view.body, "\"s\":"), 469u) << view.body.substr(0, 400);
        std::set<std::string> types;
        // The iterator keeps a pointer to the expression, so it needs a named object that outlives
        // the loop.
        static const std::regex type("\"t\":\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(view.body.begin(), view.body.end(), type); it != std::sregex_iterator();
             ++it) {
            types.insert((*it)[1].str());
        }
        EXPECT_GE(types.size(), 2u) << view.body.substr(0, 400);

        // The game ticks in its own process, so waiting for the browser needs no more than a short
        // sleep.
        const auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
        const std::string page = runChromium(chromium, {"--dump-dom"}, base + "/minimap.html?" + area, wait);
        std::smatch colours;
        // The page writes its count of colours into this attribute. The check stops the test when
        // it is absent, so that stoi gets digits to read.
        ASSERT_TRUE(std::regex_search(page, colours, std::regex("data-colours=\"([0-9]+)\""))) << page;
        EXPECT_GE(std::stoi(colours[1].str()), 3) << "the canvas is not all one colour";
        EXPECT_NE(page.find("469 columns"), std::string::npos) << page;

        const fs::path shot = fs::absolute("debug_pages_minimap.png");
        // As with the creature view, an old picture must not stand in for a new one.
        fs::remove(shot);
        runChromium(chromium, {"--window-size=900,1000", "--screenshot=" + shot.string()},
                    base + "/minimap.html?center_pos=20,20,40&radius=25", wait);
        const std::string png = TemporaryFolder::read(shot.string());
        ASSERT_GT(png.size(), 1000u);
        EXPECT_EQ(png.substr(1, 3), "PNG");

        // Ends the game by its own command, so that the exit status 0 below also covers an orderly
        // shutdown within 60 s.
        game.send("stop\n");
        EXPECT_EQ(game.wait(std::chrono::seconds(60)), 0) << game.output() << game.errors();
        // Leaves after the first attempt that got its port. The failure below is reached when all
        // three attempts lost theirs.
        return;
    }
    FAIL() << "no free debug port in three attempts";
}
