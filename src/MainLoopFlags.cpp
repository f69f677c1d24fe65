#include "MainLoopFlags.h"

#include <csignal>

bool hex_running = false;
bool speed_fast = false;
bool force_save = false;
std::atomic<int> stop_signal{0};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

namespace {

void recordStopSignal(int signalNumber) {
    stop_signal.store(signalNumber, std::memory_order_relaxed);
}

} // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = &recordStopSignal;
    sigemptyset(&action.sa_mask);
    // A blocking read or wait interrupted by the signal goes on; the main
    // loop sees the flag within a tick.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
