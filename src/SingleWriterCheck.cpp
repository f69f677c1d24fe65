#include "SingleWriterCheck.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<std::thread::id> writer{};      // the thread of the first change; none before it
std::atomic<bool> secondWriter{false};      // set for good by a change from another thread

} // namespace

void SingleWriterCheck::noteWrite() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id first{};
    if (!writer.compare_exchange_strong(first, self) && first != self) {
        secondWriter.store(true);
    }
}

bool SingleWriterCheck::mayReadUnlocked() {
    return !secondWriter.load(std::memory_order_acquire) &&
           writer.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
