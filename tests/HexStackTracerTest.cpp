/*
 * Checks the crash reporter by really crashing: a forked child installs HexStackTracer and raises
 * a signal, and the parent then reads its exit status, its standard error and the log files it
 * left. A crash signal must end in exit code 1 with a message and trace in both places, whereas
 * interrupt and termination must end the child with no report. The last test calls printStack
 * directly, without a signal.
 */
#include "HexStackTracer.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Kept out of line and not a tail call, so that its frame shows in the trace.
[[gnu::noinline]] void crashInsideNamedFrameForTest(int signalNumber) {
    // Volatile, so the store after raise cannot be dropped and the call stays followed by work in
    // this frame.
    static volatile int after = 0;
    std::raise(signalNumber);
    after = after + 1;
}

struct CrashResult {
    // The exit code if the child exited, or the negated signal number if a signal ended it.
    int status = -1;
    std::string standardError;
    std::vector<std::string> crashLogs;  // contents of every crash log written
};

// Runs the crash in a child process whose working folder and standard error
// are in a temporary folder.
CrashResult crashInChild(int signalNumber) {
    TemporaryFolder folder;
    std::string errorPath = folder.file("stderr.txt");
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Code 77 marks a failed setup, distinct from 1 for a reported crash and 0 for a raise
        // that returned. _exit leaves the child without running the exit handlers or flushing the
        // buffers copied from the test program. The change of folder puts logs written to the
        // working folder where the parent looks.
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.path().c_str()) != 0) ::_exit(77);
        HexStackTracer::install();
        crashInsideNamedFrameForTest(signalNumber);
        ::_exit(0);
    }
    CrashResult result;
    int status = 0;
    ::waitpid(child, &status, 0);
    // For example, a child ended by SIGTERM, signal 15, gives -15.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.standardError = TemporaryFolder::read(errorPath);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        std::string name = entry.path().filename().string();
        // The folder also holds stderr.txt, which the prefix keeps out.
        if (name.rfind("quillmarsh_crash_log_", 0) == 0 && name.ends_with(".txt"))
            result.crashLogs.push_back(TemporaryFolder::read(entry.path().string()));
    }
    return result;
}

}  // namespace

TEST(HexStackTracerTest, CrashWritesMessageTraceAndLogThenExitsWithOne) {
    for (int signalNumber : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signalNumber);
        CrashResult result = crashInChild(signalNumber);
        EXPECT_EQ(result.status, 1);
        std::string message = "Error: signal " + std::to_string(signalNumber) + ":\n";
        // Searching backwards from position 0 can match only at the very start. Standard error has
        // two empty lines before the message; the log begins with the message itself.
        EXPECT_EQ(result.standardError.rfind("\n\nError: signal " + std::to_string(signalNumber) + ":\n", 0), 0u)
            << result.standardError;
        EXPECT_NE(result.standardError.find("crashInsideNamedFrameForTest"), std::string::npos)
            << result.standardError;

        // Stops here on a mismatch, because the next line indexes the first log.
        ASSERT_EQ(result.crashLogs.size(), 1u);
        const std::string& log = result.crashLogs[0];
        EXPECT_EQ(log.rfind(message, 0), 0u) << log;
        EXPECT_NE(log.find("crashInsideNamedFrameForTest"), std::string::npos) << log;
        // The log must also name the source file with a line number, which is not asked of
        // standard error.
        EXPECT_NE(log.find("HexStackTracerTest.cpp:"), std::string::npos) << log;
        EXPECT_NE(log.find("\n0# "), std::string::npos) << log;
    }
}

// Interrupt and termination are no crash: without the server's stop handler
// they end the process by their default action, with no report.
TEST(HexStackTracerTest, InterruptAndTerminationAreNotReportedAsCrashes) {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        // The child has called install here too, so this shows that install leaves these two
        // signals at their default action.
        CrashResult result = crashInChild(signalNumber);
        EXPECT_EQ(result.status, -signalNumber);
        EXPECT_EQ(result.standardError, "");
        EXPECT_TRUE(result.crashLogs.empty());
    }
}

TEST(HexStackTracerTest, PrintStackWritesToTheGivenDescriptor) {
    TemporaryFolder folder;
    std::string path = folder.file("trace.txt");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Runs without install and returns normally, so a trace can be taken outside a crash. This
    // test's own name must appear among the frames.
    HexStackTracer::printStack(fd);
    ::close(fd);
    std::string trace = TemporaryFolder::read(path);
    EXPECT_NE(trace.find(" 0# "), std::string::npos) << trace;
    EXPECT_NE(trace.find("PrintStackWritesToTheGivenDescriptor"), std::string::npos) << trace;
}
