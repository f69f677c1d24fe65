// Locking a mutex that the worker pools hold for a few instructions at a
// time: their queues, results and callbacks. Such a mutex is tried for a short
// while before the thread blocks on it, because a thread that blocks sleeps in
// the kernel, and the holder's unlock must then wake it with a system call of
// its own, on the main thread most often. The holder is nearly always done
// within the tries; when it is not (it was preempted), blocking is the same as
// with a plain lock.
#pragma once

#include <mutex>

namespace brief_lock {

inline constexpr int TRIES = 64; // a few microseconds of tries at most

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Locks mutex for the returned lock, trying for a short while before blocking.
[[nodiscard]] inline std::unique_lock<std::mutex> lock(std::mutex& mutex) {
    for (int i = 0; i < TRIES; ++i) {
        if (mutex.try_lock()) {
            return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
        }
        pause();
    }
    return std::unique_lock<std::mutex>(mutex);
}

// Locks an owned but released lock again, as lock does.
inline void relock(std::unique_lock<std::mutex>& held) {
    for (int i = 0; i < TRIES; ++i) {
        if (held.try_lock()) {
            return;
        }
        pause();
    }
    held.lock();
}

} // namespace brief_lock
