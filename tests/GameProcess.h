// Runs the game executable as a child process for tests: started through a
// fresh game root (the real data beside it, its own saves), its working folder
// that root (crash logs land there), standard input a pipe the test writes to,
// standard output and error captured in files.
//
// Every time limit given here is multiplied by QUILLMARSH_TEST_TIME_SCALE (a
// whole number, 1 when unset): a slow build (sanitizers, a loaded machine)
// raises them all in this one place.
#pragma once

#include "GameRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class GameProcess {
public:
    // The limit as this build should wait it: usual times the scale.
    static std::chrono::milliseconds timeLimit(std::chrono::milliseconds usual) {
        static const long scale = [] {
            const char* text = std::getenv("QUILLMARSH_TEST_TIME_SCALE");
            const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
            return value >= 1 ? value : 1L;
        }();
        return usual * scale;
    }

    explicit GameProcess(std::vector<std::string> arguments)
        : GameProcess(std::move(arguments), std::make_shared<GameRoot>()) {}

    // Changes to the environment the child starts with: a name with a value
    // sets the variable, a name without one removes it.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // Runs in a given root, so that a second run finds the first one's saves.
    GameProcess(std::vector<std::string> arguments, std::shared_ptr<GameRoot> root, const Environment& changes = {})
        : root(std::move(root)) {
        const GameRoot& folder = *this->root;
        // A server binds its UDP port and its debug port, and a port that is
        // taken stops its start: tests that run at once must not meet on the
        // default ones, so each takes free ports unless it names them. First,
        // so that a test's last argument stays last (a switch left without
        // its value must not take ours).
        for (const char* option : {"--port", "--debug_port"}) {
            if (std::find(arguments.begin(), arguments.end(), option) == arguments.end()) {
                arguments.insert(arguments.begin(), {option, "0"});
            }
        }
        arguments.insert(arguments.begin(), folder.program());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Made before the fork: the child only calls what is safe after it.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            const bool changed = std::any_of(changes.begin(), changes.end(),
                                             [&](const auto& change) { return change.first == name; });
            if (!changed) environment.push_back(entry);
        }
        for (const auto& [name, value] : changes) {
            if (value) environment.push_back(name + "=" + *value);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string outPath = folder.file("stdout.txt");
        const std::string errPath = folder.file("stderr.txt");
        const std::string workingFolder = folder.path().string();

        int input[2];
        if (::pipe(input) != 0) throw std::runtime_error("pipe failed");
        pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || ::chdir(workingFolder.c_str()) != 0) _exit(127);
            ::dup2(input[0], 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(input[0]);
            ::close(input[1]);
            ::execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(input[0]);
        stdinFd = input[1];
    }

    ~GameProcess() {
        closeInput();
        if (!finished && !endedStatus) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }

    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // A process that has already ended reads nothing: the write fails, and
    // the test goes on to see its status instead of dying of SIGPIPE.
    void send(const std::string& text) {
        static const bool pipeSignalIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
        (void)pipeSignalIgnored;
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(stdinFd, data, left);
            if (n <= 0) return;
            data += n;
            left -= static_cast<size_t>(n);
        }
    }

    void closeInput() {
        if (stdinFd >= 0) {
            ::close(stdinFd);
            stdinFd = -1;
        }
    }

    void signal(int number) { ::kill(pid, number); }

    // True once standard output holds the text; false after the time-out.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + timeLimit(timeout);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The exit status; -1 when it did not end within the time-out (it is then
    // killed), 128 + n when a signal n ended it without the handler. Standard
    // input is closed first unless keepInputOpen (a console left open, as a
    // terminal stays).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(20), bool keepInputOpen = false) {
        if (!keepInputOpen) closeInput();
        const auto end = std::chrono::steady_clock::now() + timeLimit(timeout);
        int status = endedStatus.value_or(0);
        while (!endedStatus) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                finished = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        finished = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
    }

    // Whether the process has ended, without waiting: a test that plays a
    // window meanwhile must not stop its frames. wait() then answers at once.
    bool hasEnded() {
        if (!endedStatus && !finished) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) endedStatus = status;
        }
        return endedStatus.has_value() || finished;
    }

    std::string output() const { return TemporaryFolder::read(root->file("stdout.txt")); }
    std::string errors() const { return TemporaryFolder::read(root->file("stderr.txt")); }
    const GameRoot& workingFolder() const { return *root; }
    pid_t processId() const { return pid; }

    // Runs to the end with no input and returns the status.
    static int run(std::vector<std::string> arguments, std::string* out = nullptr, std::string* err = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        GameProcess process(std::move(arguments));
        const int status = process.wait(timeout);
        if (out) *out = process.output();
        if (err) *err = process.errors();
        return status;
    }

private:
    std::shared_ptr<GameRoot> root;
    pid_t pid = -1;
    int stdinFd = -1;
    bool finished = false;
    std::optional<int> endedStatus; // the raw status, once hasEnded() reaped the process
};
