#include "ServerChildProcess.h"

#include "HexLoadingProgress.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace {

// How long one poll of the child's output waits before the reader looks at
// its running flag again.
constexpr int READ_POLL_MILLISECONDS = 100;

// A line as it may be shown on the screen: control characters (a terminal's
// colour codes, a stray carriage return) become '?'.
std::string printable(const std::string& line) {
    std::string shown = line;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return shown;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The file the program's path leads to. The system names a process after
// the last part of the path it was started from: a link such as
// /proc/self/exe would show the game as "exe" in ps and top. A path that
// cannot be followed is used as given.
std::string followedProgramPath(const std::string& program) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(program, error);
    return error ? program : file.string();
}

} // namespace

ServerChildProcess::~ServerChildProcess() { stop(std::chrono::seconds(60)); }

void ServerChildProcess::start(const std::string& program, const std::string& argv0,
                               const std::vector<std::string>& arguments, const std::string& outputFile) {
    stop(std::chrono::seconds(60));
    ready = false;
    failed = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        progressFraction = 0;
        progressText.clear();
        lastLines.clear();
        lastOutput = std::chrono::steady_clock::now();
    }

    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "Error. Could not make the server's input pipe");
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        throw std::system_error(error, std::generic_category(), "Error. Could not make the server's output pipe");
    }

    const std::string executable = followedProgramPath(program);
    std::vector<std::string> words;
    words.push_back(argv0);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // A pipe that the exec closes: an exec that fails writes its errno into it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
        throw std::system_error(error, std::generic_category(), "Error. Could not make the server's report pipe");
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on. A
        // parent that dies in any way (a crash too) sends the child the
        // termination signal, on which it saves and ends as on "stop".
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        // Its output then has no reader: writing it must fail, not end the
        // child before it has saved.
        ::signal(SIGPIPE, SIG_IGN);
        // The duplicates lose the close-on-exec flag; the originals keep it.
        // Its errors join its output: a start-up that stops says why in the
        // lines the title screen shows and in the output file.
        if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
            ::dup2(output[1], STDERR_FILENO) < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execve(executable.c_str(), argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(report[1]);
    ::close(input[0]);
    ::close(output[1]);
    int status = child < 0 ? forkError : 0;
    if (child > 0) {
        int execError = 0;
        ssize_t count = 0;
        while ((count = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
        }
        if (count == static_cast<ssize_t>(sizeof execError)) {
            status = execError;
            int ignored = 0;
            ::waitpid(child, &ignored, 0);
        }
    }
    ::close(report[0]);
    if (status != 0) {
        ::close(input[1]);
        ::close(output[0]);
        throw std::system_error(status, std::generic_category(), "Error. Could not start the world server " + program);
    }
    pid = child;
    inputFd = input[1];
    outputFd = output[0];
    readerRunning = true;
    readerDone = false;
    reader = std::thread(&ServerChildProcess::readOutput, this, outputFile);
}

void ServerChildProcess::readOutput(std::string outputFile) {
    std::FILE* copy = std::fopen(outputFile.c_str(), "w");
    std::string pending;
    char buffer[4096];
    bool ended = false;
    while (readerRunning && !ended) {
        pollfd watched{outputFd, POLLIN, 0};
        const int polled = ::poll(&watched, 1, READ_POLL_MILLISECONDS);
        if (polled < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polled == 0) continue;
        const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (count == 0) {
            ended = true;
            break;
        }
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            processLine(pending.substr(0, end), copy);
            pending.erase(0, end + 1);
        }
    }
    if (ended && !pending.empty()) {
        processLine(pending, copy);
    }
    if (!ready) {
        failed = true;
    }
    if (copy != nullptr) std::fclose(copy);
    readerDone = true;
}

void ServerChildProcess::processLine(const std::string& line, std::FILE* copy) {
    std::cout << "\033[32m" << line << "\033[0m\n" << std::flush;
    if (copy != nullptr) {
        std::fputs(line.c_str(), copy);
        std::fputc('\n', copy);
        std::fflush(copy);
    }
    double fraction = 0;
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock);
        lastOutput = std::chrono::steady_clock::now();
        text = progressText;
        if (HexLoadingProgress::parse(line, fraction, text)) {
            progressFraction = fraction;
            progressText = printable(text);
        } else {
            lastLines.push_back(printable(line));
            while (lastLines.size() > KEPT_LINES) lastLines.pop_front();
        }
    }
    if (!ready && line.find(READY_TEXT) != std::string::npos) {
        std::cout << "Server initialization complete.\n" << std::flush;
        ready = true;
    }
}

bool ServerChildProcess::writeInput(const std::string& text) {
    if (inputFd < 0) return false;
    // A child that has gone makes the write raise SIGPIPE: it is held back
    // for this thread and taken away again, so the write only fails.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const char* data = text.data();
    size_t left = text.size();
    bool written = true;
    while (left > 0) {
        const ssize_t count = ::write(inputFd, data, left);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            written = false;
            break;
        }
        data += count;
        left -= static_cast<size_t>(count);
    }
    if (!written) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

bool ServerChildProcess::isRunning() {
    if (pid <= 0) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) {
        pid = -1;
        return false;
    }
    return true;
}

bool ServerChildProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ServerChildProcess::killChild() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

bool ServerChildProcess::sendConsoleLine(const std::string& line) {
    if (line.find('\n') != std::string::npos || !isRunning()) return false;
    return writeInput(line + "\n");
}

void ServerChildProcess::stop(std::chrono::milliseconds saveLimit) {
    if (isRunning()) {
        if (ready) {
            std::cout << "Stopping the world server...\n" << std::flush;
            // Three times, as a console line may be lost in a partial read.
            for (int i = 0; i < 3; ++i) writeInput("stop\n");
            if (!waitForExit(saveLimit)) {
                std::cout << "Error. The world server did not end within " << saveLimit.count() / 1000
                          << " seconds of \"stop\"; it is killed and its last save is what remains.\n"
                          << std::flush;
                killChild();
            } else {
                std::cout << "The world server has stopped.\n" << std::flush;
            }
        } else {
            killChild();
        }
    }
    pid = -1;
    closeFd(inputFd);
    // The reader takes the child's last lines up to the end of its output;
    // a pipe that some other process still holds open is not waited for long.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (reader.joinable() && !readerDone && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    readerRunning = false;
    if (reader.joinable()) reader.join();
    closeFd(outputFd);
}

void ServerChildProcess::getProgress(double& fraction, std::string& text) const {
    std::lock_guard<std::mutex> guard(lock);
    fraction = progressFraction;
    text = progressText;
}

std::vector<std::string> ServerChildProcess::getLastLines() const {
    std::lock_guard<std::mutex> guard(lock);
    return {lastLines.begin(), lastLines.end()};
}

std::chrono::steady_clock::time_point ServerChildProcess::getLastOutputTime() const {
    std::lock_guard<std::mutex> guard(lock);
    return lastOutput;
}
