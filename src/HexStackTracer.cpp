#include "HexStackTracer.h"

#include <boost/stacktrace.hpp>

#include <backtrace.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Made once by install; libbacktrace may be used from a signal handler only
// once its state exists.
backtrace_state* traceState = nullptr;

// Thread id of the thread writing the crash report; 0 while none does.
std::atomic<long> reportingThread{0};

// Signal stack of the installing thread, so that a stack overflow can still
// be reported; roomy because the first trace parses debug information on it.
alignas(16) char alternateStack[1 << 18];

// Interrupt and termination are not crashes: a server asks its main loop to
// stop for them (installStopSignals), other runs end by the default action.
const int crashSignals[] = {SIGSEGV, SIGFPE, SIGABRT, SIGILL};

// --- Async-signal-safe output: write(2) and hand-formatted numbers only. ---

void writeBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) {
    size_t size = 0;
    while (text[size] != '\0') ++size;
    writeBytes(fd, text, size);
}

// Writes value in the given base into the end of buffer; returns the first digit.
char* formatUnsigned(char* bufferEnd, uint64_t value, unsigned base) {
    char* p = bufferEnd;
    do {
        unsigned digit = static_cast<unsigned>(value % base);
        *--p = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    return p;
}

void writeUnsigned(int fd, uint64_t value, unsigned base = 10) {
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* begin = formatUnsigned(end, value, base);
    writeBytes(fd, begin, static_cast<size_t>(end - begin));
}

void writeSigned(int fd, int64_t value) {
    if (value < 0) {
        writeBytes(fd, "-", 1);
        writeUnsigned(fd, 0 - static_cast<uint64_t>(value));
    } else {
        writeUnsigned(fd, static_cast<uint64_t>(value));
    }
}

struct TraceOutput {
    int fd;
    unsigned frame;  // number of the next frame line
};

int writeFrame(void* data, uintptr_t pc, const char* filename, int lineno, const char* function) {
    auto* out = static_cast<TraceOutput*>(data);
    if (pc == static_cast<uintptr_t>(-1)) return 0;  // the unwinder's end marker
    writeUnsigned(out->fd, out->frame++);
    writeText(out->fd, "# ");
    if (function != nullptr) {
        writeText(out->fd, function);
    } else {
        writeText(out->fd, "0x");
        writeUnsigned(out->fd, pc, 16);
    }
    if (filename != nullptr) {
        writeText(out->fd, " at ");
        writeText(out->fd, filename);
        writeText(out->fd, ":");
        writeSigned(out->fd, lineno);
    }
    writeText(out->fd, "\n");
    return 0;
}

void writeTraceError(void* data, const char* message, int /*errnum*/) {
    auto* out = static_cast<TraceOutput*>(data);
    writeText(out->fd, "(stack trace: ");
    writeText(out->fd, message);
    writeText(out->fd, ")\n");
}

void writeTrace(int fd) {
    if (traceState == nullptr) {
        writeText(fd, "(no stack trace: the crash handler was not installed)\n");
        return;
    }
    TraceOutput out{fd, 0};
    backtrace_full(traceState, 0, writeFrame, writeTraceError, &out);
}

void ignoreError(void*, const char*, int) {}

long currentThreadId() {
    return ::syscall(SYS_gettid);
}

}  // namespace

void HexStackTracer::install() {
    // One alternate stack serves one thread only; never hand it to a second.
    static bool installed = false;
    if (installed) return;
    installed = true;

    // The debug information itself is read by the first trace, inside the
    // handler: libbacktrace does that with open, read and mmap only, and
    // reading it here would cost every start of the program a few tenths of a
    // second.
    traceState = backtrace_create_state(nullptr, 1, ignoreError, nullptr);

    stack_t signalStack{};
    signalStack.ss_sp = alternateStack;
    signalStack.ss_size = sizeof alternateStack;
    ::sigaltstack(&signalStack, nullptr);

    struct sigaction action {};
    action.sa_handler = &HexStackTracer::handler;
    // While a report is written, interrupt, termination and abort wait; a
    // fault inside the handler re-enters it (SA_NODEFER) and ends the process.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGABRT);
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    for (int signalNumber : crashSignals) ::sigaction(signalNumber, &action, nullptr);
}

void HexStackTracer::printStack(int fd) {
    std::string text = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    writeBytes(fd, text.data(), text.size());
}

void HexStackTracer::handler(int signalNumber) {
    long self = currentThreadId();
    long expected = 0;
    if (!reportingThread.compare_exchange_strong(expected, self)) {
        // A fault while this thread writes its report: give up on the report.
        if (expected == self) ::_exit(1);
        // Another thread is writing the report and will end the process.
        for (;;) ::pause();
    }

    writeText(2, "\n\nError: signal ");
    writeSigned(2, signalNumber);
    writeText(2, ":\n");
    writeTrace(2);

    // "quillmarsh_crash_log_" + seconds since the epoch as unsigned 32-bit + ".txt"
    char name[64] = "quillmarsh_crash_log_";
    size_t length = 0;
    while (name[length] != '\0') ++length;
    char digits[16];
    char* digitsEnd = digits + sizeof digits;
    char* first = formatUnsigned(digitsEnd, static_cast<uint32_t>(::time(nullptr)), 10);
    while (first < digitsEnd) name[length++] = *first++;
    for (const char* suffix = ".txt"; *suffix != '\0'; ++suffix) name[length++] = *suffix;
    name[length] = '\0';

    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeText(fd, "Error: signal ");
        writeSigned(fd, signalNumber);
        writeText(fd, ":\n");
        writeTrace(fd);
        ::close(fd);
    } else {
        writeText(2, "Error: could not create the crash log ");
        writeText(2, name);
        writeText(2, "\n");
    }
    ::_exit(1);
}
