// The debug pages in a real headless Chromium: the index page and a creature
// view of a running server, as the browser renders them, and a screenshot of
// the view ("debug_pages_creature.png" in the test's working folder). Skipped
// when Chromium is not installed.
#include "webserver/HexWebServer.h"

#include "FlatWorldFixture.h"
#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "WebServerTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using flat_world::EFFECTIVE;

namespace {

std::string findChromium() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

class DebugPagesBrowserTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        chromium = findChromium();
        if (chromium.empty()) {
            GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs it): the debug pages are not "
                            "checked in a browser";
        }
        FlatWorldTest::SetUp();
        HexCreature* creature = addCreature(5001, HexCoord(3, 4, 2));
        creature->setProperty(HexCreature::LEVEL, 2, EFFECTIVE);
        drain();
        program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh"; // pages from the source tree
        char* argv[] = {program.data()};
        testing::internal::CaptureStdout();
        server = std::make_unique<HexWebServer>(&world, 0);
        server->initialize(1, argv);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(server->isServing());
    }
    void TearDown() override {
        server.reset();
        if (!chromium.empty()) FlatWorldTest::TearDown();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server->getPort()) + path;
    }

    // Runs Chromium headless on the URL with the extra arguments while this
    // thread ticks the world; returns its standard output. At most 35 s, so
    // the three runs stay within the test time-out.
    std::string runBrowser(const std::vector<std::string>& extra, const std::string& address) {
        TemporaryFolder profile;
        std::vector<std::string> arguments = {chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                              "--disable-quic", "--no-first-run", "--disable-background-networking",
                                              "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                                              "--user-data-dir=" + profile.file("user"),
                                              "--virtual-time-budget=5000"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(address);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string outPath = profile.file("stdout.txt");

        testing::internal::CaptureStdout(); // the server's trace lines
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDWR);
            if (out < 0 || null < 0) _exit(127);
            ::dup2(null, 0);
            ::dup2(out, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(35);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                testing::internal::GetCapturedStdout();
                ADD_FAILURE() << "Chromium did not finish within 35 s";
                return {};
            }
            web_test::runOneTick();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Chromium status " << status;
        return TemporaryFolder::read(outPath);
    }

    std::string chromium;
    std::string program;
    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(DebugPagesBrowserTest, IndexAndCreatureViewRenderInChromium) {
    const std::string index = runBrowser({"--dump-dom"}, url("/"));
    EXPECT_NE(index.find("Quillmarsh"), std::string::npos) << index;
    EXPECT_NE(index.find(">Creature Brain</a>"), std::string::npos) << index;
    EXPECT_NE(index.find(">Events Profile Per Callback</a>"), std::string::npos) << index;

    const std::string view = runBrowser({"--dump-dom"}, url("/show_info.html?type=creature_info&creature_id=5001"));
    for (const std::string shown : {"01_info", "#0  id: 5001", "position: (3,4,2)", "level: 2",
                                    "move_state: STANDING", "02_stats", "health: current=10, max=10",
                                    ">brain</a>", "show_info.html?type=creature_training&amp;creature_id=5001"}) {
        EXPECT_NE(view.find(shown), std::string::npos) << shown << "\n" << view;
    }

    const std::filesystem::path shot = std::filesystem::absolute("debug_pages_creature.png");
    std::filesystem::remove(shot);
    runBrowser({"--window-size=1000,900", "--screenshot=" + shot.string()},
               url("/show_info.html?type=creature_info&creature_id=5001"));
    const std::string png = TemporaryFolder::read(shot.string());
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}
