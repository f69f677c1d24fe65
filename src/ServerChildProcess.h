// A headless world server run as a child of this process, for the title
// screen's new and load game: the child is started straight from a program
// path and an argument list (never through a shell, so a world name is one
// argument whatever it holds), its standard input is a pipe on which "stop"
// lines end it with a save, and its standard output is read line by line on
// a thread of this class. The reader echoes every line in green, copies it to
// an output file, keeps the last loading progress report and the last few
// plain lines, notes when the child last printed anything, and marks the
// child ready at its first "World initialization complete" line, or failed
// when its output ends before that.
//
// Should this process die in any way, the child is sent the termination
// signal, on which the game saves and ends as on "stop", so no orphaned server
// keeps its world and port.
//
// Nothing here waits without a limit: the reader polls its pipe and can be
// told to stop, and stop() gives a ready child a bounded time to save before
// it is killed.
//
// Threads: start, stop and the getters run on the main thread; the reader
// thread shares only the atomic flags and what the lock guards.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class ServerChildProcess {
public:
    // How many of the child's last plain lines are kept for a failure report.
    static constexpr size_t KEPT_LINES = 6;
    // The text whose appearance in a line marks the child's world as complete.
    static constexpr const char* READY_TEXT = "World initialization complete";

    ServerChildProcess() = default;
    // Stops the child (see stop) and joins the reader.
    virtual ~ServerChildProcess();
    ServerChildProcess(const ServerChildProcess&) = delete;
    ServerChildProcess& operator=(const ServerChildProcess&) = delete;

    // Stops any earlier child, then runs program with argv[0] given as argv0
    // and the arguments after it; its standard error joins its output. The
    // output lines are copied to outputFile (replaced; a file that cannot be
    // opened only loses the copy). Throws std::system_error when the pipes or
    // the process cannot be made.
    void start(const std::string& program, const std::string& argv0, const std::vector<std::string>& arguments,
               const std::string& outputFile);
    // Ends the child: a ready one is sent "stop" three times and given
    // saveLimit to exit (it saves on the way out), then killed; one that is
    // not ready is killed at once. Then the reader is joined. Nothing without
    // a child.
    void stop(std::chrono::milliseconds saveLimit);

    // Writes one console line to a running child, as its operator would type
    // it at a terminal; a newline is added. False when no child is running
    // or the line could not be written. A line holding a newline is refused,
    // so that one call is never taken for two commands.
    bool sendConsoleLine(const std::string& line);

    bool hasChild() const { return pid > 0; }
    pid_t getPid() const { return pid; }
    // Whether the child has not exited yet (reaps it when it has).
    bool isRunning();
    bool isReady() const { return ready.load(); }
    bool hasFailed() const { return failed.load(); }
    // The last progress report: fraction and text.
    void getProgress(double& fraction, std::string& text) const;
    // The last plain (non-progress) lines, oldest first.
    std::vector<std::string> getLastLines() const;
    // When the child last printed a line (the start time before its first).
    std::chrono::steady_clock::time_point getLastOutputTime() const;

private:
    // The reader thread's body.
    void readOutput(std::string outputFile);
    // One line of the child's output.
    void processLine(const std::string& line, std::FILE* copy);
    // Writes the text to the child's standard input; a child that is gone
    // only makes the write fail (never a SIGPIPE for this process).
    bool writeInput(const std::string& text);
    // Waits up to limit for the child to exit; true when it did (reaped).
    bool waitForExit(std::chrono::milliseconds limit);
    void killChild();

    pid_t pid = -1;      // the child, -1 when none or reaped
    int inputFd = -1;    // writing end of the child's standard input
    int outputFd = -1;   // reading end of the child's standard output (the reader's)
    std::thread reader;
    std::atomic<bool> readerRunning{false}; // the reader loops while set
    std::atomic<bool> readerDone{false};    // the reader has finished
    std::atomic<bool> ready{false};         // the completion line was seen
    std::atomic<bool> failed{false};        // the output ended before that line
    mutable std::mutex lock;                // guards the four fields below
    double progressFraction = 0;
    std::string progressText;
    std::deque<std::string> lastLines;
    std::chrono::steady_clock::time_point lastOutput;
};
