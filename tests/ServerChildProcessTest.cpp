// The server child as the title screen sees it, with small stand-in
// programs (run straight from their files, no shell): the progress and
// completion lines, the copy of the output, the last lines of a child that
// ends early (its errors included), and stops that never wait without limit.
// The output reader is a thread of its own: the first two cases also run
// under ThreadSanitizer.
#include "ServerChildProcess.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class ServerChildProcessTest : public testing::Test {
protected:
    // An executable Python program in the folder.
    std::string program(const std::string& name, const std::string& body) {
        const std::string path = folder.write(name, "#!/usr/bin/python3\nimport sys, time\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    TemporaryFolder folder;
    ServerChildProcess child;
};

TEST_F(ServerChildProcessTest, ThreadsAReadyChildReportsProgressAndEndsWithItsSaveOnStop) {
    const std::string server = program("server", R"(
print("@progress 0.500 Loading world", flush=True)
print("arguments " + " ".join(sys.argv[1:]), flush=True)
print("xx World initialization complete yy", flush=True)
for line in sys.stdin:
    if line.strip() == "stop":
        print("Saving world...done.", flush=True)
        sys.exit(0)
)");
    testing::internal::CaptureStdout();
    child.start(server, server, {"--world_name=a b; rm -rf x", "--port", "1"}, folder.file("server_out"));
    ASSERT_TRUE(waitFor([&] { return child.isReady(); }));
    double fraction = 0;
    std::string text;
    child.getProgress(fraction, text);
    EXPECT_EQ(fraction, 0.5);
    EXPECT_EQ(text, "Loading world");
    EXPECT_FALSE(child.hasFailed());
    const std::vector<std::string> lines = child.getLastLines();
    ASSERT_EQ(lines.size(), 2u) << "progress lines are not kept among the last lines";
    EXPECT_EQ(lines[0], "arguments --world_name=a b; rm -rf x --port 1") << "each argument as given";

    child.stop(std::chrono::seconds(10));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(child.hasChild());
    EXPECT_NE(printed.find("\033[32mxx World initialization complete yy\033[0m\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Server initialization complete.\n"), std::string::npos);
    EXPECT_NE(printed.find("The world server has stopped."), std::string::npos) << printed;
    const std::string copy = TemporaryFolder::read(folder.file("server_out"));
    EXPECT_NE(copy.find("@progress 0.500 Loading world\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Saving world...done.\n"), std::string::npos) << "the save's lines are read to the end";
}

// The operator's console lines reach the child one line each; a line holding
// a newline, or one for a child that has ended, is refused.
TEST_F(ServerChildProcessTest, ConsoleLinesReachTheChildOneLineEach) {
    const std::string server = program("server", R"(
print("World initialization complete", flush=True)
for line in sys.stdin:
    print("got " + line.strip(), flush=True)
    if line.strip() == "stop":
        sys.exit(0)
)");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(child.sendConsoleLine("pos")) << "no child yet";
    child.start(server, server, {}, folder.file("server_out"));
    ASSERT_TRUE(waitFor([&] { return child.isReady(); }));
    EXPECT_TRUE(child.sendConsoleLine("spawn_item leather 5"));
    EXPECT_FALSE(child.sendConsoleLine("pos\nstop"));
    EXPECT_TRUE(child.sendConsoleLine("stop"));
    ASSERT_TRUE(waitFor([&] { return !child.isRunning(); }));
    EXPECT_FALSE(child.sendConsoleLine("pos")) << "the child has ended";
    child.stop(std::chrono::seconds(10));
    testing::internal::GetCapturedStdout();
    const std::string copy = TemporaryFolder::read(folder.file("server_out"));
    EXPECT_NE(copy.find("got spawn_item leather 5\ngot stop\n"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("got pos"), std::string::npos) << copy;
}

TEST_F(ServerChildProcessTest, ThreadsAChildThatEndsBeforeItsWorldIsCompleteFailsWithItsLastLines) {
    const std::string server = program("server", R"(
for i in range(10):
    print("line %d" % i, flush=True)
sys.stderr.write("Error. The world could not be built.\n")
sys.exit(1)
)");
    testing::internal::CaptureStdout();
    child.start(server, server, {}, folder.file("server_out"));
    ASSERT_TRUE(waitFor([&] { return child.hasFailed(); }));
    EXPECT_FALSE(child.isReady());
    const std::vector<std::string> lines = child.getLastLines();
    ASSERT_EQ(lines.size(), ServerChildProcess::KEPT_LINES);
    EXPECT_EQ(lines.back(), "Error. The world could not be built.") << "its errors are among its lines";
    EXPECT_EQ(lines.front(), "line 5");
    child.stop(std::chrono::seconds(10));
    testing::internal::GetCapturedStdout();
}

TEST_F(ServerChildProcessTest, StoppingNeverWaitsWithoutLimit) {
    // Not ready: ended at once.
    const std::string silent = program("silent", "time.sleep(60)\n");
    testing::internal::CaptureStdout();
    child.start(silent, silent, {}, folder.file("server_out"));
    auto begin = std::chrono::steady_clock::now();
    child.stop(std::chrono::seconds(60));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(child.hasChild());

    // Ready but deaf to "stop": killed once the save limit has passed.
    const std::string deaf = program("deaf", R"(
print("World initialization complete.", flush=True)
sys.stdin.close()
time.sleep(60)
)");
    child.start(deaf, deaf, {}, folder.file("server_out"));
    ASSERT_TRUE(waitFor([&] { return child.isReady(); }));
    begin = std::chrono::steady_clock::now();
    child.stop(std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(child.isRunning());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error. The world server did not end within"), std::string::npos) << printed;

    // A program that cannot be started is an error of the start itself.
    EXPECT_THROW(child.start(folder.file("no_such_program"), "x", {}, folder.file("server_out")), std::system_error);
}

TEST_F(ServerChildProcessTest, AChildWhoseParentDiesIsAskedToSaveAndEnd) {
    const std::string saved = folder.file("saved");
    const std::string server = program("server", R"(
import signal
def stop(number, frame):
    open(sys.argv[1], "w").write("saved")
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
print("World initialization complete.", flush=True)
time.sleep(60)
)");
    // A parent of its own that starts the child and then dies at once, as a crash would end it.
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ServerChildProcess orphaned;
        orphaned.start(server, server, {saved}, folder.file("server_out"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(parent, &status, 0);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(saved); })) << "the child was told to stop";
}

// The game starts its child through a link to its own file (/proc/self/exe);
// ps and top must show the child under the file's name, not the link's.
TEST_F(ServerChildProcessTest, AChildStartedThroughALinkIsNamedAfterTheFile) {
    const std::string server = program("quillmarsh", R"(
print("World initialization complete.", flush=True)
for line in sys.stdin:
    if line.strip() == "stop":
        sys.exit(0)
)");
    const std::string link = folder.file("exe");
    std::filesystem::create_symlink(server, link);
    testing::internal::CaptureStdout();
    child.start(link, link, {}, folder.file("server_out"));
    ASSERT_TRUE(waitFor([&] { return child.isReady(); }));
    const std::string name = TemporaryFolder::read("/proc/" + std::to_string(child.getPid()) + "/comm");
    child.stop(std::chrono::seconds(10));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(name, "quillmarsh\n");
}

} // namespace
